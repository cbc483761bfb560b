// Idea folders and how many ideas are filed directly in each (and in none).
// Every change reloads the whole tree, which is small.
import { api } from '../bridge/api.js';
import { reportInto, runChange } from './storeFailure.js';
import { asList } from './listEdits.js';

class FolderStore {
  folders = $state.raw([]);
  directIdeaCounts = $state.raw({});
  uncategorizedIdeaCount = $state(0);
  loading = $state(false);
  error = $state('');

  async load() {
    this.loading = true;
    this.error = '';
    try {
      const [folders, counts] = await Promise.all([api.folders.list(), api.folders.ideaCounts()]);
      this.folders = asList(folders);
      this.#takeCounts(counts);
      return true;
    } catch (reason) {
      reportInto(this, '[folderStore.load]')(reason);
      return false;
    } finally {
      this.loading = false;
    }
  }

  // Called after idea changes; a failure only costs stale counts, so it stays quiet.
  async refreshCounts() {
    try {
      this.#takeCounts(await api.folders.ideaCounts());
    } catch (reason) {
      console.error('[folderStore.refreshCounts]', reason);
    }
  }

  async create(name, parent = null) {
    const answer = await this.#change('[folderStore.create]', () =>
      api.folders.create(String(name ?? '').trim(), parent),
    );
    return answer !== null && typeof answer === 'object' ? answer.id : answer;
  }

  async rename(id, name) {
    await this.#change('[folderStore.rename]', () => api.folders.rename(id, String(name ?? '').trim()));
  }

  async move(id, parent = null) {
    await this.#change('[folderStore.move]', () => api.folders.move(id, parent));
  }

  async reorder(ids) {
    await this.#change('[folderStore.reorder]', () => api.folders.reorder(ids));
  }

  async remove(id, mode = 'delete_subtree') {
    await this.#change('[folderStore.remove]', () => api.folders.delete(id, mode));
  }

  clearError() {
    this.error = '';
  }

  // The command, then a reload of the tree; a failed reload reports itself.
  async #change(tag, command) {
    const answer = await runChange(this, tag, command);
    await this.load();
    return answer;
  }

  #takeCounts(counts) {
    this.directIdeaCounts = counts?.direct ?? {};
    this.uncategorizedIdeaCount = counts?.uncategorized ?? 0;
  }
}

export const folderStore = new FolderStore();
