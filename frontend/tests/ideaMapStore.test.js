import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, payload } from './support/bridgeMocks.js';
import { INTERNAL_ERROR } from './support/errorPayloads.js';
import { freshStores } from './support/freshStores.js';
import { idea, seededWorkflow, state } from './support/fixtures.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let api;
let ideaMapStore;
let ideaStore;
let workflowStore;

const ids = (list) => list.map((entry) => entry.id);

async function withWorkflow(definition) {
  api.workflow.get.mockResolvedValue(definition);
  await workflowStore.load();
}

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, ideaMapStore, ideaStore, workflowStore } = await freshStores());
  api.folders.ideaCounts.mockResolvedValue({ direct: {}, uncategorized: 0 });
  await withWorkflow(seededWorkflow());
});

afterEach(() => vi.restoreAllMocks());

describe('loading the map', () => {
  it('reads all map states in one call and all sinks in another, counting per sink', async () => {
    api.ideas.list
      .mockResolvedValueOnce([idea('idea_1', 'wfstate_inbox'), idea('idea_2', 'wfstate_active')])
      .mockResolvedValueOnce([idea('idea_3', 'wfstate_archived'), idea('idea_4', 'wfstate_archived')]);
    expect(await ideaMapStore.reloadMapIdeas()).toBe(true);
    expect(api.ideas.list).toHaveBeenNthCalledWith(1, 'wfstate_inbox,wfstate_active');
    expect(api.ideas.list).toHaveBeenNthCalledWith(2, 'wfstate_archived', undefined, 'archived_desc');
    expect(ideaMapStore.sinkCounts).toEqual({ wfstate_archived: 2 });
    expect(ideaMapStore.statusCounts).toEqual({ wfstate_inbox: 1, wfstate_active: 1, wfstate_archived: 2 });
  });

  it('answers with no call when the workflow has no map or sink states', async () => {
    await withWorkflow({ states: [state('wfstate_deleted', 'deleted', ['system'])], transitions: [] });
    expect(await ideaMapStore.load()).toBe(true);
    expect(await ideaMapStore.loadSinkIdeas()).toBe(true);
    expect(api.ideas.list).not.toHaveBeenCalled();
    expect(ideaMapStore.ideas).toEqual([]);
    expect(ideaMapStore.sinkIdeas).toEqual([]);
    expect(ideaMapStore.sinkCounts).toEqual({});
  });

  it('drops an overtaken map answer; a failed sink load leaves error alone', async () => {
    const slow = deferred();
    api.ideas.list.mockReturnValueOnce(slow.promise).mockResolvedValueOnce([idea('idea_2', 'wfstate_active')]);
    const first = ideaMapStore.load();
    expect(await ideaMapStore.load()).toBe(true);
    slow.resolve([idea('idea_1', 'wfstate_inbox')]);
    expect(await first).toBe(false);
    expect(ids(ideaMapStore.ideas)).toEqual(['idea_2']);

    api.ideas.list.mockRejectedValueOnce(INTERNAL_ERROR);
    expect(await ideaMapStore.loadSinkIdeas()).toBe(false);
    expect(ideaMapStore.error).toBe('');
    expect(console.error).toHaveBeenCalledWith('[ideaMapStore.loadSinkIdeas]', INTERNAL_ERROR);
  });
});

describe('derived lists', () => {
  it('orders each box by hand, newest first for recent ideas and for a sink', async () => {
    api.ideas.list
      .mockResolvedValueOnce([
        idea('idea_b', 'wfstate_inbox', { sort_order: 1, updated_at: 10 }),
        idea('idea_a', 'wfstate_inbox', { sort_order: 1, updated_at: 10 }),
        idea('idea_c', 'wfstate_inbox', { sort_order: 0, updated_at: 30 }),
        idea('idea_d', 'wfstate_inbox', { updated_at: 20 }),
        idea('idea_x', 'wfstate_unknown', { updated_at: 40 }),
      ])
      .mockResolvedValueOnce([idea('idea_s1', 'wfstate_archived', { updated_at: 1 }), idea('idea_s2', 'wfstate_archived', { updated_at: 2 })]);
    await ideaMapStore.reloadMapIdeas();
    expect(ids(ideaMapStore.ideasByStatus.wfstate_inbox)).toEqual(['idea_d', 'idea_c', 'idea_a', 'idea_b']);
    expect(ideaMapStore.ideasByStatus.wfstate_active).toEqual([]);
    expect(ideaMapStore.ideasByStatus.wfstate_unknown).toBeUndefined();
    expect(ids(ideaMapStore.recentIdeas)).toEqual(['idea_x', 'idea_c', 'idea_d', 'idea_b', 'idea_a']);
    expect(ids(ideaMapStore.ideasInState('wfstate_archived'))).toEqual(['idea_s2', 'idea_s1']);
    expect(ideaMapStore.ideasInState('wfstate_deleted')).toEqual([]);
  });

  it('keeps the 50 most recently changed ideas', async () => {
    const many = Array.from({ length: 60 }, (_, n) => idea(`idea_${n}`, 'wfstate_active', { updated_at: n }));
    api.ideas.list.mockResolvedValueOnce(many);
    await ideaMapStore.load();
    expect(ideaMapStore.recentIdeas).toHaveLength(50);
    expect(ideaMapStore.recentIdeas[0].id).toBe('idea_59');
    expect(ideaMapStore.recentIdeas[49].id).toBe('idea_10');
  });
});

describe('moves', () => {
  beforeEach(async () => {
    api.ideas.list
      .mockResolvedValueOnce([idea('idea_1', 'wfstate_active'), idea('idea_2', 'wfstate_inbox')])
      .mockResolvedValueOnce([]);
    await ideaMapStore.reloadMapIdeas();
  });

  it('takes a card moved into the archive off the map and into the sink, whose count follows the reload', async () => {
    const archived = idea('idea_1', 'wfstate_archived', { archived_at: 7 });
    api.ideas.setWorkflowState.mockResolvedValue(null);
    api.ideas.get.mockResolvedValue(archived);
    api.ideas.list.mockResolvedValueOnce([archived]);
    expect(await ideaMapStore.moveIdea('idea_1', 'archived', '')).toEqual(archived);
    expect(ids(ideaMapStore.ideas)).toEqual(['idea_2']);
    expect(ids(ideaMapStore.sinkIdeas)).toEqual(['idea_1']);
    expect(ideaMapStore.sinkCounts).toEqual({ wfstate_archived: 1 });
    expect(ideaMapStore.statusCounts.wfstate_archived).toBe(1);
  });

  it('leaves the map lists alone on a refused move and keeps the message in both stores', async () => {
    const refused = payload('invalid status transition: wfstate_inbox -> wfstate_archived', 'invalid_state_transition');
    api.ideas.setWorkflowState.mockRejectedValue(refused);
    await expect(ideaMapStore.moveIdea('idea_2', 'wfstate_archived', '')).rejects.toBe(refused);
    expect(ideaMapStore.error).toBe('invalid status transition: wfstate_inbox -> wfstate_archived');
    expect(ideaStore.error).toBe(ideaMapStore.error);
    expect(ids(ideaMapStore.ideas)).toEqual(['idea_1', 'idea_2']);
  });

  it.each([
    ['into a map state, merged', idea('idea_2', 'wfstate_active', { title: 'T' }), ['idea_1', 'idea_2'], []],
    ['into the trash', idea('idea_2', 'wfstate_deleted'), ['idea_1'], []],
    ['into a sink', idea('idea_2', 'wfstate_archived'), ['idea_1'], ['idea_2']],
    ['into a state of no kind, left as it is', idea('idea_2', 'wfstate_plain'), ['idea_1', 'idea_2'], []],
  ])('upsertIdeaLocal %s', async (_label, record, mapIds, sinkIds) => {
    await withWorkflow({ ...seededWorkflow(), states: [...seededWorkflow().states, state('wfstate_plain', 'plain', [])] });
    ideaMapStore.upsertIdeaLocal(record);
    expect(ids(ideaMapStore.ideas)).toEqual(mapIds);
    expect(ids(ideaMapStore.sinkIdeas)).toEqual(sinkIds);
  });

  it('removes a sink card locally without letting its count drop below 0', async () => {
    expect(ideaMapStore.sinkCounts).toEqual({ wfstate_archived: 0 });
    ideaMapStore.upsertIdeaLocal(idea('idea_1', 'wfstate_archived'));
    ideaMapStore.removeIdeaLocal('idea_1');
    expect(ideaMapStore.sinkIdeas).toEqual([]);
    expect(ideaMapStore.sinkCounts).toEqual({ wfstate_archived: 0 });
  });

  it('creates an idea in the entry state by default and shows it when its state is on the map', async () => {
    api.ideas.add.mockResolvedValue('idea_9');
    api.ideas.get.mockResolvedValue(idea('idea_9', 'wfstate_inbox'));
    await ideaMapStore.createIdeaInState('New', 'body');
    expect(api.ideas.add).toHaveBeenCalledWith('New', 'body', null, 'wfstate_inbox');
    expect(ids(ideaMapStore.ideas)).toEqual(['idea_1', 'idea_2', 'idea_9']);
  });
});
