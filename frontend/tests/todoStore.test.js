import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, payload } from './support/bridgeMocks.js';
import { INTERNAL_ERROR } from './support/errorPayloads.js';
import { freshStores } from './support/freshStores.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));
vi.mock('../src/lib/stores/locale.svelte.js', async () => ({ localeStore: { t: (await import('./support/bridgeMocks.js')).fakeT } }));

let api;
let todoStore;

const todo = (id, fields = {}) => ({
  id,
  title: `Todo ${id}`,
  status: 'open',
  due_at: null,
  linked_idea_id: null,
  sort_order: 0,
  updated_at: 1,
  ...fields,
});
const ids = (list) => list.map((entry) => entry.id);

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, todoStore } = await freshStores());
  api.todos.list.mockImplementation(async ([status]) =>
    status === 'open'
      ? [todo('todo_b', { sort_order: 1 }), todo('todo_a', { sort_order: 0 }), todo('todo_c', { sort_order: 2, linked_idea_id: 'idea_1' })]
      : [todo('todo_x', { status: 'completed', updated_at: 10 }), todo('todo_y', { status: 'completed', updated_at: 20 })],
  );
  await todoStore.load();
});

afterEach(() => vi.restoreAllMocks());

describe('lists', () => {
  it('loads open todos by hand and completed ones newest first', () => {
    expect(api.todos.list).toHaveBeenCalledWith(['open'], null);
    expect(api.todos.list).toHaveBeenCalledWith(['completed'], null);
    expect(ids(todoStore.todos)).toEqual(['todo_a', 'todo_b', 'todo_c']);
    expect(ids(todoStore.archivedTodos)).toEqual(['todo_y', 'todo_x']);
  });

  it('puts a todo completed last at the head of the archive', async () => {
    api.todos.status.mockResolvedValue(null);
    api.todos.get.mockResolvedValue(todo('todo_b', { status: 'completed', completed_at: 30, updated_at: 30 }));
    await todoStore.updateStatus('todo_b', 'completed');
    expect(api.todos.status).toHaveBeenCalledWith('todo_b', 'completed', 'Status changed from desktop UI');
    expect(ids(todoStore.todos)).toEqual(['todo_a', 'todo_c']);
    expect(ids(todoStore.archivedTodos)).toEqual(['todo_b', 'todo_y', 'todo_x']);
  });

  it('adds an open todo by default', async () => {
    api.todos.add.mockResolvedValue('todo_d');
    api.todos.get.mockResolvedValue(todo('todo_d', { sort_order: 3 }));
    expect(await todoStore.add({ title: 'New' })).toBe('todo_d');
    expect(api.todos.add).toHaveBeenCalledWith({ title: 'New', status: 'open' });
    expect(ids(todoStore.todos)).toEqual(['todo_a', 'todo_b', 'todo_c', 'todo_d']);
  });
});

describe('titles', () => {
  it.each([
    ['a blank title sends nothing', 'todo_a', '   ', null],
    ['a title is sent trimmed', 'todo_a', '  Call  ', { id: 'todo_a', title: 'Call' }],
    ['the idea link is sent again so the edit keeps it', 'todo_c', 'Call', { id: 'todo_c', title: 'Call', idea: 'idea_1' }],
  ])('editTitle: %s', async (_label, id, title, sent) => {
    api.todos.edit.mockImplementation(async (record) => todo(record.id, { title: record.title }));
    await todoStore.editTitle(id, title);
    if (sent) expect(api.todos.edit).toHaveBeenCalledWith(sent);
    else expect(api.todos.edit).not.toHaveBeenCalled();
  });
});

describe('reorder', () => {
  it('shows the order at once and numbers the todos when it is stored', async () => {
    api.todos.reorder.mockResolvedValue(null);
    expect(await todoStore.reorder(['todo_c', 'todo_a', 'todo_b'])).toBe(true);
    expect(todoStore.todos.map((entry) => [entry.id, entry.sort_order])).toEqual([
      ['todo_c', 0],
      ['todo_a', 1],
      ['todo_b', 2],
    ]);
  });

  it('puts the list back when the application refuses the order', async () => {
    api.todos.reorder.mockRejectedValue(payload('todo reorder only accepts open todos'));
    await expect(todoStore.reorder(['todo_c', 'todo_a', 'todo_b'])).rejects.toBe(payload('todo reorder only accepts open todos'));
    expect(ids(todoStore.todos)).toEqual(['todo_a', 'todo_b', 'todo_c']);
    expect(todoStore.error).toBe('todo reorder only accepts open todos');
    expect(console.error).toHaveBeenCalledWith('[todoStore.reorder]', 'validation', payload('todo reorder only accepts open todos'));
  });

  it('leaves the list of a newer change alone when an older reorder answers', async () => {
    const older = deferred();
    api.todos.reorder.mockReturnValueOnce(older.promise).mockResolvedValueOnce(null);
    const first = todoStore.reorder(['todo_c', 'todo_a', 'todo_b']);
    expect(await todoStore.reorder(['todo_b', 'todo_c', 'todo_a'])).toBe(true);
    older.reject(payload('refused'));
    await expect(first).rejects.toBe(payload('refused'));
    expect(ids(todoStore.todos)).toEqual(['todo_b', 'todo_c', 'todo_a']);

    const slow = deferred();
    api.todos.reorder.mockReturnValueOnce(slow.promise);
    api.todos.status.mockResolvedValue(null);
    api.todos.get.mockResolvedValue(todo('todo_a', { status: 'completed', completed_at: 40 }));
    const overtaken = todoStore.reorder(['todo_a', 'todo_b', 'todo_c']);
    await todoStore.updateStatus('todo_a', 'completed', 'done');
    slow.resolve(null);
    expect(await overtaken).toBe(false);
    expect(todoStore.todos.map((entry) => [entry.id, entry.sort_order])).toEqual([
      ['todo_b', 0],
      ['todo_c', 1],
    ]);
  });
});

describe('deleting', () => {
  it('clears the archive one by one and stops at the first failure', async () => {
    api.todos.delete.mockResolvedValueOnce(null).mockRejectedValueOnce(INTERNAL_ERROR);
    await expect(todoStore.clearArchive()).rejects.toBe(INTERNAL_ERROR);
    expect(api.todos.delete).toHaveBeenCalledTimes(2);
    expect(api.todos.delete).toHaveBeenNthCalledWith(1, 'todo_y', 'Deleted from desktop UI');
    expect(ids(todoStore.archivedTodos)).toEqual(['todo_x']);
  });
});
