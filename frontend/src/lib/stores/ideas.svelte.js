// Idea lists (with a cache per list key) and the one idea being shown. Changes that
// can move an idea between lists empty the cache; edits of one idea patch it in place.
import { api } from '../bridge/api.js';
import { folderStore } from './folders.svelte.js';
import { workflowStore } from './workflow.svelte.js';
import { reportInto, runChange } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { asList, hasId, mergeIfPresent, replaceOrAppend, withoutId } from './listEdits.js';
import { insertInManualOrder } from './manualOrder.js';
import {
  ideaListFolderFilter,
  ideaListKey,
  ideaListStateFilter,
  ideaMatchesListKey,
  ideaStateId,
} from './ideaListKey.js';

export { ideaListKey, ideaStateId };

const TRASH_STATE_ID = 'wfstate_deleted';
const pickListFields = ({ title, workflow_state_id, updated_at }) => ({ title, workflow_state_id, updated_at });

class IdeaStore {
  ideas = $state.raw([]);
  selected = $state.raw(null);
  selectedId = $state(null);
  loading = $state(false);
  error = $state('');

  // Separate counters, so opening an idea does not drop the list being loaded beside it.
  #loads = new RequestCounter();
  #selects = new RequestCounter();
  #listKey = 'inbox|folder:all';
  #listCache = new Map();

  async load(states, folder, key) {
    const listKey = key || ideaListKey(states, folder);
    this.#listKey = listKey;
    this.error = '';
    const cached = this.#listCache.get(listKey);
    if (cached) {
      this.#loads.next();
      this.ideas = cached;
      this.loading = false;
      return true;
    }
    return readLatest(this.#loads, () => api.ideas.list(ideaListStateFilter(states), ideaListFolderFilter(folder)), {
      store: this,
      apply: (answer) => {
        const list = asList(answer);
        this.ideas = list;
        this.#listCache.set(listKey, list);
      },
      fail: reportInto(this, '[ideaStore.load]'),
    });
  }

  invalidateListCache() {
    this.#listCache.clear();
  }

  async select(id) {
    this.error = '';
    return readLatest(this.#selects, () => api.ideas.get(id), {
      apply: (idea) => this.#show(idea, id),
      fail: reportInto(this, '[ideaStore.select]'),
    });
  }

  async add(title, body, folder) {
    return runChange(this, '[ideaStore.add]', async () => {
      const id = await api.ideas.add(String(title ?? '').trim(), String(body ?? '').trim(), folder ?? null);
      const idea = await api.ideas.get(id);
      await folderStore.refreshCounts();
      this.#listCache.clear();
      this.ideas = [idea, ...withoutId(this.ideas, idea.id)];
      this.#show(idea, id);
      return id;
    });
  }

  async save(id, title, body) {
    return runChange(this, '[ideaStore.save]', async () => {
      const idea = await api.ideas.edit(id, String(title ?? '').trim(), body);
      this.selected = idea;
      this.selectedId = idea.id;
      this.ideas = mergeIfPresent(this.ideas, idea, pickListFields);
      this.#patchCache(idea);
      return idea;
    });
  }

  async moveStatus(id, state, reason = '') {
    return runChange(this, '[ideaStore.moveStatus]', async () => {
      await api.ideas.setWorkflowState(id, state, reason);
      return this.#afterMove(id, { refreshCounts: true });
    });
  }

  async setFolder(id, folder) {
    return runChange(this, '[ideaStore.setFolder]', async () => {
      await api.folders.setIdeaFolder(id, folder ?? null);
      return this.#afterMove(id, { refreshCounts: true });
    });
  }

  // Reports a failure only through `error`: callers check it before they go on.
  async delete(id, reason) {
    this.error = '';
    try {
      await api.ideas.delete(id, reason);
      await folderStore.refreshCounts();
      this.removeLocal(id);
      this.#clearSelection();
      return true;
    } catch (failure) {
      reportInto(this, '[ideaStore.delete]')(failure);
      return false;
    }
  }

  // Reports a failure only through `error`, as `delete` does.
  async permanentDelete(id) {
    this.error = '';
    try {
      await api.ideas.hardDelete(id);
      this.removeLocal(id);
      return true;
    } catch (failure) {
      reportInto(this, '[ideaStore.permanentDelete]')(failure);
      return false;
    }
  }

  async emptyTrash() {
    return runChange(this, '[ideaStore.emptyTrash]', async () => {
      const deleted = await api.ideas.emptyTrash();
      const trashIds = new Set([TRASH_STATE_ID, workflowStore.systemStateId]);
      this.ideas = this.ideas.filter((idea) => !trashIds.has(ideaStateId(idea)));
      this.#listCache.clear();
      this.#clearSelection();
      return deleted;
    });
  }

  async restore(id) {
    return runChange(this, '[ideaStore.restore]', async () => {
      await api.ideas.restore(id);
      return this.#afterMove(id, { refreshCounts: false });
    });
  }

  async refresh(id) {
    return runChange(this, '[ideaStore.refresh]', async () => {
      const idea = await api.ideas.get(id);
      this.#patchCache(idea);
      this.#placeInList(idea);
      this.#show(idea, id);
      return idea;
    });
  }

  // The new order shows at once and is put back if the application refuses it.
  async reorder(ids) {
    this.error = '';
    const key = this.#listKey;
    const before = this.ideas;
    const hadCache = this.#listCache.has(key);
    const cachedBefore = this.#listCache.get(key);
    const byId = new Map(this.ideas.map((idea) => [idea.id, idea]));
    const reordered = ids.map((id) => byId.get(id)).filter(Boolean);
    this.ideas = reordered;
    this.#listCache.set(key, reordered);
    try {
      await api.ideas.reorder(ids);
    } catch (reason) {
      // A list loaded meanwhile is newer than both orders; leave it alone.
      if (this.ideas === reordered) this.ideas = before;
      if (this.#listCache.get(key) === reordered) {
        if (hadCache) this.#listCache.set(key, cachedBefore);
        else this.#listCache.delete(key);
      }
      reportInto(this, '[ideaStore.reorder]')(reason);
      throw reason;
    }
  }

  cancel() {
    this.#loads.next();
    this.#selects.next();
    // The dropped load would never clear it.
    this.loading = false;
    this.#clearSelection();
    this.error = '';
  }

  removeLocal(id) {
    this.ideas = withoutId(this.ideas, id);
    for (const [key, list] of this.#listCache) {
      if (hasId(list, id)) this.#listCache.set(key, withoutId(list, id));
    }
    if (this.selectedId === id) this.#clearSelection();
  }

  // After a move, a folder change or a restore: read the idea back, empty the cache,
  // keep it in the current list only when it still belongs there.
  async #afterMove(id, { refreshCounts }) {
    const idea = await api.ideas.get(id);
    if (refreshCounts) await folderStore.refreshCounts();
    this.#listCache.clear();
    this.#placeInList(idea);
    this.#show(idea, id);
    return idea;
  }

  #placeInList(idea) {
    if (!ideaMatchesListKey(idea, this.#listKey)) {
      this.ideas = withoutId(this.ideas, idea.id);
    } else if (hasId(this.ideas, idea.id)) {
      this.ideas = replaceOrAppend(this.ideas, idea);
    } else {
      this.ideas = insertInManualOrder(this.ideas, idea);
    }
  }

  #patchCache(idea) {
    for (const [key, list] of this.#listCache) {
      if (hasId(list, idea.id)) this.#listCache.set(key, mergeIfPresent(list, idea));
    }
  }

  #show(idea, id) {
    this.selected = idea;
    this.selectedId = idea?.id ?? id;
  }

  #clearSelection() {
    this.selected = null;
    this.selectedId = null;
  }
}

export const ideaStore = new IdeaStore();
