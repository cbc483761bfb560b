// Renders the map's state boxes' resting shadow, `--shadow-sm` around a `--radius-md` box, to one
// nine-slice PNG per theme in public/shadows/, which StateNode.svelte draws as a border image.
// WebKitGTK draws a box-shadow through an offscreen layer the size of the whole box, which made
// the map's first paint ~60 ms slower for six boxes; nine image pieces cost next to nothing.
// Run by hand after changing either token: `node assets/stateBoxShadow.js` (a test compares the
// committed images with what the tokens give).
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { deflateSync, inflateSync, crc32 } from 'node:zlib';

const root = dirname(dirname(fileURLToPath(import.meta.url)));

// Image pixels per CSS pixel: sharp on a 2x screen, scaled down on a 1x one.
const SCALE = 2;
// The geometry StateNode.svelte's border image is written for, in CSS pixels: the shadow reaches
// `OUTSET` beyond the box, and each corner piece is `CORNER` wide and high from the image's edge.
const OUTSET = 4;
const CORNER = 24;
const SUBSAMPLES = 8; // per image pixel and axis, for the box's antialiased edge

export const THEMES = ['light', 'dark'];
export const imagePath = (theme) => `public/shadows/state-box-${theme}.png`;

function customProperty(css, name) {
  const match = css.match(new RegExp(`${name}:\\s*([^;]+);`));
  if (!match) throw new Error(`no ${name} in the style sheet`);
  return match[1].trim();
}

function splitTopLevel(text) {
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')') depth--;
    else if (text[i] === ',' && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(text.slice(start).trim());
  return parts;
}

function parseColour(text, theme) {
  const choice = text.match(/^light-dark\((.*)\)$/s);
  if (choice) {
    const [light, dark] = splitTopLevel(choice[1]);
    return parseColour(theme === 'light' ? light : dark, theme);
  }
  const rgb = text.match(/^rgb\(\s*(\d+)\s+(\d+)\s+(\d+)\s*\/\s*([\d.]+)(%?)\s*\)$/);
  if (!rgb) throw new Error(`unsupported shadow colour: ${text}`);
  const alpha = Number(rgb[4]) / (rgb[5] ? 100 : 1);
  return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), alpha];
}

// The layers of a box-shadow value as drawn in one theme: offsets, blur and spread in CSS pixels.
export function shadowLayers(value, theme) {
  return splitTopLevel(value).map((layer) => {
    const colourAt = layer.search(/(light-dark|rgb)\(/);
    if (colourAt < 0) throw new Error(`shadow layer without a colour: ${layer}`);
    const lengths = layer.slice(0, colourAt).trim().split(/\s+/).map((length) => {
      if (!/^-?[\d.]+(px)?$/.test(length)) throw new Error(`unsupported shadow length: ${length}`);
      return parseFloat(length);
    });
    if (lengths.length < 2 || lengths.length > 4 || /inset/.test(layer)) throw new Error(`unsupported shadow layer: ${layer}`);
    const [x, y, blur = 0, spread = 0] = lengths;
    return { x, y, blur, spread, colour: parseColour(layer.slice(colourAt).trim(), theme) };
  });
}

export function readTokens() {
  const themes = readFileSync(join(root, 'src/styles/themes.css'), 'utf8');
  const tokens = readFileSync(join(root, 'src/styles/tokens.css'), 'utf8');
  return { shadow: customProperty(themes, '--shadow-sm'), radius: parseFloat(customProperty(tokens, '--radius-md')) };
}

// Coverage (0..1) of a rounded rectangle over every image pixel, by supersampling.
function roundedRectCoverage(size, rect) {
  const { left, top, right, bottom, radius } = rect;
  const inside = (x, y) => {
    if (x < left || x > right || y < top || y > bottom) return false;
    const cx = Math.min(Math.max(x, left + radius), right - radius);
    const cy = Math.min(Math.max(y, top + radius), bottom - radius);
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2;
  };
  const cover = new Float64Array(size * size);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let hits = 0;
      for (let sy = 0; sy < SUBSAMPLES; sy++) {
        for (let sx = 0; sx < SUBSAMPLES; sx++) {
          if (inside((px + (sx + 0.5) / SUBSAMPLES) / SCALE, (py + (sy + 0.5) / SUBSAMPLES) / SCALE)) hits++;
        }
      }
      cover[py * size + px] = hits / SUBSAMPLES ** 2;
    }
  }
  return cover;
}

// A Gaussian blur of standard deviation half the blur radius, as CSS defines a shadow's blur.
function gaussianBlur(values, size, blur) {
  const sigma = (blur / 2) * SCALE;
  if (sigma === 0) return values;
  const reach = Math.ceil(sigma * 4);
  const kernel = Array.from({ length: 2 * reach + 1 }, (_, i) => Math.exp(-((i - reach) ** 2) / (2 * sigma * sigma)));
  const total = kernel.reduce((a, b) => a + b, 0);
  const pass = (source, step, along) => {
    const out = new Float64Array(size * size);
    for (let line = 0; line < size; line++) {
      for (let i = 0; i < size; i++) {
        let sum = 0;
        for (let k = -reach; k <= reach; k++) {
          const j = i + k;
          if (j >= 0 && j < size) sum += kernel[k + reach] * source[line * along + j * step];
        }
        out[line * along + i * step] = sum / total;
      }
    }
    return out;
  };
  return pass(pass(values, 1, size), size, 1);
}

// RGBA pixels of the nine-slice image: the box's border box lies `OUTSET` in from every edge and
// is just wide enough for its straight middle to be clear of the corners' blur, so the one middle
// pixel row and column can be stretched along any box's sides. Inside the box it is transparent,
// as a box-shadow is.
export function renderShadow(layers, radius) {
  const size = 2 * CORNER * SCALE + 2;
  const far = size / SCALE - OUTSET;
  const reach = Math.max(...layers.map((l) => Math.max(Math.abs(l.x), Math.abs(l.y)) + l.blur + Math.max(l.spread, 0)));
  if (reach > OUTSET) throw new Error(`the shadow reaches ${reach}px beyond the box, more than the image's ${OUTSET}px`);
  if (OUTSET + radius + 2 * Math.max(...layers.map((l) => l.blur)) > CORNER) throw new Error('the corner pieces are too small');
  const box = roundedRectCoverage(size, { left: OUTSET, top: OUTSET, right: far, bottom: far, radius });
  const premultiplied = new Float64Array(size * size * 4);
  // The first layer is drawn on top, so they are laid down from the last.
  for (const layer of [...layers].reverse()) {
    const [r, g, b, alpha] = layer.colour;
    const grown = Math.max(radius + layer.spread, 0);
    const shape = roundedRectCoverage(size, {
      left: OUTSET + layer.x - layer.spread,
      top: OUTSET + layer.y - layer.spread,
      right: far + layer.x + layer.spread,
      bottom: far + layer.y + layer.spread,
      radius: grown,
    });
    const blurred = gaussianBlur(shape, size, layer.blur);
    for (let i = 0; i < size * size; i++) {
      const a = alpha * blurred[i];
      const keep = 1 - a;
      premultiplied[i * 4] = (r / 255) * a + premultiplied[i * 4] * keep;
      premultiplied[i * 4 + 1] = (g / 255) * a + premultiplied[i * 4 + 1] * keep;
      premultiplied[i * 4 + 2] = (b / 255) * a + premultiplied[i * 4 + 2] * keep;
      premultiplied[i * 4 + 3] = a + premultiplied[i * 4 + 3] * keep;
    }
  }
  const pixels = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; i++) {
    const a = premultiplied[i * 4 + 3] * (1 - box[i]);
    if (a <= 0) continue;
    for (let c = 0; c < 3; c++) pixels[i * 4 + c] = Math.round((premultiplied[i * 4 + c] / premultiplied[i * 4 + 3]) * 255);
    pixels[i * 4 + 3] = Math.round(a * 255);
  }
  return { size, pixels };
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function encodePng({ size, pixels }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits per channel, RGBA, no interlace
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rows.set(pixels.subarray(y * size * 4, (y + 1) * size * 4), y * (size * 4 + 1) + 1);
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// Reads an 8-bit RGB or RGBA PNG without interlacing (what encodePng writes and what a browser's
// screenshot gives) into RGBA pixels.
export function decodePng(bytes) {
  if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      const [depth, colourType, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colourType];
      if (depth !== 8 || !channels || interlace) throw new Error('only 8-bit RGB or RGBA PNGs without interlacing are read here');
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const rows = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const raw = new Uint8Array(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = rows[y * (stride + 1)];
    const line = rows.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? raw[y * stride + i - channels] : 0;
      const up = y > 0 ? raw[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? raw[(y - 1) * stride + i - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      };
      const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      if (predicted === undefined) throw new Error(`unknown PNG row filter ${filter}`);
      raw[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let c = 0; c < channels; c++) pixels[i * 4 + c] = raw[i * channels + c];
    if (channels === 3) pixels[i * 4 + 3] = 255;
  }
  return { width, height, pixels };
}

export function renderThemes() {
  const { shadow, radius } = readTokens();
  return Object.fromEntries(THEMES.map((theme) => [theme, renderShadow(shadowLayers(shadow, theme), radius)]));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  for (const [theme, image] of Object.entries(renderThemes())) {
    const file = join(root, imagePath(theme));
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, encodePng(image));
    console.log(`${imagePath(theme)} ${image.size}x${image.size}`);
  }
}
