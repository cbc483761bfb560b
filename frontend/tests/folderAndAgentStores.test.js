import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { payload } from './support/bridgeMocks.js';
import { freshStores } from './support/freshStores.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));
vi.mock('../src/lib/stores/locale.svelte.js', async () => ({ localeStore: { t: (await import('./support/bridgeMocks.js')).fakeT } }));

let api;
let folderStore;
let agentStore;

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, folderStore, agentStore } = await freshStores());
  api.folders.list.mockResolvedValue([{ id: 'idea_folder_1', name: 'Work' }]);
  api.folders.ideaCounts.mockResolvedValue({ direct: { idea_folder_1: 2 }, uncategorized: 3 });
});

afterEach(() => vi.restoreAllMocks());

describe('folderStore', () => {
  it('creates a folder with a trimmed name, reloads the tree and answers the new id', async () => {
    api.folders.create.mockResolvedValue({ id: 'idea_folder_2' });
    expect(await folderStore.create('  Home ')).toBe('idea_folder_2');
    expect(api.folders.create).toHaveBeenCalledWith('Home', null);
    expect(folderStore.directIdeaCounts).toEqual({ idea_folder_1: 2 });
    expect(folderStore.uncategorizedIdeaCount).toBe(3);
  });

  it('keeps error for a refused change, but a failed count refresh only logs', async () => {
    api.folders.move.mockRejectedValue(payload('folder cannot be moved into its own descendant'));
    await expect(folderStore.move('idea_folder_1', 'idea_folder_1')).rejects.toBe(payload('folder cannot be moved into its own descendant'));
    expect(folderStore.error).toBe('folder cannot be moved into its own descendant');
    expect(api.folders.list).not.toHaveBeenCalled();
    folderStore.clearError();
    api.folders.ideaCounts.mockRejectedValue('storage busy');
    await folderStore.refreshCounts();
    expect(folderStore.error).toBe('');
    expect(console.error).toHaveBeenLastCalledWith('[folderStore.refreshCounts]', 'storage busy');
  });

  it('falls back to empty counts when the answer lacks them', async () => {
    api.folders.ideaCounts.mockResolvedValue({});
    expect(await folderStore.load()).toBe(true);
    expect(folderStore.directIdeaCounts).toEqual({});
    expect(folderStore.uncategorizedIdeaCount).toBe(0);
  });
});

describe('agentStore', () => {
  it.each([
    ['names the created idea', { created_idea_id: 'idea_7' }, 'Proposal accepted; idea idea_7 created'],
    ['says accepted without one', {}, 'Proposal accepted'],
  ])('accept %s', async (_label, answer, message) => {
    api.agent.acceptProposal.mockResolvedValue(answer);
    api.agent.proposals.mockResolvedValue([]);
    expect(await agentStore.accept('p.json')).toBe(true);
    expect(agentStore.message).toBe(message);
  });

  it('keeps a failed reject in error without passing it on', async () => {
    api.agent.rejectProposal.mockRejectedValue(payload('agent_proposal not found: p.json', 'not_found'));
    expect(await agentStore.reject('p.json', 'no')).toBe(false);
    expect(agentStore.error).toBe('agent_proposal not found: p.json');
    expect(agentStore.message).toBe('');
  });
});
