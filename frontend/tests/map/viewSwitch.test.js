import { describe, expect, it } from 'vitest';
import { crumbStatus, initialViewState, stepView } from '../../src/views/map/viewSwitch.js';

const at = (fields) => ({ ...initialViewState(), ...fields });
const onList = at({ view: 'list', listStatus: 'wfstate_review', searchQuery: 'tea', editSession: 2 });
const inEditorFromList = at({ view: 'edit', rememberedList: 'wfstate_review', editIdeaId: 'i1', editStatus: 'wfstate_review', editSession: 3 });
const inEditorFromMap = at({ view: 'edit', editIdeaId: 'i1', editStatus: 'wfstate_active', editSession: 3, editLabel: 'Tea' });
const idea = { id: 'i7', title: '  Kettle  ', workflow_state_id: 'wfstate_active' };

describe('view switch', () => {
  it.each([
    ['New Idea from the map: an empty editor in the create state, the panel collapsed',
      at({ statsExpanded: true }), { type: 'newIdea', createStatus: 'wfstate_inbox', label: 'New Idea' },
      { view: 'edit', editIdeaId: null, editStatus: 'wfstate_inbox', editLabel: 'New Idea', editSession: 1, rememberedList: null, statsExpanded: false },
      { hideHover: true }],
    ['New Idea from a list remembers the list',
      onList, { type: 'newIdea', createStatus: 'wfstate_inbox', label: 'New Idea' },
      { view: 'edit', rememberedList: 'wfstate_review', editSession: 3 },
      { hideHover: true }],
    ['a state\'s list clears the search and the selection and reloads the ideas',
      at({ searchQuery: 'old', statsExpanded: true }), { type: 'openList', stateId: 'wfstate_voted' },
      { view: 'list', listStatus: 'wfstate_voted', searchQuery: '', statsExpanded: false },
      { hideHover: true, clearSelection: true, reload: true }],
    ['an idea opened from a list remembers the list; its crumb is the trimmed title',
      onList, { type: 'openIdea', idea, untitled: 'New Idea' },
      { view: 'edit', editIdeaId: 'i7', editStatus: 'wfstate_active', editLabel: 'Kettle', rememberedList: 'wfstate_review', editSession: 3 },
      { hideHover: true, clearSelection: true }],
    ['an idea without a title or state, opened from the map',
      at({ rememberedList: 'stale' }), { type: 'openIdea', idea: { id: 'i8', title: '   ' }, untitled: 'New Idea' },
      { editLabel: 'New Idea', editStatus: null, rememberedList: null },
      { hideHover: true, clearSelection: true }],
    ['crumb "Ideas" from a list: the map centred on the list\'s state, the search cleared',
      onList, { type: 'crumbMap' },
      { view: 'map', searchQuery: '', listStatus: 'wfstate_review' },
      { centreOn: 'wfstate_review' }],
    ['crumb "Ideas" from the editor centres on the edited idea\'s state',
      inEditorFromMap, { type: 'crumbMap' },
      { view: 'map' },
      { centreOn: 'wfstate_active' }],
    ['the state crumb in the editor goes to the remembered list',
      inEditorFromList, { type: 'crumbList', createStatus: 'wfstate_inbox' },
      { view: 'list', listStatus: 'wfstate_review', rememberedList: 'wfstate_review' },
      {}],
    ['the state crumb without a remembered list goes to the edited idea\'s state',
      inEditorFromMap, { type: 'crumbList', createStatus: 'wfstate_inbox' },
      { view: 'list', listStatus: 'wfstate_active' },
      {}],
    ['the state crumb of a new idea with no state goes to the create state',
      at({ view: 'edit' }), { type: 'crumbList', createStatus: 'wfstate_inbox' },
      { view: 'list', listStatus: 'wfstate_inbox' },
      {}],
    ['editor back returns to the remembered list, which is then forgotten',
      inEditorFromList, { type: 'leaveEditor' },
      { view: 'list', listStatus: 'wfstate_review', rememberedList: null },
      {}],
    ['editor back without a list: the map centred on the idea\'s state',
      inEditorFromMap, { type: 'leaveEditor' },
      { view: 'map', searchQuery: '' },
      { centreOn: 'wfstate_active' }],
    ['editor closed after a delete centres on the state it names',
      inEditorFromMap, { type: 'leaveEditor', stateId: 'wfstate_deleted' },
      { view: 'map' },
      { centreOn: 'wfstate_deleted' }],
    ['a new idea without a state, closed: the map, not centred',
      at({ view: 'edit' }), { type: 'leaveEditor', stateId: null },
      { view: 'map' },
      {}],
    ['the editor created the idea: a new editor on it, in its state',
      at({ view: 'edit', editStatus: 'wfstate_inbox', editSession: 4 }), { type: 'created', idea: { id: 'i9', workflow_state_id: 'wfstate_paused' } },
      { view: 'edit', editIdeaId: 'i9', editStatus: 'wfstate_paused', editSession: 5 },
      {}],
    ['an answer without a state keeps the edited state',
      at({ view: 'edit', editStatus: 'wfstate_inbox', editSession: 4 }), { type: 'created', idea: { id: 'i9' } },
      { editIdeaId: 'i9', editStatus: 'wfstate_inbox' },
      {}],
  ])('%s', (_label, from, event, want, effects) => {
    const before = structuredClone(from);
    const step = stepView(from, event);
    expect(step.state).toMatchObject(want);
    expect(step.effects).toEqual(effects);
    expect(from).toEqual(before);
  });

  it('the state crumb with nothing to show changes nothing', () => {
    const from = at({ view: 'edit' });
    expect(stepView(from, { type: 'crumbList', createStatus: null })).toEqual({ state: from, effects: {} });
  });

  it('names the crumb\'s state per view', () => {
    expect([at({ listStatus: 'a', editStatus: 'b' }), onList, inEditorFromList].map(crumbStatus)).toEqual([
      null, 'wfstate_review', 'wfstate_review',
    ]);
  });
});
