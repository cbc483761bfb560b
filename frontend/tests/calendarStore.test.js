import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from './support/bridgeMocks.js';
import { INTERNAL_ERROR } from './support/errorPayloads.js';
import { freshStores } from './support/freshStores.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let api;
let calendarStore;

const summary = (id, fields = {}) => ({ id, title: `Event ${id}`, start_at: 100, emoji: '🎯', repeat_rule: null, updated_at: 1, ...fields });
const full = (id, fields = {}) => ({ ...summary(id), all_day: true, description: null, end_at: null, linked_idea_id: null, linked_todo_id: null, created_at: 1, deleted_at: null, ...fields });
const ids = (list) => list.map((entry) => entry.id);

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, calendarStore } = await freshStores());
});

afterEach(() => vi.restoreAllMocks());

describe('cache', () => {
  it('lists once per page life; later loads answer from the cache, which follows the store\'s own changes', async () => {
    api.calendar.list.mockResolvedValue([summary('event_1')]);
    await calendarStore.load();
    api.calendar.add.mockResolvedValue('event_2');
    api.calendar.get.mockResolvedValue(full('event_2'));
    await calendarStore.add({ title: 'Event event_2', start_at: 100, all_day: true });
    calendarStore.removeLocal('event_1');
    calendarStore.events = [];
    expect(await calendarStore.load()).toBe(true);
    expect(api.calendar.list).toHaveBeenCalledTimes(1);
    expect(ids(calendarStore.events)).toEqual(['event_2']);
  });

  it('does not start a cache with an event added before the first load', async () => {
    api.calendar.add.mockResolvedValue('event_2');
    api.calendar.get.mockResolvedValue(full('event_2'));
    await calendarStore.add({ title: 'x' });
    api.calendar.list.mockResolvedValue([summary('event_1'), summary('event_2')]);
    await calendarStore.load();
    expect(ids(calendarStore.events)).toEqual(['event_1', 'event_2']);
  });

  it('shows the default marker for a saved event whose answer has none', async () => {
    api.calendar.list.mockResolvedValue([summary('event_1')]);
    await calendarStore.load();
    api.calendar.edit.mockResolvedValue(full('event_1', { title: 'Renamed', emoji: null, updated_at: 9 }));
    await calendarStore.save('event_1', { title: 'Renamed', start_at: 100 });
    expect(api.calendar.edit).toHaveBeenCalledWith({ id: 'event_1', title: 'Renamed', start_at: 100 });
    expect(calendarStore.events[0]).toEqual(summary('event_1', { title: 'Renamed', emoji: '⭐', updated_at: 9 }));
    expect(calendarStore.selected.emoji).toBeNull();
  });
});

describe('reads', () => {
  it('keeps the list when an event is opened while it loads', async () => {
    const list = deferred();
    api.calendar.list.mockReturnValueOnce(list.promise);
    api.calendar.get.mockResolvedValue(full('event_1'));
    const loading = calendarStore.load();
    expect(await calendarStore.select('event_1')).toBe(true);
    list.resolve([summary('event_1')]);
    expect(await loading).toBe(true);
    expect(ids(calendarStore.events)).toEqual(['event_1']);
    expect(calendarStore.loading).toBe(false);
  });

  it('drops an older selection that answers late', async () => {
    const older = deferred();
    api.calendar.get.mockReturnValueOnce(older.promise).mockResolvedValueOnce(full('event_2'));
    const first = calendarStore.select('event_1');
    await calendarStore.select('event_2');
    older.resolve(full('event_1'));
    expect(await first).toBe(false);
    expect(calendarStore.selectedId).toBe('event_2');
  });

  it('reports a failed load with its tag', async () => {
    api.calendar.list.mockRejectedValue(INTERNAL_ERROR);
    expect(await calendarStore.load()).toBe(false);
    expect(calendarStore.error).toBe('internal server error');
    expect(console.error).toHaveBeenCalledWith('[calendarStore.load]', 'unknown', INTERNAL_ERROR);
  });
});
