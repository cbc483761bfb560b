// Welcome seeding runs once per page load, however often the Ideas module asks: the first
// caller starts it, later callers get nothing.
let started = false;

export function runWelcomeSeedingOnce(seed) {
  if (started) return Promise.resolve(null);
  started = true;
  return seed().catch((err) => {
    console.error('[welcomeSeeding]', err);
    return null;
  });
}
