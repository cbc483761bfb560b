// The editor status bar's counts: lines (at least 1) and characters as the
// page's strings count them (UTF-16 code units).

export function lineCount(body) {
  return (body ?? '').split('\n').length;
}

export function charCount(body) {
  return (body ?? '').length;
}
