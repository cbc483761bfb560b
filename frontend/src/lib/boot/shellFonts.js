// The shell's typeface in the weights its first screen uses, asked for while the splash shows:
// a face is only fetched once some text needs it, and the first frame would then be drawn in a
// fallback face and drawn again when each weight arrives. Nothing waits on it; a face that
// fails to load leaves the fallback, as it would anyway.
const FAMILY = '"IBM Plex Sans"';
const WEIGHTS = [400, 500, 600, 700];

export function loadShellFonts(fonts = document.fonts) {
  if (!fonts?.load) return;
  for (const weight of WEIGHTS) fonts.load(`${weight} 16px ${FAMILY}`).catch(() => {});
}
