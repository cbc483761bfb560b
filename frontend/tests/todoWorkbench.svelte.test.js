import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';

// The todo commands answer when the test says so.
const pending = [];
vi.mock('../src/lib/bridge/api.js', () => ({
  api: {
    todos: {
      list: vi.fn((statuses) => new Promise((resolve) => pending.push({ statuses, resolve }))),
    },
  },
}));

const { api } = await import('../src/lib/bridge/api.js');
const { default: TodoWorkbench } = await import('../src/views/planner/TodoWorkbench.svelte');

const OPEN = [{ id: 'todo_1', title: 'Open one', status: 'open', sort_order: 0 }];
const DONE = [{ id: 'todo_2', title: 'Done one', status: 'completed', completed_at: 5 }];

function answerAll() {
  for (const { statuses, resolve } of pending.splice(0)) resolve(statuses[0] === 'open' ? OPEN : DONE);
}

const titles = () => [...document.querySelectorAll('.todo-title')].map((el) => el.textContent);

describe('TodoWorkbench', () => {
  let view;
  afterEach(() => {
    unmount(view);
    pending.length = 0;
  });

  it('switching tabs while the first load runs still shows the lists', async () => {
    view = mount(TodoWorkbench, { target: document.body });
    flushSync();
    expect(api.todos.list).toHaveBeenCalledTimes(2);

    document.querySelectorAll('.v-filter-tab')[1].click();
    flushSync();
    answerAll();
    await vi.waitFor(() => {
      flushSync();
      expect(titles()).toEqual(['Done one']);
    });
    document.querySelectorAll('.v-filter-tab')[0].click();
    flushSync();
    expect(titles()).toEqual(['Open one']);
  });
});
