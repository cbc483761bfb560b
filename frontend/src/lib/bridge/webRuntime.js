// Outside the desktop shell the page's commands travel as HTTP requests under an API base
// ("/api/v1" unless `lumeno_api_base` says otherwise). The application itself serves no such
// interface; this only fixes the page's side of it.

const API_BASE_KEY = 'lumeno_api_base';
const API_TOKEN_KEY = 'lumeno_api_token';
const DEFAULT_API_BASE = '/api/v1';

const answerMember = (name, otherwise) => (value) => value?.[name] ?? otherwise;
const items = (value) => (Array.isArray(value?.items) ? value.items : []);
const pick = (args, ...keys) => Object.fromEntries(keys.map((key) => [key, args[key]]));
const seg = (value) => encodeURIComponent(value ?? '');

// command -> (args) => {method, path, query?, body?, map?, followUp?}
const ROUTES = {
  idea_list: (a) => ({ method: 'GET', path: '/ideas', query: pick(a, 'workflow_state_id', 'sort'), map: items }),
  idea_get: (a) => ({ method: 'GET', path: `/ideas/${seg(a.id)}` }),
  idea_add: (a) => ({
    method: 'POST',
    path: '/ideas',
    body: { title: a.title, body: a.body, source: 'web', workflow_state_id: a.workflow_state_id },
    map: answerMember('id'),
  }),
  idea_edit: (a) => ({
    method: 'PATCH',
    path: `/ideas/${seg(a.id)}`,
    body: pick(a, 'title', 'body'),
    followUp: { command: 'idea_get', args: { id: a.id } },
  }),
  idea_status: (a) => ({ method: 'PATCH', path: `/ideas/${seg(a.id)}`, body: pick(a, 'workflow_state_id', 'reason') }),
  idea_bulk_status: (a) => ({
    method: 'POST',
    path: '/ideas/bulk-status',
    body: pick(a, 'ids', 'workflow_state_id', 'reason'),
    map: answerMember('moved', 0),
  }),
  idea_delete: (a) => ({ method: 'DELETE', path: `/ideas/${seg(a.id)}`, query: pick(a, 'reason') }),
  idea_hard_delete: (a) => ({ method: 'DELETE', path: `/ideas/${seg(a.id)}/hard` }),
  idea_empty_trash: () => ({ method: 'DELETE', path: '/ideas/trash', map: answerMember('deleted', 0) }),
  idea_restore: (a) => ({
    method: 'POST',
    path: `/ideas/${seg(a.id)}/restore`,
    body: pick(a, 'workflow_state_id'),
    map: answerMember('workflow_state_id'),
  }),
  idea_reorder: (a) => ({ method: 'POST', path: '/ideas/reorder', body: pick(a, 'ids') }),
  idea_search: (a) => ({
    method: 'GET',
    path: '/ideas/search',
    query: pick(a, 'query', 'workflow_state_id', 'limit'),
    map: items,
  }),
  trash_list: () => ({ method: 'GET', path: '/trash', map: items }),
  idea_folder_list: () => ({ method: 'GET', path: '/idea-folders', map: items }),
  idea_folder_idea_counts: () => ({
    method: 'GET',
    path: '/idea-folders/counts',
    map: (value) => value ?? { direct: {}, uncategorized: 0 },
  }),
  idea_folder_create: (a) => ({
    method: 'POST',
    path: '/idea-folders',
    body: pick(a, 'name', 'parent_id'),
    map: answerMember('id'),
  }),
  idea_folder_rename: (a) => ({ method: 'PATCH', path: `/idea-folders/${seg(a.id)}`, body: pick(a, 'name') }),
  idea_folder_delete: (a) => ({ method: 'DELETE', path: `/idea-folders/${seg(a.id)}`, query: pick(a, 'mode') }),
  idea_folder_move: (a) => ({ method: 'POST', path: `/idea-folders/${seg(a.id)}/move`, body: pick(a, 'parent_id') }),
  idea_folder_reorder: (a) => ({ method: 'POST', path: '/idea-folders/reorder', body: pick(a, 'ids') }),
  idea_set_folder: (a) => ({ method: 'PATCH', path: `/ideas/${seg(a.idea_id)}`, body: pick(a, 'folder_id') }),
  workflow_get: () => ({ method: 'GET', path: '/workflow' }),
  workflow_state_save: (a) => ({ method: 'POST', path: '/workflow/states', body: a.workflowState }),
  workflow_state_delete: (a) => ({ method: 'DELETE', path: `/workflow/states/${seg(a.stateId)}` }),
  workflow_transition_save: (a) => ({ method: 'POST', path: '/workflow/transitions', body: a.transition }),
  workflow_transition_delete: (a) => ({ method: 'DELETE', path: `/workflow/transitions/${seg(a.transitionId)}` }),
  todo_list: (a) => ({
    method: 'GET',
    path: '/todos',
    query: { statuses: Array.isArray(a.statuses) ? a.statuses.join(',') : a.statuses, idea: a.idea },
    map: items,
  }),
  todo_get: (a) => ({ method: 'GET', path: `/todos/${seg(a.id)}` }),
  todo_add: (a) => ({ method: 'POST', path: '/todos', body: a, map: answerMember('id') }),
  todo_edit: (a) => ({
    method: 'PATCH',
    path: `/todos/${seg(a.id)}`,
    body: a,
    followUp: { command: 'todo_get', args: { id: a.id } },
  }),
  todo_status: (a) => ({ method: 'PATCH', path: `/todos/${seg(a.id)}`, body: pick(a, 'status', 'reason') }),
  todo_delete: (a) => ({ method: 'DELETE', path: `/todos/${seg(a.id)}`, query: pick(a, 'reason') }),
  todo_reorder: (a) => ({ method: 'POST', path: '/todos/reorder', body: pick(a, 'ids') }),
  decision_add: (a) => ({ method: 'POST', path: '/decisions', body: a, map: answerMember('id') }),
  decision_list: (a) => ({ method: 'GET', path: '/decisions', query: pick(a, 'entity_type', 'entity_id'), map: items }),
  calendar_list: () => ({ method: 'GET', path: '/calendar', map: items }),
  calendar_get: (a) => ({ method: 'GET', path: `/calendar/${seg(a.id)}` }),
  calendar_add: (a) => ({ method: 'POST', path: '/calendar', body: a, map: answerMember('id') }),
  calendar_edit: (a) => ({ method: 'PATCH', path: `/calendar/${seg(a.id)}`, body: a }),
  calendar_delete: (a) => ({ method: 'DELETE', path: `/calendar/${seg(a.id)}`, query: pick(a, 'reason') }),
  perspective_list: () => ({ method: 'GET', path: '/perspectives', map: items }),
  perspective_add: (a) => ({
    method: 'POST',
    path: '/perspectives',
    body: pick(a, 'name', 'description', 'weight'),
    map: answerMember('id'),
  }),
  perspective_remove: (a) => ({ method: 'DELETE', path: `/perspectives/${seg(a.id)}` }),
  vote_list: (a) => ({ method: 'GET', path: `/ideas/${seg(a.idea)}/votes`, map: items }),
  vote_add: (a) => ({
    method: 'POST',
    path: `/ideas/${seg(a.idea)}/votes`,
    body: pick(a, 'perspective', 'score', 'reason'),
    map: answerMember('id'),
  }),
};

export function webRuntimeRoute(command, args = {}) {
  const route = ROUTES[command];
  return route ? route(args ?? {}) : null;
}

function readStorage(key) {
  try {
    return window.localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function requestUrl(path, query) {
  const base = (readStorage(API_BASE_KEY) || DEFAULT_API_BASE).replace(/\/$/, '');
  const url = new URL(base + path, window.location.href);
  for (const [key, value] of Object.entries(query ?? {})) {
    if (value !== null && value !== undefined && value !== '') url.searchParams.set(key, String(value));
  }
  return url;
}

function parseReply(text, httpOk) {
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return { status: httpOk ? 'ok' : 'error', error: text };
  }
}

function failureOf(response, value) {
  const looksLikeHtml = typeof value?.error === 'string' && value.error.trimStart().startsWith('<');
  if (looksLikeHtml) {
    return {
      error_code: 'api_unavailable',
      error: 'Desktop API unavailable. Use dev-gui.bat or dev-gui.sh to run Lumeno.',
    };
  }
  if (value != null && typeof value === 'object' && (value.error_code != null || value.error != null)) return value;
  if (response.status === 401) return { error_code: 'unauthorized', error: 'invalid or missing API token' };
  if (response.status === 404) return { error_code: 'not_found', error: 'HTTP API endpoint not found' };
  return { error_code: 'network_error', error: 'HTTP API request failed' };
}

async function send(route) {
  const headers = {};
  const hasBody = route.method === 'POST' || route.method === 'PATCH';
  if (hasBody) headers['content-type'] = 'application/json';
  // The token is only read, never stored or logged by the page.
  const token = readStorage(API_TOKEN_KEY);
  if (token) headers.authorization = `Bearer ${token}`;
  const response = await fetch(requestUrl(route.path, hasBody ? null : route.query), {
    method: route.method,
    headers,
    body: hasBody ? JSON.stringify(route.body ?? {}) : undefined,
  });
  const value = parseReply(await response.text(), response.ok);
  const isHtml = typeof value?.error === 'string' && value.error.trimStart().startsWith('<');
  if (!response.ok || value?.status === 'error' || isHtml) throw failureOf(response, value);
  const data = value?.data ?? value;
  return route.map ? route.map(data) : data;
}

export async function webRuntimeRequest(command, args = {}) {
  const route = webRuntimeRoute(command, args);
  if (!route) {
    throw {
      error_code: 'unsupported_runtime_command',
      error: `Command is not available in Web runtime yet: ${command}`,
    };
  }
  const answer = await send(route);
  if (route.followUp) return send(webRuntimeRoute(route.followUp.command, route.followUp.args));
  return answer;
}
