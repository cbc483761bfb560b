// Open todos in the user's order and completed ones newest completion first.
// A reorder shows at once and is undone on failure unless a newer change took over.
import { api } from '../bridge/api.js';
import { localeStore } from './locale.svelte.js';
import { reportInto, runChange } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { asList, findById, replaceOrAppend, withoutId } from './listEdits.js';
import { sortManually } from './manualOrder.js';

function completionTime(todo) {
  return Number(todo.completed_at ?? todo.updated_at ?? 0) || 0;
}

function byCompletionNewestFirst(a, b) {
  return completionTime(b) - completionTime(a) || String(a.id).localeCompare(String(b.id));
}

class TodoStore {
  todos = $state.raw([]);
  archivedTodos = $state.raw([]);
  loading = $state(false);
  error = $state('');

  #loads = new RequestCounter();
  // Advanced by every reorder and status change: a reorder whose answer comes after a
  // newer change neither renumbers nor rolls back the list that change produced.
  #changes = new RequestCounter();

  async load() {
    this.error = '';
    const readBoth = () => Promise.all([api.todos.list(['open'], null), api.todos.list(['completed'], null)]);
    return readLatest(this.#loads, readBoth, {
      store: this,
      apply: ([open, completed]) => {
        this.todos = sortManually(asList(open));
        this.archivedTodos = asList(completed).sort(byCompletionNewestFirst);
      },
      fail: reportInto(this, '[todoStore.load]'),
    });
  }

  async add(record) {
    return runChange(this, '[todoStore.add]', async () => {
      const id = await api.todos.add({ ...record, status: record?.status || 'open' });
      this.#place(await api.todos.get(id));
      return id;
    });
  }

  async editTitle(id, title) {
    const trimmed = String(title ?? '').trim();
    if (!trimmed) return undefined;
    return runChange(this, '[todoStore.editTitle]', async () => {
      // todo_edit clears the idea link unless it is sent again.
      const known = findById(this.todos, id) ?? findById(this.archivedTodos, id);
      const record = { id, title: trimmed };
      if (known?.linked_idea_id) record.idea = known.linked_idea_id;
      const todo = await api.todos.edit(record);
      this.#place(todo);
      return todo;
    });
  }

  async updateStatus(id, status, reason) {
    this.#changes.next();
    return runChange(this, '[todoStore.updateStatus]', async () => {
      await api.todos.status(id, status, reason || localeStore.t('todo.defaultStatusReason'));
      const todo = await api.todos.get(id);
      this.todos = withoutId(this.todos, id);
      this.archivedTodos = withoutId(this.archivedTodos, id);
      this.#place(todo);
      return todo;
    });
  }

  async reorder(ids) {
    const request = this.#changes.next();
    this.error = '';
    const before = this.todos;
    const byId = new Map(this.todos.map((todo) => [todo.id, todo]));
    this.todos = ids.map((id) => byId.get(id)).filter(Boolean);
    try {
      await api.todos.reorder(ids);
    } catch (reason) {
      if (this.#changes.isCurrent(request)) this.todos = before;
      reportInto(this, '[todoStore.reorder]')(reason);
      throw reason;
    }
    if (!this.#changes.isCurrent(request)) return false;
    this.todos = this.todos.map((todo, position) => ({ ...todo, sort_order: position }));
    return true;
  }

  async delete(id) {
    return runChange(this, '[todoStore.delete]', async () => {
      await api.todos.delete(id, localeStore.t('todo.defaultDeleteReason'));
      this.todos = withoutId(this.todos, id);
      this.archivedTodos = withoutId(this.archivedTodos, id);
    });
  }

  // One at a time, in list order; the first failure stops the run.
  async clearArchive() {
    for (const todo of [...this.archivedTodos]) {
      await this.delete(todo.id);
    }
  }

  cancel() {
    this.#loads.next();
    // The dropped load would never clear it.
    this.loading = false;
    this.error = '';
  }

  // A completed todo belongs to the archive, any other to the open list.
  #place(todo) {
    if (todo.status === 'completed') {
      this.archivedTodos = replaceOrAppend(this.archivedTodos, todo).sort(byCompletionNewestFirst);
      this.todos = withoutId(this.todos, todo.id);
    } else {
      this.todos = sortManually(replaceOrAppend(this.todos, todo));
      this.archivedTodos = withoutId(this.archivedTodos, todo.id);
    }
  }
}

export const todoStore = new TodoStore();
