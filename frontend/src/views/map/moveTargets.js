// Where an idea's menu offers to move it, shared by the map's cards and the
// archive's rows: the map states, then the sink states that are no system
// state, each once, without its own, where the workflow allows the move.
export function moveTargets(idea, workflow) {
  const from = idea?.workflow_state_id ?? '';
  const candidates = [...workflow.mapStates, ...workflow.nonSystemStates.filter((state) => workflow.isSinkState(state))];
  const seen = new Set();
  return candidates.filter((state) => {
    if (seen.has(state.id) || state.id === from) return false;
    seen.add(state.id);
    return workflow.canTransitionTo(from, state.id);
  });
}
