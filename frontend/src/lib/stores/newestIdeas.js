// The newest ideas first, by updated_at (missing counts as 0).

const updatedAt = (idea) => +idea.updated_at || 0;

export function newestFirst(a, b) {
  return updatedAt(b) - updatedAt(a);
}

// The `count` newest ideas, newest first, exactly as sorting them all by newestFirst (a stable
// sort) and keeping the first `count` gives them. Only the times are sorted, as plain numbers;
// the ideas that make the cut are taken in list order, so that ties keep it, and sorted alone.
export function newestIdeas(ideas, count) {
  if (count <= 0) return [];
  if (ideas.length <= count) return [...ideas].sort(newestFirst);
  // updatedAt written out in a plain loop: the page's script engine interprets, and a call per
  // idea costs.
  const times = new Float64Array(ideas.length);
  for (let i = 0; i < ideas.length; i++) times[i] = +ideas[i].updated_at || 0;
  const ranked = times.slice().sort();
  const cut = ranked[ranked.length - count];
  // Of the ideas as new as the cut, as many as the newest `count` times hold.
  let tiesTaken = 0;
  for (let i = ranked.length - count; i < ranked.length && ranked[i] === cut; i++) tiesTaken++;
  const newest = [];
  for (let i = 0; i < ideas.length; i++) {
    if (times[i] > cut || (times[i] === cut && tiesTaken-- > 0)) newest.push(ideas[i]);
  }
  return newest.sort(newestFirst);
}
