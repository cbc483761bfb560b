// @vitest-environment jsdom (the shell's bridge is looked up on window)
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { callCommand, camelizeTopLevelKeys, isDesktopRuntime } from '../src/lib/bridge/callCommand.js';
import { api } from '../src/lib/bridge/api.js';

function installBridge(invoke) {
  window.__LUMENO_SHELL__ = { invoke: vi.fn(invoke) };
  return window.__LUMENO_SHELL__.invoke;
}

describe('camelizeTopLevelKeys', () => {
  it.each([
    ['snake keys, nested left alone', { workflow_state_id: 's', transition: { from_state_id: 'a' } }, { workflowStateId: 's', transition: { from_state_id: 'a' } }],
    ['several underscores', { manifest_url: 'u', due_at: 1, a_b_c: 2 }, { manifestUrl: 'u', dueAt: 1, aBC: 2 }],
    ['doubled underscore: only the second goes', { a__b: 1 }, { a_B: 1 }],
    ['underscore before a digit or capital stays', { x_1: 1, y_Z: 2, trailing_: 3 }, { x_1: 1, y_Z: 2, trailing_: 3 }],
    ['values are untouched', { ids: ['idea_a'], note: 'keep_me' }, { ids: ['idea_a'], note: 'keep_me' }],
  ])('%s', (_label, input, expected) => {
    expect(camelizeTopLevelKeys(input)).toEqual(expected);
  });
});

describe('callCommand', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    delete window.__LUMENO_SHELL__;
  });

  it('looks for the bridge at every call and sends camelised arguments through it', async () => {
    expect(isDesktopRuntime()).toBe(false);
    const invoke = installBridge(async () => ['ok']);
    expect(isDesktopRuntime()).toBe(true);
    await expect(callCommand('idea_list', { workflow_state_id: 'wfstate_inbox' })).resolves.toEqual(['ok']);
    expect(invoke).toHaveBeenCalledWith('idea_list', { workflowStateId: 'wfstate_inbox' });
    expect(vi.getTimerCount()).toBe(0);
  });

  it('passes the exact rejection value on', async () => {
    const failure = '{"error":"idea not found: idea_x","error_code":"not_found"}';
    installBridge(() => Promise.reject(failure));
    await expect(callCommand('idea_get', { id: 'idea_x' })).rejects.toBe(failure);
  });

  it('times out first and ignores the late answer', async () => {
    let answer;
    installBridge(() => new Promise((resolve) => (answer = resolve)));
    const call = callCommand('idea_list', {});
    const settled = vi.fn();
    call.then(settled, settled);
    await vi.advanceTimersByTimeAsync(14999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(call).rejects.toThrow('Command timed out: idea_list');
    answer(['late']);
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toHaveBeenCalledTimes(1);
    await expect(call).rejects.toThrow('Command timed out: idea_list');
  });

  it.each([
    ['export_obsidian', () => api.export.obsidian('idea_a'), 60000],
    ['update_check', () => api.update.check(), 20000],
    ['waitlist_record_interest', () => api.waitlist.recordInterest('a@b.c'), 10000],
    ['update_open_download', () => api.update.openDownload('https://x'), 5000],
    ['welcome_seeded_get', () => api.welcome.seeded(), 5000],
    ['welcome_seeded_mark', () => api.welcome.markSeeded(), 5000],
    ['workflow_get', () => api.workflow.get(), 15000],
  ])('%s waits %i ms', async (command, run, timeoutMs) => {
    installBridge(() => new Promise(() => {}));
    const call = run();
    const settled = vi.fn();
    call.catch(settled);
    await vi.advanceTimersByTimeAsync(timeoutMs - 1);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(call).rejects.toThrow(`Command timed out: ${command}`);
  });
});

describe('api argument objects', () => {
  afterEach(() => delete window.__LUMENO_SHELL__);

  it.each([
    ['a list without a folder sends no folder key', () => api.ideas.list('wfstate_inbox,wfstate_active'), 'idea_list', { workflowStateId: 'wfstate_inbox,wfstate_active' }],
    ['the sink list', () => api.ideas.list('wfstate_archived', undefined, 'archived_desc'), 'idea_list', { workflowStateId: 'wfstate_archived', sort: 'archived_desc' }],
    ['a new folder at the top', () => api.folders.create('Notes'), 'idea_folder_create', { name: 'Notes', parentId: null }],
    ['folder delete mode', () => api.folders.delete('idea_folder_a'), 'idea_folder_delete', { id: 'idea_folder_a', mode: 'delete_subtree' }],
    ['votes by idea', () => api.review.addVote('idea_a', 'persp_x', 2, null), 'vote_add', { idea: 'idea_a', perspective: 'persp_x', score: 2, reason: null }],
    ['a backup export without output', () => api.backup.export(), 'backup_export', { output: null }],
    ['a state save keeps the record as it is', () => api.workflow.saveState({ workflow_id: 'default' }), 'workflow_state_save', { workflowState: { workflow_id: 'default' } }],
    ['a todo record is passed in whole', () => api.todos.add({ title: 'T', due_at: 5 }), 'todo_add', { title: 'T', dueAt: 5 }],
    ['restore lets the core choose', () => api.ideas.restore('idea_a'), 'idea_restore', { id: 'idea_a' }],
  ])('%s', async (_label, run, command, args) => {
    const invoke = installBridge(async () => null);
    await run();
    expect(invoke).toHaveBeenCalledWith(command, args);
  });

  it('sends the update server addresses', async () => {
    const invoke = installBridge(async () => null);
    await api.update.check();
    await api.waitlist.recordInterest('me@example.com');
    const [[, check], [, waitlist]] = invoke.mock.calls;
    expect(new URL(check.manifestUrl)).toMatchObject({ protocol: 'https:', pathname: '/latest.json' });
    expect(new URL(waitlist.endpoint)).toMatchObject({ protocol: 'https:', pathname: '/api/waitlist' });
    expect(waitlist.email).toBe('me@example.com');
  });

  it('wraps exactly the 54 commands the page uses', async () => {
    const invoke = installBridge(async () => null);
    for (const namespace of Object.values(api)) {
      for (const method of Object.values(namespace)) await method();
    }
    const commands = new Set(invoke.mock.calls.map(([command]) => command));
    expect(commands.size).toBe(54);
    for (const absent of ['backup_auto', 'backup_restore', 'decision_add', 'decision_list']) {
      expect(commands.has(absent)).toBe(false);
    }
  });
});
