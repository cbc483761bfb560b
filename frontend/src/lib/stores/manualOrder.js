// The order the user arranges by hand: ascending sort_order, then ascending updated_at
// (missing counts as 0), then the ids compared as text in locale order. Idea cards,
// idea lists and open todos all use it.
import { insertAt } from './listEdits.js';

export function numberOrZero(value) {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

export function compareManualOrder(a, b) {
  return (
    numberOrZero(a?.sort_order) - numberOrZero(b?.sort_order) ||
    numberOrZero(a?.updated_at) - numberOrZero(b?.updated_at) ||
    String(a?.id ?? '').localeCompare(String(b?.id ?? ''))
  );
}

export function sortManually(records) {
  // Lists mostly come in this order already (the vault lists ideas by sort_order first, and
  // those rarely tie): one pass tells, and costs a fraction of sorting thousands again.
  for (let i = 1; i < records.length; i++) {
    if (compareManualOrder(records[i - 1], records[i]) > 0) return [...records].sort(compareManualOrder);
  }
  return [...records];
}

// Places a record in an already ordered list without disturbing the others.
export function insertInManualOrder(records, record) {
  const at = records.findIndex((other) => compareManualOrder(record, other) < 0);
  return at < 0 ? [...records, record] : insertAt(records, at, record);
}
