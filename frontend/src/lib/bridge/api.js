// The facade over the 54 commands the page uses, grouped by what they touch. Each method builds
// the argument object with the page's own (snake_case) keys; a parameter that is not passed is
// left out of the object, so the command sees the key as missing.
import { callCommand } from './callCommand.js';
import { updateManifestUrl, waitlistEndpointUrl } from '../config/updateServer.js';

function argsOf(entries) {
  const args = {};
  for (const [key, value] of Object.entries(entries)) {
    if (value !== undefined) args[key] = value;
  }
  return args;
}

const call = (command, entries = {}, timeoutMs) => callCommand(command, argsOf(entries), timeoutMs);

export const api = {
  workflow: {
    get: () => call('workflow_get'),
    saveState: (state) => call('workflow_state_save', { workflowState: state }),
    deleteState: (stateId) => call('workflow_state_delete', { stateId }),
    saveTransition: (transition) => call('workflow_transition_save', { transition }),
    deleteTransition: (transitionId) => call('workflow_transition_delete', { transitionId }),
  },
  ideas: {
    list: (workflowStateId, folderId, sort) =>
      call('idea_list', { workflow_state_id: workflowStateId, folder_id: folderId, sort }),
    get: (id) => call('idea_get', { id }),
    add: (title, body, folderId, workflowStateId) =>
      call('idea_add', { title, body, folder_id: folderId, workflow_state_id: workflowStateId }),
    edit: (id, title, body) => call('idea_edit', { id, title, body }),
    setWorkflowState: (id, workflowStateId, reason) =>
      call('idea_status', { id, workflow_state_id: workflowStateId, reason }),
    bulkSetWorkflowState: (ids, workflowStateId, reason) =>
      call('idea_bulk_status', { ids, workflow_state_id: workflowStateId, reason }),
    delete: (id, reason) => call('idea_delete', { id, reason }),
    hardDelete: (id) => call('idea_hard_delete', { id }),
    emptyTrash: () => call('idea_empty_trash'),
    restore: (id) => call('idea_restore', { id }),
    reorder: (ids) => call('idea_reorder', { ids }),
    search: (query, workflowStateId, limit) =>
      call('idea_search', { query, workflow_state_id: workflowStateId, limit }),
    trashList: () => call('trash_list'),
  },
  folders: {
    list: () => call('idea_folder_list'),
    ideaCounts: () => call('idea_folder_idea_counts'),
    create: (name, parentId = null) => call('idea_folder_create', { name, parent_id: parentId }),
    rename: (id, name) => call('idea_folder_rename', { id, name }),
    move: (id, parentId = null) => call('idea_folder_move', { id, parent_id: parentId }),
    reorder: (ids) => call('idea_folder_reorder', { ids }),
    delete: (id, mode = 'delete_subtree') => call('idea_folder_delete', { id, mode }),
    setIdeaFolder: (ideaId, folderId) => call('idea_set_folder', { idea_id: ideaId, folder_id: folderId }),
  },
  todos: {
    list: (statuses, idea) => call('todo_list', { statuses, idea }),
    get: (id) => call('todo_get', { id }),
    add: (record) => callCommand('todo_add', record),
    edit: (record) => callCommand('todo_edit', record),
    status: (id, status, reason) => call('todo_status', { id, status, reason }),
    delete: (id, reason) => call('todo_delete', { id, reason }),
    reorder: (ids) => call('todo_reorder', { ids }),
  },
  review: {
    perspectives: () => call('perspective_list'),
    addPerspective: (name, description, weight) => call('perspective_add', { name, description, weight }),
    removePerspective: (id) => call('perspective_remove', { id }),
    votes: (ideaId) => call('vote_list', { idea: ideaId }),
    addVote: (ideaId, perspectiveId, score, reason) =>
      call('vote_add', { idea: ideaId, perspective: perspectiveId, score, reason }),
    deleteVote: (voteId) => call('vote_delete', { vote: voteId }),
  },
  export: {
    obsidian: (ideaId) => call('export_obsidian', { idea: ideaId }, 60000),
  },
  calendar: {
    list: () => call('calendar_list'),
    get: (id) => call('calendar_get', { id }),
    add: (record) => callCommand('calendar_add', record),
    edit: (record) => callCommand('calendar_edit', record),
    delete: (id, reason) => call('calendar_delete', { id, reason }),
  },
  agent: {
    proposals: () => call('agent_proposal_list'),
    acceptProposal: (file) => call('agent_proposal_accept', { file }),
    rejectProposal: (file, reason) => call('agent_proposal_reject', { file, reason }),
  },
  backup: {
    export: (output = null) => call('backup_export', { output }),
  },
  update: {
    check: () => call('update_check', { manifest_url: updateManifestUrl() }, 20000),
    openDownload: (url) => call('update_open_download', { url }, 5000),
  },
  waitlist: {
    recordInterest: (email) =>
      call('waitlist_record_interest', { email, endpoint: waitlistEndpointUrl() }, 10000),
  },
  welcome: {
    seeded: () => call('welcome_seeded_get', {}, 5000),
    markSeeded: () => call('welcome_seeded_mark', {}, 5000),
  },
};
