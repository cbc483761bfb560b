import { describe, expect, it } from 'vitest';
import { safeColor } from '../../src/views/map/safeColor.js';
import {
  STRIP_STOPS,
  isPresetColor,
  parseHex,
  sliderPick,
  sliderValueOf,
  stripColorAt,
} from '../../src/views/map/colorStrip.js';
import { makeStateId, makeTransitionId } from '../../src/views/map/ids.js';

describe('safe state colour', () => {
  it.each([
    ['#abc', '#abc'],
    ['#A1B2C3', '#A1B2C3'],
    ['#a1b2c3d4', '#a1b2c3d4'],
    ['#abcd', '#6c7689'],
    ['abc123', '#6c7689'],
    ['red', '#6c7689'],
    ['#fff;background:url(x)', '#6c7689'],
    ['#fff" onclick="x', '#6c7689'],
    ['var(--color-brand)', '#6c7689'],
    [null, '#6c7689'],
    [42, '#6c7689'],
  ])('%s -> %s', (input, want) => {
    expect(safeColor(input)).toBe(want);
  });
});

describe('colour strip', () => {
  it.each([
    ['#2bb0c4', 360],
    ['#6c7689', 909],
    ['#e0524d', 0],
    ['#2b303a', 1000],
    ['#e3c133', 136],
  ])('slider position of %s is %i', (color, want) => {
    expect(sliderValueOf(color)).toBe(want);
  });

  it.each([
    ['#abc', [170, 187, 204]],
    ['abc', [170, 187, 204]],
    ['#123456', [18, 52, 86]],
    ['#1234', [0, 0, 0]],
    ['teal', [0, 0, 0]],
  ])('reads %s', (input, want) => {
    expect(parseHex(input)).toEqual(want);
  });

  it('gives every stop at its own position, the last one included', () => {
    STRIP_STOPS.forEach((stop, i) => expect(stripColorAt(i / 22)).toBe(stop));
    expect(stripColorAt(1)).toBe('#2b303a');
    expect(stripColorAt(2)).toBe('#2b303a');
    expect(stripColorAt('x')).toBe('#e0524d');
  });

  it('interpolates between stops', () => {
    expect(stripColorAt(0.5 / 22)).toBe('#e46846');
  });

  it.each([
    ['snaps within 0.012 of a stop', 450, { slider: 455, color: STRIP_STOPS[10] }],
    ['does not snap further away', 440, { slider: 440 }],
    ['clamps past the end', 1200, { slider: 1000, color: '#2b303a' }],
  ])('%s', (_l, v, want) => {
    expect(sliderPick(v)).toMatchObject(want);
  });

  it('knows the presets', () => {
    expect(isPresetColor('#2BB0C4')).toBe(true);
    expect(isPresetColor('#2bb0a6')).toBe(false);
  });
});

describe('ids', () => {
  it.each([
    [makeStateId, /^wfstate_[0-9a-f]{12}$/],
    [makeTransitionId, /^wftrans_[0-9a-f]{12}$/],
  ])('%o', (make, pattern) => {
    const a = make();
    expect(a).toMatch(pattern);
    expect(make()).not.toBe(a);
  });
});
