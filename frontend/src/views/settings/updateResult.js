// How the Settings view reads an update check: the release notes in the interface language and
// the text of a failed update command.

const LANGUAGE_SEPARATOR = ' / ';

// "中文说明 / English note": the Chinese part before the first separator, the English part after.
export function localizeNote(text, locale) {
  const at = text.indexOf(LANGUAGE_SEPARATOR);
  if (at < 0) return text.trim();
  const chinese = text.slice(0, at).trim();
  const english = text.slice(at + LANGUAGE_SEPARATOR.length).trim();
  if (locale === 'en') return english || chinese;
  return chinese || english;
}

function noteText(item) {
  if (item === null || item === undefined) return '';
  if (typeof item === 'string') return item;
  if (typeof item === 'object') return JSON.stringify(item);
  return String(item);
}

// The manifest's top-level `notes`: a list, or one value taken as a list of one.
export function releaseNotes(result, locale) {
  const manifest = result?.manifest;
  if (!manifest || typeof manifest !== 'object' || !('notes' in manifest)) return [];
  const notes = Array.isArray(manifest.notes) ? manifest.notes : [manifest.notes];
  return notes.map((item) => localizeNote(noteText(item), locale)).filter((note) => note !== '');
}

export function downloadUrlOf(result) {
  const url = result?.download?.url;
  return typeof url === 'string' && url !== '' ? url : null;
}

function errorOrMessage(value) {
  if (value && typeof value === 'object') {
    if (value.error !== undefined && value.error !== null && value.error !== '') return String(value.error);
    if (value.message !== undefined && value.message !== null && value.message !== '') return String(value.message);
  }
  return null;
}

export function commandErrorText(reason) {
  if (typeof reason === 'string') {
    if (!reason.trim().startsWith('{')) return reason;
    try {
      return errorOrMessage(JSON.parse(reason)) ?? reason;
    } catch {
      return reason;
    }
  }
  const own = errorOrMessage(reason);
  if (own !== null) return own;
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}

// A failed backup export as text: the command's JSON text as received, or "Error: …" for the
// page's own time-out.
export function failureAsText(reason) {
  return typeof reason === 'string' ? reason : String(reason);
}
