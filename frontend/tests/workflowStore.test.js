import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, payload, resetApiMock } from './support/bridgeMocks.js';
import { INTERNAL_ERROR } from './support/errorPayloads.js';
import { seededWorkflow, state, transition } from './support/fixtures.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let api;
let workflowStore;

async function freshStore(definition = seededWorkflow()) {
  vi.resetModules();
  ({ api } = await import('../src/lib/bridge/api.js'));
  resetApiMock(api);
  ({ workflowStore } = await import('../src/lib/stores/workflow.svelte.js'));
  api.workflow.get.mockResolvedValue(definition);
  await workflowStore.load();
}

const box = (id) => workflowStore.findState(id);

// The first import compiles the store; give it time on a busy machine.
beforeAll(() => freshStore(), 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  await freshStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('move rules', () => {
  it.each([
    ['a state to itself with no route', 'wfstate_active', 'wfstate_active', true],
    ['a slug to its own state', 'inbox', 'wfstate_inbox', true],
    ['the trash to the trash', 'wfstate_deleted', 'wfstate_deleted', true],
    ['any non-system state to the trash', 'wfstate_archived', 'wfstate_deleted', true],
    ['the trash by its slug', 'active', 'deleted', true],
    ['an unknown state to the trash', 'wfstate_nowhere', 'wfstate_deleted', false],
    ['the trash to a working state without a route', 'wfstate_deleted', 'wfstate_active', false],
    ['along a route', 'wfstate_inbox', 'wfstate_active', true],
    ['along a route named by slugs', 'inbox', 'active', true],
    ['against a route', 'wfstate_archived', 'wfstate_active', false],
  ])('canTransitionTo: %s', (_label, from, to, allowed) => {
    expect(workflowStore.canTransitionTo(from, to)).toBe(allowed);
  });

  it('canTransitionTo from the trash follows a route once there is one', async () => {
    const definition = seededWorkflow();
    definition.transitions.push(transition('wfstate_deleted', 'wfstate_active'));
    await freshStore(definition);
    expect(workflowStore.canTransitionTo('wfstate_deleted', 'wfstate_active')).toBe(true);
  });

  it.each([
    ['a primary draggable route', 'wfstate_inbox', 'wfstate_active', true],
    ['the same route by slugs', 'inbox', 'active', true],
    ['a primary route that may not be dragged', 'wfstate_active', 'wfstate_archived', false],
    ['a decision route', 'wfstate_active', 'wfstate_inbox', false],
    ['no route at all', 'wfstate_archived', 'wfstate_inbox', false],
    ['the trash, allowed but no route', 'wfstate_active', 'wfstate_deleted', false],
  ])('isDragTransition: %s', (_label, from, to, draggable) => {
    expect(workflowStore.isDragTransition(from, to)).toBe(draggable);
  });

  it.each([
    ['an id', [state('wfstate_inbox', 'inbox', [])], 'wfstate_inbox', 'wfstate_inbox'],
    ['a slug', [state('wfstate_inbox', 'inbox', [])], 'inbox', 'wfstate_inbox'],
    ['a slug of a state whose id is unrelated', [state('st_1', 'ideas', [])], 'ideas', 'st_1'],
    ['a bare name when no state has it as id or slug', [state('wfstate_inbox', null, [])], 'inbox', 'wfstate_inbox'],
    ['an id before a slug of the same text', [state('inbox', null, []), state('wfstate_x', 'inbox', [])], 'inbox', 'inbox'],
    ['a slug before the prefixed id', [state('st_2', 'inbox', []), state('wfstate_inbox', null, [])], 'inbox', 'st_2'],
    ['nothing that matches', [state('wfstate_inbox', 'inbox', [])], 'later', 'later'],
  ])('resolveStateId: %s', async (_label, states, reference, resolved) => {
    await freshStore({ workflow_id: 'default', states, transitions: [] });
    expect(workflowStore.resolveStateId(reference)).toBe(resolved);
  });

  it.each([
    ['a source that is a sink', 'wfstate_archived', 'wfstate_active', false],
    ['a target that is the entry', 'wfstate_active', 'wfstate_inbox', false],
    ['an unknown target', 'wfstate_active', 'wfstate_nowhere', false],
    ['a working state into the archive', 'active', 'archived', true],
  ])('canConnect: %s', (_label, from, to, allowed) => {
    expect(workflowStore.canConnect(from, to)).toBe(allowed);
  });
});

describe('queries', () => {
  it('sorts the states into the board lists by role', () => {
    const ids = (states) => states.map((entry) => entry.id);
    expect(ids(workflowStore.mapStates)).toEqual(['wfstate_inbox', 'wfstate_active']);
    expect(ids(workflowStore.sinkStates)).toEqual(['wfstate_archived']);
    expect(ids(workflowStore.boardStates)).toEqual(['wfstate_inbox', 'wfstate_active', 'wfstate_archived']);
    expect(ids(workflowStore.nonSystemStates)).toEqual(['wfstate_inbox', 'wfstate_active', 'wfstate_archived']);
    expect(workflowStore.systemStateId).toBe('wfstate_deleted');
    expect(workflowStore.mapTransitions.map((entry) => entry.id)).toEqual([
      'wftrans_wfstate_inbox_wfstate_active',
      'wftrans_wfstate_active_wfstate_archived',
    ]);
    expect(workflowStore.stateDisplayName('active')).toBe('Active');
    expect(workflowStore.stateDisplayName('later')).toBe('later');
    expect(workflowStore.stateColor('later')).toBe('#6c7689');
    expect(workflowStore.isProtectedState(box('wfstate_deleted'))).toBe(true);
    expect(workflowStore.isProtectedState(box('wfstate_active'))).toBe(false);
  });

  it('measures the board, and answers a default board with no states', async () => {
    expect(workflowStore.stateBounds).toEqual({ minX: 0, minY: 0, maxX: 840, maxY: 160, width: 840, height: 160 });
    expect(workflowStore.stateCentroid).toEqual({ x: (100 + 400 + 720) / 3, y: (60 + 100 + 60) / 3 });
    await freshStore({ workflow_id: 'default', states: [], transitions: [] });
    expect(workflowStore.stateBounds).toEqual({ minX: 0, minY: 0, maxX: 800, maxY: 600, width: 800, height: 600 });
    expect(workflowStore.stateCentroid).toEqual({ x: 0, y: 0 });
  });
});

describe('load', () => {
  it('drops an answer that a newer load overtook, and the old call leaves loading alone', async () => {
    const slow = deferred();
    const fast = deferred();
    api.workflow.get.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const first = workflowStore.load();
    const second = workflowStore.load();
    slow.resolve({ workflow_id: 'old', states: [], transitions: [] });
    expect(await first).toBe(false);
    expect(workflowStore.loading).toBe(true);
    expect(workflowStore.states).toHaveLength(4);
    fast.resolve({ states: [state('wfstate_new', 'new', ['map_visible'])] });
    expect(await second).toBe(true);
    expect(workflowStore.loading).toBe(false);
    expect(workflowStore.workflowId).toBe('default');
    expect(workflowStore.states.map((entry) => entry.id)).toEqual(['wfstate_new']);
    expect(workflowStore.transitions).toEqual([]);
  });

  it('runs onTaken once the current answer is taken, before the load settles; never for an overtaken or failed one', async () => {
    const slow = deferred();
    const fast = deferred();
    api.workflow.get.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const seen = [];
    const taken = (label) => () => seen.push([label, workflowStore.states.map((entry) => entry.id)]);
    const first = workflowStore.load({ onTaken: taken('first') });
    const second = workflowStore.load({ onTaken: taken('second') });
    slow.resolve({ states: [state('wfstate_old', 'old', ['map_visible'])] });
    await first;
    fast.resolve({ states: [state('wfstate_new', 'new', ['map_visible'])] });
    const settled = second.then(() => seen.push(['settled']));
    await settled;
    expect(seen).toEqual([['second', ['wfstate_new']], ['settled']]);

    api.workflow.get.mockRejectedValueOnce(INTERNAL_ERROR);
    const onFailedTake = vi.fn();
    expect(await workflowStore.load({ onTaken: onFailedTake })).toBe(false);
    expect(onFailedTake).not.toHaveBeenCalled();
  });

  it('keeps the message of the failure and logs the raw failure', async () => {
    const failure = INTERNAL_ERROR;
    api.workflow.get.mockRejectedValueOnce(failure);
    expect(await workflowStore.load()).toBe(false);
    expect(workflowStore.error).toBe('internal server error');
    expect(console.error).toHaveBeenCalledWith('[workflowStore.load]', 'unknown', failure);
  });
});

describe('state saves', () => {
  const moved = (x) => ({ ...box('wfstate_active'), x });
  const echo = async (saved) => ({ ...saved, updated_at: 99 });

  beforeEach(() => vi.useFakeTimers());

  it('gathers quick changes of one box into one save of the last one, 300 ms after it', async () => {
    api.workflow.saveState.mockImplementation(echo);
    workflowStore.upsertState(moved(310), { debounce: true });
    await vi.advanceTimersByTimeAsync(200);
    workflowStore.upsertState(moved(320), { debounce: true });
    expect(box('wfstate_active').x).toBe(320);
    await vi.advanceTimersByTimeAsync(299);
    expect(api.workflow.saveState).not.toHaveBeenCalled();
    expect(workflowStore.hasPendingStateSaves()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(api.workflow.saveState).toHaveBeenCalledTimes(1);
    expect(api.workflow.saveState).toHaveBeenCalledWith(expect.objectContaining({ id: 'wfstate_active', x: 320 }));
    expect(box('wfstate_active').updated_at).toBe(99);
    expect(workflowStore.hasPendingStateSaves()).toBe(false);
  });

  it('puts the box back to what was shown before the last change when its save fails', async () => {
    const failure = payload('state cannot be saved');
    api.workflow.saveState.mockRejectedValue(failure);
    workflowStore.upsertState(moved(310), { debounce: true });
    workflowStore.upsertState(moved(320), { debounce: true });
    await vi.advanceTimersByTimeAsync(300);
    expect(api.workflow.saveState).toHaveBeenCalledTimes(1);
    expect(box('wfstate_active').x).toBe(310);
    expect(workflowStore.states.map((entry) => entry.id)[1]).toBe('wfstate_active');
    expect(workflowStore.error).toBe('state cannot be saved');
  });

  it('takes a new box off the map again when its save fails', async () => {
    api.workflow.saveState.mockRejectedValue(payload('no'));
    workflowStore.upsertState(state('wfstate_new', 'new', ['map_visible']), { debounce: true });
    expect(workflowStore.mapStates.map((entry) => entry.id)).toContain('wfstate_new');
    await vi.advanceTimersByTimeAsync(300);
    expect(box('wfstate_new')).toBeNull();
  });

  it('saves at once without debounce, drops the queued save of that box, and passes a failure on', async () => {
    api.workflow.saveState.mockImplementation(echo);
    workflowStore.upsertState(moved(310), { debounce: true });
    const saved = await workflowStore.upsertState({ ...box('wfstate_active'), name: 'Doing' });
    expect(saved.name).toBe('Doing');
    await vi.advanceTimersByTimeAsync(300);
    expect(api.workflow.saveState).toHaveBeenCalledTimes(1);
    expect(workflowStore.hasPendingStateSaves()).toBe(false);

    api.workflow.saveState.mockRejectedValueOnce(payload('refused'));
    await expect(workflowStore.upsertState({ ...box('wfstate_active'), name: 'Later' })).rejects.toBe(payload('refused'));
    expect(box('wfstate_active').name).toBe('Doing');
  });

  it('flushes every queued box at once for the close request, and passes a failure on after all rollbacks', async () => {
    const inbox = deferred();
    api.workflow.saveState.mockImplementation((saved) =>
      saved.id === 'wfstate_inbox' ? inbox.promise : Promise.reject(payload('disk full')),
    );
    workflowStore.upsertState({ ...box('wfstate_inbox'), y: 50 }, { debounce: true });
    workflowStore.upsertState(moved(400), { debounce: true });
    const flushed = workflowStore.flushStateSaves();
    expect(api.workflow.saveState).toHaveBeenCalledTimes(2);
    expect(workflowStore.hasPendingStateSaves()).toBe(false);
    inbox.resolve({ ...box('wfstate_inbox'), y: 50 });
    await expect(flushed).rejects.toBe(payload('disk full'));
    expect(box('wfstate_active').x).toBe(300);
    expect(box('wfstate_inbox').y).toBe(50);
    expect(workflowStore.error).toBe('disk full');
    await vi.advanceTimersByTimeAsync(300);
    expect(api.workflow.saveState).toHaveBeenCalledTimes(2);
  });

  it('flushes an empty queue without a call', async () => {
    await workflowStore.flushStateSaves();
    expect(api.workflow.saveState).not.toHaveBeenCalled();
  });
});

describe('transitions and removals', () => {
  it('keeps one transition per pair of states, whatever id the application kept', async () => {
    api.workflow.saveTransition.mockImplementation(async (sent) => ({ ...sent, id: 'wftrans_kept' }));
    const sent = transition('wfstate_inbox', 'wfstate_active', { id: 'wftrans_fresh', workflow_id: '' });
    await workflowStore.upsertTransition({ ...sent, requires_reason: true });
    expect(api.workflow.saveTransition).toHaveBeenCalledWith(expect.objectContaining({ workflow_id: 'default' }));
    expect(workflowStore.transitions).toHaveLength(3);
    expect(workflowStore.transitionMeta('inbox', 'active')).toMatchObject({ id: 'wftrans_kept', requires_reason: true });
  });

  it('drops a removed state with every transition from or to it, and changes nothing on failure', async () => {
    api.workflow.deleteState.mockRejectedValueOnce(payload('protected state cannot be removed'));
    await expect(workflowStore.removeState('wfstate_active')).rejects.toBe(payload('protected state cannot be removed'));
    expect(workflowStore.transitions).toHaveLength(3);
    expect(workflowStore.error).toBe('');
    api.workflow.deleteState.mockResolvedValueOnce(null);
    await workflowStore.removeState('wfstate_active');
    expect(box('wfstate_active')).toBeNull();
    expect(workflowStore.transitions).toEqual([]);
  });
});
