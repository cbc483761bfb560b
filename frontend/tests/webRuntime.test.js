// @vitest-environment jsdom (the runtime is chosen by what window holds)
import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { callCommand } from '../src/lib/bridge/callCommand.js';
import { webRuntimeRoute } from '../src/lib/bridge/webRuntime.js';

function reply(status, body) {
  return { ok: status >= 200 && status < 300, status, text: async () => body };
}

let fetchMock;

beforeEach(() => {
  delete window.__LUMENO_SHELL__;
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
  localStorage.clear();
});
afterEach(() => vi.unstubAllGlobals());

const requestOf = (n = 0) => {
  const [url, init] = fetchMock.mock.calls[n];
  return { url: new URL(url), init };
};

describe('web runtime', () => {
  it('a page server that answers every path with the page gives api_unavailable', async () => {
    fetchMock.mockResolvedValue(reply(200, '<!doctype html><html></html>'));
    await expect(callCommand('idea_list', {})).rejects.toEqual({
      error_code: 'api_unavailable',
      error: 'Desktop API unavailable. Use dev-gui.bat or dev-gui.sh to run Lumeno.',
    });
  });

  it('a command without a route fails before any request', async () => {
    await expect(callCommand('export_obsidian', { idea: 'idea_a' })).rejects.toEqual({
      error_code: 'unsupported_runtime_command',
      error: 'Command is not available in Web runtime yet: export_obsidian',
    });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('builds the address from the base, encodes path segments and drops empty query values', async () => {
    localStorage.setItem('lumeno_api_base', 'https://api.example/v2/');
    fetchMock.mockResolvedValue(reply(200, '{"data":{"items":[1]}}'));
    await expect(callCommand('vote_list', { idea: 'idea a/b' })).resolves.toEqual([1]);
    expect(requestOf().url.href).toBe('https://api.example/v2/ideas/idea%20a%2Fb/votes');

    await callCommand('idea_list', { workflow_state_id: 'wfstate_inbox', folder_id: 'idea_folder_x', sort: '' });
    expect(requestOf(1).url.search).toBe('?workflow_state_id=wfstate_inbox');
  });

  it('sends the bearer token only when one is set, and a JSON body for writes', async () => {
    fetchMock.mockResolvedValue(reply(200, '{"id":"idea_new"}'));
    await expect(callCommand('idea_add', { title: 'T', body: 'B', folder_id: 'f', workflow_state_id: null })).resolves.toBe('idea_new');
    expect(requestOf().init.headers).toEqual({ 'content-type': 'application/json' });
    expect(JSON.parse(requestOf().init.body)).toEqual({ title: 'T', body: 'B', source: 'web', workflow_state_id: null });

    localStorage.setItem('lumeno_api_token', 'secret');
    await callCommand('trash_list', {});
    expect(requestOf(1).init.headers).toEqual({ authorization: 'Bearer secret' });
    expect(localStorage.getItem('lumeno_api_token')).toBe('secret');
  });

  it.each([
    ['401 without a body', reply(401, ''), { error_code: 'unauthorized', error: 'invalid or missing API token' }],
    ['404 without a body', reply(404, ''), { error_code: 'not_found', error: 'HTTP API endpoint not found' }],
    ['500 without a body', reply(500, ''), { error_code: 'network_error', error: 'HTTP API request failed' }],
    ['the server error object', reply(422, '{"error":"title exceeds","error_code":"validation_error"}'), { error: 'title exceeds', error_code: 'validation_error' }],
    ['status "error" with 200', reply(200, '{"status":"error","error":"no"}'), { status: 'error', error: 'no' }],
    ['plain text failure', reply(502, 'Bad gateway'), { status: 'error', error: 'Bad gateway' }],
  ])('failure: %s', async (_label, response, expected) => {
    fetchMock.mockResolvedValue(response);
    await expect(callCommand('idea_get', { id: 'idea_a' })).rejects.toEqual(expected);
  });

  it('an edit answers with the follow-up read of the record', async () => {
    fetchMock.mockResolvedValueOnce(reply(200, '')).mockResolvedValueOnce(reply(200, '{"data":{"id":"idea_a","title":"New"}}'));
    await expect(callCommand('idea_edit', { id: 'idea_a', title: 'New', body: '' })).resolves.toEqual({ id: 'idea_a', title: 'New' });
    expect(requestOf(0).init.method).toBe('PATCH');
    expect(requestOf(1).init.method).toBe('GET');
    expect(requestOf(1).url.pathname).toBe('/api/v1/ideas/idea_a');
  });

  it.each([
    ['idea_bulk_status', {}, 0],
    ['idea_empty_trash', { deleted: 3 }, 3],
    ['idea_folder_idea_counts', null, { direct: {}, uncategorized: 0 }],
    ['idea_restore', { workflow_state_id: 'wfstate_active' }, 'wfstate_active'],
    ['calendar_list', { other: 1 }, []],
  ])('answer mapping of %s', async (command, value, expected) => {
    fetchMock.mockResolvedValue(reply(200, value === null ? '' : JSON.stringify(value)));
    await expect(callCommand(command, { id: 'x' })).resolves.toEqual(expected);
  });

  it('routes exactly the commands the HTTP interface has', () => {
    const routed = [
      'idea_list', 'idea_get', 'idea_add', 'idea_edit', 'idea_status', 'idea_bulk_status', 'idea_delete',
      'idea_hard_delete', 'idea_empty_trash', 'idea_restore', 'idea_reorder', 'idea_search', 'trash_list',
      'idea_folder_list', 'idea_folder_idea_counts', 'idea_folder_create', 'idea_folder_rename',
      'idea_folder_delete', 'idea_folder_move', 'idea_folder_reorder', 'idea_set_folder', 'workflow_get',
      'workflow_state_save', 'workflow_state_delete', 'workflow_transition_save', 'workflow_transition_delete',
      'todo_list', 'todo_get', 'todo_add', 'todo_edit', 'todo_status', 'todo_delete', 'todo_reorder',
      'decision_add', 'decision_list', 'calendar_list', 'calendar_get', 'calendar_add', 'calendar_edit',
      'calendar_delete', 'perspective_list', 'perspective_add', 'perspective_remove', 'vote_list', 'vote_add',
    ];
    expect(routed).toHaveLength(45);
    for (const command of routed) expect(webRuntimeRoute(command, {}), command).not.toBeNull();
    for (const command of ['vote_delete', 'agent_proposal_list', 'backup_export', 'update_check', 'welcome_seeded_get']) {
      expect(webRuntimeRoute(command, {}), command).toBeNull();
    }
    expect(webRuntimeRoute('todo_list', { statuses: ['open', 'completed'], idea: null }).query).toEqual({ statuses: 'open,completed', idea: null });
  });
});
