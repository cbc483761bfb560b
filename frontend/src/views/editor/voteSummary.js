// What the votes panel shows about one idea's votes: each perspective's vote,
// how many perspectives are scored and the weighted average.

export const SCORES = [-2, -1, 0, 1, 2];

export function scoreLabel(score) {
  return score > 0 ? `+${score}` : String(score);
}

export function scoreSign(score) {
  if (score < 0) return 'negative';
  return score > 0 ? 'positive' : 'zero';
}

// perspective_id -> vote; a later vote of the same perspective replaces an earlier one.
export function votesByPerspective(votes) {
  const map = new Map();
  for (const vote of votes ?? []) map.set(vote.perspective_id, vote);
  return map;
}

export function votedCount(perspectives, voteMap) {
  return (perspectives ?? []).filter((p) => voteMap.has(p.id)).length;
}

const weightOf = (perspective) =>
  perspective.weight === null || perspective.weight === undefined ? 1 : Number(perspective.weight);

// The weighted average over the scored perspectives, or null when there is none
// or their weights add up to 0.
export function weightedAverage(perspectives, voteMap) {
  let weighted = 0;
  let weights = 0;
  for (const perspective of perspectives ?? []) {
    const vote = voteMap.get(perspective.id);
    if (!vote) continue;
    const weight = weightOf(perspective);
    weighted += weight * Number(vote.score);
    weights += weight;
  }
  return weights === 0 ? null : weighted / weights;
}

export function formatAverage(average) {
  return average === null || !Number.isFinite(average) ? '—' : average.toFixed(1);
}
