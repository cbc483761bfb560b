// The one unsaved new-idea draft of the page, kept in local storage. Storage
// may be missing or refuse access: a failed read counts as no draft and a
// failed write is ignored, so the editor never fails because of it.

export const IDEA_DRAFT_KEY = 'lumeno:idea-draft';

function defaultStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const asText = (value) => (typeof value === 'string' ? value : '');

export function isBlankDraft(draft) {
  return asText(draft?.title).trim() === '' && asText(draft?.body).trim() === '';
}

// The stored draft as { title, body, status }, or null when there is none worth restoring.
export function readDraft(storage = defaultStorage()) {
  try {
    const raw = storage?.getItem(IDEA_DRAFT_KEY);
    if (!raw) return null;
    const value = JSON.parse(raw);
    if (!value || typeof value !== 'object') return null;
    const draft = {
      title: asText(value.title),
      body: asText(value.body),
      status: typeof value.status === 'string' && value.status !== '' ? value.status : null,
    };
    return isBlankDraft(draft) ? null : draft;
  } catch {
    return null;
  }
}

export function removeDraft(storage = defaultStorage()) {
  try {
    storage?.removeItem(IDEA_DRAFT_KEY);
  } catch {
    // storage refused: nothing to remove
  }
}

// Writes { title, body, status } as typed, or removes the draft when both texts are blank.
export function writeDraft({ title, body, status }, storage = defaultStorage()) {
  if (isBlankDraft({ title, body })) {
    removeDraft(storage);
    return;
  }
  try {
    storage?.setItem(IDEA_DRAFT_KEY, JSON.stringify({ title, body, status }));
  } catch {
    // storage full or refused: the draft is a convenience only
  }
}
