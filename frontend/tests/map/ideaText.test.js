import { describe, expect, it } from 'vitest';
import { previewBody, tileExcerpt, timeSince } from '../../src/views/map/ideaText.js';
import { statusListIdeas } from '../../src/views/map/statusList.js';
import { visibleRowRange } from '../../src/views/map/virtualRows.js';

describe('text of a card', () => {
  it.each([
    ['a'.repeat(121), `${'a'.repeat(120)}…`],
    ['a'.repeat(120), 'a'.repeat(120)],
    ['  padded  ', 'padded'],
    [null, ''],
  ])('tile excerpt of %s', (body, want) => {
    expect(tileExcerpt(body)).toBe(want);
  });

  it.each([
    ['one  two\n\nthree', 'one two three'],
    ['   ', ''],
    [`${'x '.repeat(150)}`, `${'x '.repeat(100).slice(0, 200)}…`],
  ])('preview of %j', (body, want) => {
    expect(previewBody(body)).toBe(want);
  });

  const now = 1_700_000_000_000;
  it.each([
    [now - 59_000, { key: 'common.justNow' }],
    [now - 5 * 60_000, { text: '5m' }],
    [now - 61 * 60_000, { text: '1h' }],
    [now - 3 * 86_400_000 - 5, { text: '3d' }],
    [0, null],
    [undefined, null],
  ])('time since %s', (at, want) => {
    expect(timeSince(at, now)).toEqual(want);
  });

  it('shows the date after a week', () => {
    expect(timeSince(now - 8 * 86_400_000, now, 'en-GB').text).toMatch(/\d{2}\/\d{2}\/\d{4}/);
  });
});

describe('status list', () => {
  const ideas = [
    { id: '1', title: 'Tea', updated_at: 10 },
    { id: '2', title: 'Coffee', body: 'strong TEA', updated_at: 30 },
    { id: '3', title: 'Water' },
  ];
  it.each([
    ['', ['2', '1', '3']],
    ['  tea ', ['2', '1']],
    ['milk', []],
  ])('query %j', (q, want) => {
    expect(statusListIdeas(ideas, q).map((i) => i.id)).toEqual(want);
  });
});

describe('virtual rows', () => {
  it.each([
    [9000, 0, 320, { start: 0, end: 12 }],
    [9000, 4000, 320, { start: 96, end: 112 }],
    [9000, 0, 0, { start: 0, end: 12 }],
    [35, 1000, 320, { start: 21, end: 35 }],
  ])('%i rows scrolled to %i in %i px', (count, top, height, want) => {
    expect(visibleRowRange(count, top, height)).toEqual(want);
  });
});
