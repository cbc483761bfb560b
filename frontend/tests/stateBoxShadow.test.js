import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodePng, imagePath, renderThemes, shadowLayers, THEMES } from '../assets/stateBoxShadow.js';

describe('the state boxes’ shadow images', () => {
  it.each(THEMES)('public/ holds the %s image that the current tokens give', (theme) => {
    const committed = decodePng(readFileSync(join(import.meta.dirname, '..', imagePath(theme))));
    const current = renderThemes()[theme];
    expect([committed.width, committed.height]).toEqual([current.size, current.size]);
    // Stale after a change of --shadow-sm or --radius-md: run `node assets/stateBoxShadow.js`.
    expect(Buffer.from(committed.pixels).equals(Buffer.from(current.pixels))).toBe(true);
  });

  it('reads each theme’s layers of a light-dark() shadow', () => {
    const value = '0 1px 2px light-dark(rgb(46 38 28 / 8%), rgb(0 0 0 / 40%)), 1px -2px 3px 1px rgb(1 2 3 / 0.5)';
    expect(shadowLayers(value, 'dark')).toEqual([
      { x: 0, y: 1, blur: 2, spread: 0, colour: [0, 0, 0, 0.4] },
      { x: 1, y: -2, blur: 3, spread: 1, colour: [1, 2, 3, 0.5] },
    ]);
    expect(shadowLayers(value, 'light')[0].colour).toEqual([46, 38, 28, 0.08]);
  });

  it.each([
    ['a named colour', '0 1px 2px black', 'shadow layer without a colour: 0 1px 2px black'],
    ['an inset shadow', 'inset 0 1px 2px rgb(0 0 0 / 40%)', 'unsupported shadow length: inset'],
    ['a length in em', '0 0.1em 2px rgb(0 0 0 / 40%)', 'unsupported shadow length: 0.1em'],
  ])('refuses a shadow it cannot draw: %s', (_, value, message) => {
    expect(() => shadowLayers(value, 'light')).toThrow(new Error(message));
  });
});
