import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, payload } from './support/bridgeMocks.js';
import { freshStores } from './support/freshStores.js';
import { idea, seededWorkflow } from './support/fixtures.js';
import { ideaListKey, ideaMatchesListKey } from '../src/lib/stores/ideaListKey.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let api;
let ideaStore;
let workflowStore;

const ids = (list) => list.map((entry) => entry.id);
const inbox = ['wfstate_inbox'];

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, ideaStore, workflowStore } = await freshStores());
  api.workflow.get.mockResolvedValue(seededWorkflow());
  await workflowStore.load();
  api.folders.ideaCounts.mockResolvedValue({ direct: {}, uncategorized: 0 });
});

afterEach(() => vi.restoreAllMocks());

describe('ideaListKey', () => {
  it.each([
    [['wfstate_inbox', 'wfstate_active'], undefined, 'wfstate_inbox|wfstate_active|folder:all'],
    [['wfstate_inbox', 'wfstate_active'], 'none', 'wfstate_inbox|wfstate_active|folder:none'],
    ['inbox', 'all', 'inbox|folder:all'],
    [['wfstate_active'], 'idea_folder_1', 'wfstate_active|folder:idea_folder_1'],
    [undefined, null, 'all|folder:all'],
    [[], 'none', 'all|folder:none'],
  ])('%j in folder %j is %s', (states, folder, key) => {
    expect(ideaListKey(states, folder)).toBe(key);
  });

  it.each([
    ['its state under any folder', idea('i', 'wfstate_inbox', { folder_id: 'idea_folder_1' }), 'wfstate_inbox|folder:all', true],
    ['one of several states', idea('i', 'wfstate_active'), 'wfstate_inbox|wfstate_active|folder:none', true],
    ['another state', idea('i', 'wfstate_active'), 'wfstate_inbox|folder:all', false],
    ['any state', idea('i', 'wfstate_archived'), 'all|folder:all', true],
    ['a filed idea against "none"', idea('i', 'wfstate_inbox', { folder_id: 'idea_folder_1' }), 'all|folder:none', false],
    ['its own folder', idea('i', 'wfstate_inbox', { folder_id: 'idea_folder_1' }), 'all|folder:idea_folder_1', true],
    ['another folder', idea('i', 'wfstate_inbox', { folder_id: 'idea_folder_2' }), 'all|folder:idea_folder_1', false],
    ['an unfiled idea against a folder', idea('i', 'wfstate_inbox'), 'all|folder:idea_folder_1', false],
  ])('an idea matches %s: %s', (_label, record, key, matches) => {
    expect(ideaMatchesListKey(record, key)).toBe(matches);
  });
});

describe('load', () => {
  it('sends the joined state filter and no folder key, then answers the same list from its cache', async () => {
    api.ideas.list.mockResolvedValue([idea('idea_1', 'wfstate_inbox')]);
    expect(await ideaStore.load(['wfstate_inbox', 'wfstate_active'])).toBe(true);
    expect(api.ideas.list).toHaveBeenCalledWith('wfstate_inbox,wfstate_active', undefined);
    expect(await ideaStore.load(['wfstate_inbox', 'wfstate_active'], 'all')).toBe(true);
    expect(api.ideas.list).toHaveBeenCalledTimes(1);
    expect(ids(ideaStore.ideas)).toEqual(['idea_1']);
    await ideaStore.load('wfstate_archived', 'none');
    expect(api.ideas.list).toHaveBeenLastCalledWith('wfstate_archived', 'none');
  });

  it('drops a slow answer that a newer load overtook; only the current call clears loading', async () => {
    const slow = deferred();
    const fast = deferred();
    api.ideas.list.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const first = ideaStore.load(inbox);
    const second = ideaStore.load(['wfstate_active']);
    slow.resolve([idea('idea_old', 'wfstate_inbox')]);
    expect(await first).toBe(false);
    expect(ideaStore.ideas).toEqual([]);
    expect(ideaStore.loading).toBe(true);
    fast.resolve([idea('idea_new', 'wfstate_active')]);
    expect(await second).toBe(true);
    expect(ids(ideaStore.ideas)).toEqual(['idea_new']);
    expect(ideaStore.loading).toBe(false);
    // The dropped answer was not cached either.
    api.ideas.list.mockResolvedValueOnce([]);
    await ideaStore.load(inbox);
    expect(api.ideas.list).toHaveBeenCalledTimes(3);
  });

  it('drops a failure that a newer load overtook, and reports the current one', async () => {
    const slow = deferred();
    api.ideas.list.mockReturnValueOnce(slow.promise).mockRejectedValueOnce(payload('unknown state: x'));
    const first = ideaStore.load(inbox);
    expect(await ideaStore.load(['x'])).toBe(false);
    expect(ideaStore.error).toBe('unknown state: x');
    expect(console.error).toHaveBeenCalledWith('[ideaStore.load]', 'validation', payload('unknown state: x'));
    slow.reject(payload('late failure'));
    expect(await first).toBe(false);
    expect(ideaStore.error).toBe('unknown state: x');
  });

  it('keeps a load that an idea selection runs beside, and cancel drops both and clears loading', async () => {
    const list = deferred();
    api.ideas.list.mockReturnValueOnce(list.promise);
    api.ideas.get.mockResolvedValue(idea('idea_1', 'wfstate_inbox', { body: 'b' }));
    const loading = ideaStore.load(inbox);
    expect(await ideaStore.select('idea_1')).toBe(true);
    list.resolve([idea('idea_1', 'wfstate_inbox')]);
    expect(await loading).toBe(true);

    const pending = deferred();
    api.ideas.list.mockReturnValueOnce(pending.promise);
    const dropped = ideaStore.load(['wfstate_active']);
    ideaStore.cancel();
    expect(ideaStore.loading).toBe(false);
    expect(ideaStore.selected).toBeNull();
    pending.resolve([idea('idea_9', 'wfstate_active')]);
    expect(await dropped).toBe(false);
    expect(ids(ideaStore.ideas)).toEqual(['idea_1']);
  });
});

describe('changes', () => {
  beforeEach(async () => {
    api.ideas.list.mockResolvedValueOnce([
      idea('idea_1', 'wfstate_inbox', { sort_order: 0 }),
      idea('idea_2', 'wfstate_inbox', { sort_order: 1 }),
      idea('idea_3', 'wfstate_inbox', { sort_order: 2 }),
    ]);
    await ideaStore.load(inbox);
  });

  it('moves an idea out of a list it no longer matches, refreshes the counts and empties the cache', async () => {
    api.ideas.setWorkflowState.mockResolvedValue(null);
    api.ideas.get.mockResolvedValue(idea('idea_2', 'wfstate_active', { sort_order: 1 }));
    const fresh = await ideaStore.moveStatus('idea_2', 'wfstate_active', '');
    expect(api.ideas.setWorkflowState).toHaveBeenCalledWith('idea_2', 'wfstate_active', '');
    expect(fresh.workflow_state_id).toBe('wfstate_active');
    expect(ids(ideaStore.ideas)).toEqual(['idea_1', 'idea_3']);
    expect(ideaStore.selectedId).toBe('idea_2');
    expect(api.folders.ideaCounts).toHaveBeenCalledTimes(1);
    api.ideas.list.mockResolvedValueOnce([]);
    await ideaStore.load(inbox);
    expect(api.ideas.list).toHaveBeenCalledTimes(2);
  });

  it('puts a restored idea that now matches the list in its manual place', async () => {
    api.ideas.restore.mockResolvedValue('wfstate_inbox');
    api.ideas.get.mockResolvedValue(idea('idea_4', 'wfstate_inbox', { sort_order: 1, updated_at: 0 }));
    await ideaStore.restore('idea_4');
    expect(ids(ideaStore.ideas)).toEqual(['idea_1', 'idea_4', 'idea_2', 'idea_3']);
  });

  it('shows a new order at once, caches it, and puts list and cache back when the application refuses it', async () => {
    const answer = deferred();
    api.ideas.reorder.mockReturnValueOnce(answer.promise);
    const reordering = ideaStore.reorder(['idea_3', 'idea_1', 'idea_2']);
    expect(ids(ideaStore.ideas)).toEqual(['idea_3', 'idea_1', 'idea_2']);
    answer.reject(payload('idea not found: idea_3', 'not_found'));
    await expect(reordering).rejects.toBe(payload('idea not found: idea_3', 'not_found'));
    expect(ids(ideaStore.ideas)).toEqual(['idea_1', 'idea_2', 'idea_3']);
    expect(ideaStore.error).toBe('idea not found: idea_3');
    await ideaStore.load(['wfstate_active']);
    await ideaStore.load(inbox);
    expect(ids(ideaStore.ideas)).toEqual(['idea_1', 'idea_2', 'idea_3']);

    api.ideas.reorder.mockResolvedValueOnce(null);
    await ideaStore.reorder(['idea_2', 'idea_1', 'idea_3', 'idea_unknown']);
    await ideaStore.load(['wfstate_active']);
    await ideaStore.load(inbox);
    expect(ids(ideaStore.ideas)).toEqual(['idea_2', 'idea_1', 'idea_3']);
  });

  it('patches a saved title into the list entry without the body', async () => {
    api.ideas.edit.mockResolvedValue({ ...idea('idea_1', 'wfstate_inbox', { updated_at: 5 }), title: 'New', body: 'text' });
    await ideaStore.save('idea_1', '  New  ', 'text');
    expect(api.ideas.edit).toHaveBeenCalledWith('idea_1', 'New', 'text');
    expect(ideaStore.ideas[0]).toMatchObject({ title: 'New', updated_at: 5 });
    expect(ideaStore.ideas[0].body).toBeUndefined();
    expect(ideaStore.selected.body).toBe('text');
  });

  it('reports a failed delete only through error, and a good one takes the idea off every list', async () => {
    api.ideas.delete.mockRejectedValueOnce(payload('idea is already deleted: idea_1'));
    expect(await ideaStore.delete('idea_1', 'why')).toBe(false);
    expect(ideaStore.error).toBe('idea is already deleted: idea_1');
    expect(ideaStore.ideas).toHaveLength(3);
    api.ideas.delete.mockResolvedValueOnce(null);
    await ideaStore.delete('idea_1', 'why');
    expect(ideaStore.error).toBe('');
    expect(ids(ideaStore.ideas)).toEqual(['idea_2', 'idea_3']);
    await ideaStore.load(['wfstate_active']);
    await ideaStore.load(inbox);
    expect(ids(ideaStore.ideas)).toEqual(['idea_2', 'idea_3']);
  });

  it('empties the trash from the shown list', async () => {
    api.ideas.list.mockResolvedValueOnce([idea('idea_5', 'wfstate_deleted'), idea('idea_6', 'wfstate_archived')]);
    await ideaStore.load();
    api.ideas.emptyTrash.mockResolvedValue(1);
    expect(await ideaStore.emptyTrash()).toBe(1);
    expect(ids(ideaStore.ideas)).toEqual(['idea_6']);
  });
});
