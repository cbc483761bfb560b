// Local-storage access for the page's own preferences. Storage that cannot be read or written
// (disabled, full, sandboxed) must never stop the page: it reads as absent, writes are dropped.
export function readPreference(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writePreference(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the preference just lasts for this page's life
  }
}
