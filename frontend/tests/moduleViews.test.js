import { expect, it, vi } from 'vitest';
import { createModuleViews } from '../src/views/shell/moduleViews.svelte.js';

const TodoView = () => {};

it('fetches a module view once, however often its module is shown, and has none for the map', async () => {
  const todos = vi.fn(async () => ({ default: TodoView }));
  const views = createModuleViews({ todos });
  expect(views.view('todos')).toBeNull();
  await Promise.all([views.load('todos'), views.load('todos')]);
  await views.load('todos');
  expect(views.view('todos')).toBe(TodoView);
  expect(todos).toHaveBeenCalledTimes(1);
  expect(views.load('ideas')).toBeUndefined();
  expect(views.view('ideas')).toBeNull();
});

it('tries again on the next showing after a failed fetch', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  const todos = vi.fn().mockRejectedValueOnce(new Error('fetch failed')).mockResolvedValueOnce({ default: TodoView });
  const views = createModuleViews({ todos });
  await views.load('todos');
  expect(views.view('todos')).toBeNull();
  expect(error).toHaveBeenCalledWith('[AppShell.loadModuleView]', expect.any(Error));
  await views.load('todos');
  expect(views.view('todos')).toBe(TodoView);
  error.mockRestore();
});
