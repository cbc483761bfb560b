// Which desktop the page runs on, for the few styles that differ (Linux draws no blur or glow).
export function detectOs(userAgent) {
  if (userAgent.includes('Windows')) return 'windows';
  if (userAgent.includes('Mac OS') || userAgent.includes('Macintosh')) return 'macos';
  if (userAgent.includes('Linux') || userAgent.includes('X11')) return 'linux';
  return 'unknown';
}
