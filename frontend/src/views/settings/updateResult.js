// How the Settings view reads an update check: the release notes in the interface language and
// the download page.

const LANGUAGE_SEPARATOR = ' / ';

// A note reads "<Chinese> / <English>": the Chinese part before the first separator, the English
// part after.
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

