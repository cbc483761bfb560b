// The map's menus and what the idea menu does by itself: the idea menu, the
// rename dialog, the export message above the canvas, and the state menu
// (on a box or on empty canvas). The idea is read and exported through the
// `api` facade, as the map does everywhere it fetches one idea.
import { api } from '../../lib/bridge/api.js';
import { toAppError } from '../../lib/bridge/appError.js';
import { ideaStore } from '../../lib/stores/ideas.svelte.js';
import { ideaMapStore } from '../../lib/stores/ideaMap.svelte.js';
import { showMapError } from './mapErrorToast.js';

export const EXPORT_MESSAGE_MS = 4000;

export class MapMenus {
  ideaMenu = $state(null); // {idea, x, y}
  renaming = $state(null); // the idea RenameIdeaDialog renames
  stateMenu = $state(null); // {mode: "node", state, x, y} or {mode: "canvas", point, x, y}
  exportMessage = $state('');

  #t;
  #exportTimer = null;

  constructor({ t }) {
    this.#t = t;
  }

  openIdeaMenu(idea, e) {
    this.ideaMenu = { idea, x: e.clientX, y: e.clientY };
  }

  openStateMenu(e, state) {
    this.stateMenu = { mode: 'node', x: e.clientX, y: e.clientY, state };
  }

  /** `point`: where the new state would go, in workflow coordinates. */
  openCanvasMenu(e, point) {
    this.stateMenu = { mode: 'canvas', x: e.clientX, y: e.clientY, point };
  }

  async renameIdea(idea, title) {
    this.renaming = null;
    if (title === (idea.title ?? '').trim()) return;
    try {
      const full = await api.ideas.get(idea.id);
      const saved = await ideaStore.save(idea.id, title, full?.body ?? '');
      ideaMapStore.upsertIdeaLocal(saved);
    } catch (err) {
      showMapError(toAppError(err).message, () => this.renameIdea(idea, title));
    }
  }

  #showExportMessage(text) {
    clearTimeout(this.#exportTimer);
    this.exportMessage = text;
    this.#exportTimer = setTimeout(() => (this.exportMessage = ''), EXPORT_MESSAGE_MS);
  }

  async exportIdea(idea) {
    try {
      const path = await api.export.obsidian(idea.id);
      const fresh = await api.ideas.get(idea.id);
      if (fresh) ideaMapStore.upsertIdeaLocal(fresh);
      this.#showExportMessage(this.#t('idea.exportSuccess', { path }));
    } catch (err) {
      this.#showExportMessage(toAppError(err).message);
    }
  }

  destroy() {
    clearTimeout(this.#exportTimer);
  }
}
