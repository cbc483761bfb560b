// Immutable edits of record lists keyed by `id`. The stores hold their lists as
// plain (non-proxied) arrays and replace them whole, so every edit makes a new array.

export function withoutId(records, id) {
  return records.filter((record) => record.id !== id);
}

export function hasId(records, id) {
  return records.some((record) => record.id === id);
}

export function findById(records, id) {
  return records.find((record) => record.id === id) ?? null;
}

// The record replaces the entry with its id, or is appended when there is none.
export function replaceOrAppend(records, record) {
  const at = records.findIndex((entry) => entry.id === record.id);
  return at < 0 ? [...records, record] : replaceAt(records, at, record);
}

// As replaceOrAppend, but the entry keeps the fields the record does not carry.
export function mergeOrAppend(records, record) {
  const existing = findById(records, record.id);
  return replaceOrAppend(records, existing ? { ...existing, ...record } : record);
}

// The entry with the record's id takes the record's fields; lists without it stay as they are.
export function mergeIfPresent(records, record, pick = (fields) => fields) {
  if (!hasId(records, record.id)) return records;
  return records.map((entry) => (entry.id === record.id ? { ...entry, ...pick(record) } : entry));
}

export function asList(value) {
  return Array.isArray(value) ? value : [];
}

export function replaceAt(records, index, record) {
  const next = [...records];
  next[index] = record;
  return next;
}

export function removeAt(records, index) {
  return [...records.slice(0, index), ...records.slice(index + 1)];
}

// Inserts at the index, or at the end when the list has grown shorter meanwhile.
export function insertAt(records, index, record) {
  const at = Math.min(index, records.length);
  return [...records.slice(0, at), record, ...records.slice(at)];
}
