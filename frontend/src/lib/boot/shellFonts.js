// The shell's typeface in the weights its first screen uses, asked for while the splash shows:
// a face is only fetched once some text needs it, and the first frame would then be drawn in a
// fallback face and drawn again when each weight arrives. Nothing waits on it; a face that
// fails to load leaves the fallback, as it would anyway.
import { MODULES } from '../shell/modules.js';

const FAMILY = '"IBM Plex Sans"';
const WEIGHTS = [400, 500, 600, 700];

export function loadShellFonts(fonts = document.fonts) {
  if (!fonts?.load) return;
  for (const weight of WEIGHTS) fonts.load(`${weight} 16px ${FAMILY}`).catch(() => {});
}

// Every face the first screen draws text in (the rail, the top and status bars, the map's boxes
// and cards, the statistics rail), with the characters of that text which no family of the stack
// holds (they go on to the system's fallback, looked up per face as well). The engine tells faces
// apart by size, weight, numerals, writing mode and letter spacing.
export const FIRST_SCREEN_FACES = [
  { size: 12, weight: 400 },
  { size: 12, weight: 600 },
  { size: 12, weight: 600, letterSpacing: '0.6px' },
  { size: 13, weight: 400, extra: '…→↔' },
  { size: 13, weight: 400, writingMode: 'vertical-rl', letterSpacing: '1.04px' },
  { size: 13, weight: 500 },
  { size: 13, weight: 600 },
  { size: 13, weight: 600, numeric: 'tabular-nums' },
  { size: 14, weight: 500 },
  { size: 15, weight: 400 },
  { size: 15, weight: 500, extra: MODULES.map((module) => module.icon).join('') },
  { size: 15, weight: 600 },
  { size: 15, weight: 700 },
  { size: 18, weight: 400, extra: '⌕📊' },
];
const nextTaskOf = () => new Promise((resolve) => setTimeout(resolve));

// The engine finds the font for a face the first time text in it is laid out, walking the font
// stack family by family (for Chinese text, four families absent here before one that is
// present): about a tenth of a second for the first screen, which would otherwise be spent
// between the splash and the shell's first frame. Laid out here while the splash shows, one face
// per task so the candle keeps moving, in a hidden line of its own; the shell's mount replaces it
// (and the rest is left undone) if the splash ends first. `text` is some of the shell's own text
// in the language shown (Chinese goes on to the stack's Chinese families; Latin and digits are
// added, which the typeface holds).
export async function warmShellFaces(host, text, nextTask = nextTaskOf) {
  const sample = document.createElement('div');
  sample.setAttribute('aria-hidden', 'true');
  Object.assign(sample.style, {
    position: 'absolute',
    left: '-10000px',
    top: '0',
    visibility: 'hidden',
    whiteSpace: 'nowrap',
    fontFamily: 'var(--font-family-ui)',
  });
  host.append(sample);
  for (const face of FIRST_SCREEN_FACES) {
    if (!sample.isConnected) return;
    const line = document.createElement('span');
    Object.assign(line.style, { fontSize: `${face.size}px`, fontWeight: String(face.weight) });
    if (face.numeric) line.style.fontVariantNumeric = face.numeric;
    if (face.writingMode) line.style.writingMode = face.writingMode;
    if (face.letterSpacing) line.style.letterSpacing = face.letterSpacing;
    line.textContent = `${text} Aa 1${face.extra ?? ''}`;
    sample.append(line);
    void line.offsetWidth; // lays the line out now
    await nextTask();
  }
  sample.remove();
}
