// Ids of states and transitions made on the page: a prefix and the first 12
// hex digits of a random version-4 UUID.

function randomHex12() {
  return crypto.randomUUID().replace(/-/g, '').toLowerCase().slice(0, 12);
}

export const makeStateId = () => `wfstate_${randomHex12()}`;
export const makeTransitionId = () => `wftrans_${randomHex12()}`;
