// The Ideas module's three views (the map, the list of one state, the idea
// editor) and the moves between them, as a state machine. `stepView` answers
// the next view state and what else the move asks of the workspace: hide the
// hover preview, clear the card selection, reload the map ideas, or centre the
// map on a state once it shows again.

export const MAP_VIEW = 'map';
export const LIST_VIEW = 'list';
export const EDIT_VIEW = 'edit';

export function initialViewState() {
  return {
    view: MAP_VIEW,
    listStatus: null, // the state whose list is shown
    rememberedList: null, // the list the editor goes back to
    editIdeaId: null, // null: a new idea
    editStatus: null,
    editSession: 0, // a new editor for every idea opened
    editLabel: '',
    searchQuery: '',
    statsExpanded: false,
  };
}

/** The state the crumb of the current view names (none on the map). */
export function crumbStatus(s) {
  if (s.view === LIST_VIEW) return s.listStatus;
  return s.view === EDIT_VIEW ? s.editStatus : null;
}

const stay = (s) => ({ state: s, effects: {} });

function showMap(s, stateId) {
  return { state: { ...s, view: MAP_VIEW, searchQuery: '' }, effects: stateId ? { centreOn: stateId } : {} };
}

function openEditor(s, editIdeaId, editStatus, editLabel) {
  return {
    ...s,
    view: EDIT_VIEW,
    statsExpanded: false,
    rememberedList: s.view === LIST_VIEW ? s.listStatus : null,
    editIdeaId,
    editStatus,
    editLabel,
    editSession: s.editSession + 1,
  };
}

const moves = {
  // New Idea in the breadcrumb, or quick capture: `label` is the new idea's crumb.
  newIdea: (s, { createStatus, label }) => ({
    state: openEditor(s, null, createStatus, label),
    effects: { hideHover: true },
  }),
  openList: (s, { stateId }) => ({
    state: { ...s, view: LIST_VIEW, listStatus: stateId, searchQuery: '', statsExpanded: false },
    effects: { hideHover: true, clearSelection: true, reload: true },
  }),
  // `untitled` is the crumb of an idea without a title.
  openIdea: (s, { idea, untitled }) => ({
    state: openEditor(s, idea.id, idea.workflow_state_id ?? null, idea.title?.trim() || untitled),
    effects: { hideHover: true, clearSelection: true },
  }),
  crumbMap: (s) => showMap(s, s.view === LIST_VIEW ? s.listStatus : s.editStatus),
  crumbList: (s, { createStatus }) => {
    const stateId = (s.view === LIST_VIEW ? s.listStatus : null) ?? s.rememberedList ?? s.editStatus ?? createStatus;
    return stateId ? { state: { ...s, view: LIST_VIEW, listStatus: stateId }, effects: {} } : stay(s);
  },
  // Back from the editor, or the editor closed after deleting its idea (`stateId` the state it names).
  leaveEditor: (s, { stateId }) => {
    if (!s.rememberedList) return showMap(s, stateId ?? s.editStatus);
    return { state: { ...s, view: LIST_VIEW, listStatus: s.rememberedList, rememberedList: null }, effects: {} };
  },
  created: (s, { idea }) => ({
    state: { ...s, editIdeaId: idea.id, editStatus: idea.workflow_state_id ?? s.editStatus, editSession: s.editSession + 1 },
    effects: {},
  }),
  titleChanged: (s, { label }) => ({ state: { ...s, editLabel: label }, effects: {} }),
};

/** The move `event` (`{type, ...}`) from the view state `s`: `{state, effects}`. */
export function stepView(s, event) {
  const move = moves[event.type];
  if (!move) throw new Error(`unknown view move: ${event.type}`);
  return move(s, event);
}
