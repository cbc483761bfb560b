// Stand-ins for the page's command bridge and texts, so the store tests pin the
// stores alone: every `api` method is a vi.fn whose answers each test sets.
import { vi } from 'vitest';

const API_METHODS = {
  workflow: ['get', 'saveState', 'deleteState', 'saveTransition', 'deleteTransition'],
  ideas: [
    'list', 'get', 'add', 'edit', 'setWorkflowState', 'bulkSetWorkflowState', 'delete',
    'hardDelete', 'emptyTrash', 'restore', 'reorder', 'search', 'trashList',
  ],
  folders: ['list', 'ideaCounts', 'create', 'rename', 'move', 'reorder', 'delete', 'setIdeaFolder'],
  todos: ['list', 'get', 'add', 'edit', 'status', 'delete', 'reorder'],
  review: ['perspectives', 'addPerspective', 'removePerspective', 'votes', 'addVote', 'deleteVote'],
  calendar: ['list', 'get', 'add', 'edit', 'delete'],
  agent: ['proposals', 'acceptProposal', 'rejectProposal'],
};

export function createApiMock() {
  const api = {};
  for (const [namespace, methods] of Object.entries(API_METHODS)) {
    api[namespace] = Object.fromEntries(methods.map((method) => [method, vi.fn()]));
  }
  return api;
}

export function resetApiMock(api) {
  for (const namespace of Object.values(api)) {
    for (const method of Object.values(namespace)) method.mockReset();
  }
}

// Enough of the real normaliser for the stores: a command's JSON payload gives its text.
export function fakeToAppError(reason) {
  let value = reason;
  if (typeof reason === 'string') {
    try {
      value = JSON.parse(reason);
    } catch {
      value = { error: reason };
    }
  }
  return { type: value?.error_code === 'validation_error' ? 'validation' : 'unknown', message: value?.error ?? String(value) };
}

export const TEXTS = {
  'todo.defaultStatusReason': 'Status changed from desktop UI',
  'todo.defaultDeleteReason': 'Deleted from desktop UI',
  'agent.accepted': 'Proposal accepted',
  'agent.acceptedCreated': 'Proposal accepted; idea {id} created',
  'agent.rejectedArchived': 'Proposal rejected and archived',
};

export function fakeT(key, params) {
  const text = TEXTS[key] ?? key;
  return Object.entries(params ?? {}).reduce((out, [name, value]) => out.replace(`{${name}}`, value), text);
}

export function payload(error, code = 'validation_error') {
  return JSON.stringify({ error, error_code: code });
}

// A promise whose settling the test decides, to interleave answers.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
