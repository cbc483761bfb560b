// A small workflow shaped like a fresh vault's: an entry state, a working state, an
// archive sink and the trash, with one draggable route, one that may not be dragged
// and one decision route.
export function state(id, slug, roles, box = {}) {
  return {
    id,
    slug,
    name: slug ? slug[0].toUpperCase() + slug.slice(1) : id,
    color: '#2563eb',
    role_flags: roles,
    x: 0,
    y: 0,
    width: 200,
    height: 120,
    sort_order: 0,
    ...box,
  };
}

export function transition(from, to, fields = {}) {
  return {
    id: `wftrans_${from}_${to}`,
    workflow_id: 'default',
    from_state_id: from,
    to_state_id: to,
    tier: 'primary',
    decision_type: null,
    requires_reason: false,
    requires_review: false,
    draggable: true,
    ...fields,
  };
}

export function seededWorkflow() {
  return {
    workflow_id: 'default',
    states: [
      state('wfstate_inbox', 'inbox', ['entry', 'map_visible', 'protected'], { x: 0, y: 0 }),
      state('wfstate_active', 'active', ['map_visible'], { x: 300, y: 40 }),
      state('wfstate_archived', 'archived', ['sink', 'protected'], { x: 600, y: 0, width: 240 }),
      state('wfstate_deleted', 'deleted', ['system']),
    ],
    transitions: [
      transition('wfstate_inbox', 'wfstate_active'),
      transition('wfstate_active', 'wfstate_archived', { draggable: false }),
      transition('wfstate_active', 'wfstate_inbox', { tier: 'decision', decision_type: 'reject' }),
    ],
  };
}

export function idea(id, stateId, fields = {}) {
  return {
    id,
    title: `Title of ${id}`,
    workflow_state_id: stateId,
    folder_id: null,
    sort_order: 0,
    created_at: 1,
    updated_at: 1,
    ...fields,
  };
}
