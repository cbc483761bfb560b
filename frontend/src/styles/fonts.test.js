import { expect, test } from 'vitest';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const frontend = join(dirname(fileURLToPath(import.meta.url)), '../..');
const read = (path) => readFileSync(join(frontend, path));
const fromPackage = (file) => read(`node_modules/@fontsource/ibm-plex-sans/${file}`);

// The shipped fonts are the npm package's files under the names the style
// sheet uses; a package update that changes them must be copied over again.
test.each([
  ['public/fonts/ibm-plex-sans-regular.woff2', 'files/ibm-plex-sans-latin-400-normal.woff2'],
  ['public/fonts/ibm-plex-sans-medium.woff2', 'files/ibm-plex-sans-latin-500-normal.woff2'],
  ['public/fonts/ibm-plex-sans-semibold.woff2', 'files/ibm-plex-sans-latin-600-normal.woff2'],
  ['public/fonts/ibm-plex-sans-bold.woff2', 'files/ibm-plex-sans-latin-700-normal.woff2'],
  ['public/fonts/OFL.txt', 'LICENSE'],
])('%s is the package file %s', (shipped, packaged) => {
  expect(read(shipped).equals(fromPackage(packaged))).toBe(true);
});

test('the style sheet loads each shipped font', () => {
  const css = read('src/styles/fonts.css').toString();
  for (const weight of ['regular', 'medium', 'semibold', 'bold']) {
    expect(css).toContain(`url("/fonts/ibm-plex-sans-${weight}.woff2")`);
  }
});
