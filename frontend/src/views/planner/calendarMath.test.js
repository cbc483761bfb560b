// A zone with daylight saving: a grid built from 24-hour steps would drift off midnight here.
process.env.TZ = 'America/New_York';

import { describe, expect, test } from 'vitest';
import { buildEventRecord, buildMonthCells, localMidnight, shiftMonth, monthStart } from './calendarMath.js';

const at = (y, m, d, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const ymd = (cell) => [cell.date.getFullYear(), cell.date.getMonth() + 1, cell.date.getDate()];

describe('the month grid', () => {
  test.each([
    ['a month starting on a Wednesday (July 2026)', at(2026, 7, 1), [2026, 6, 28], [2026, 8, 8]],
    ['a month starting on a Sunday (March 2026, with the clock change)', at(2026, 3, 1), [2026, 3, 1], [2026, 4, 11]],
    ['a month starting on a Saturday (August 2026)', at(2026, 8, 15, 13), [2026, 7, 26], [2026, 9, 5]],
    ['November 2026 (clocks go back)', at(2026, 11, 1), [2026, 11, 1], [2026, 12, 12]],
  ])('%s', (_label, visible, first, last) => {
    const cells = buildMonthCells(visible, []);
    expect(cells).toHaveLength(42);
    expect(ymd(cells[0])).toEqual(first);
    expect(cells[0].date.getDay()).toBe(0);
    expect(ymd(cells[41])).toEqual(last);
    for (const cell of cells) {
      expect(cell.timestamp).toBe(localMidnight(cell.timestamp));
      expect(cell.date.getHours()).toBe(0);
    }
    const month = new Date(visible).getMonth();
    expect(cells.filter((c) => c.inMonth).every((c) => c.date.getMonth() === month)).toBe(true);
    expect(cells.filter((c) => !c.inMonth).every((c) => c.date.getMonth() !== month)).toBe(true);
    // Consecutive days, none skipped or doubled.
    for (let i = 1; i < cells.length; i += 1) {
      const next = new Date(cells[i - 1].date);
      next.setDate(next.getDate() + 1);
      expect(ymd(cells[i])).toEqual([next.getFullYear(), next.getMonth() + 1, next.getDate()]);
    }
  });

  test.each([
    ['twelve events give ten markers and an overflow of two', 12, 10, 2],
    ['ten events give ten markers and no overflow', 10, 10, 0],
    ['one event gives one marker', 1, 1, 0],
  ])('%s', (_label, count, markers, overflow) => {
    const events = Array.from({ length: count }, (_, i) => ({
      id: `event_${i}`,
      start_at: at(2026, 7, 14, i % 24, 30),
      emoji: i === 0 ? null : '🔥',
    }));
    const cell = buildMonthCells(at(2026, 7, 1), events).find((c) => ymd(c).join('-') === '2026-7-14');
    expect(cell.markers).toHaveLength(markers);
    expect(cell.markers[0]).toBe('⭐');
    expect(cell.overflow).toBe(overflow);
  });

  test('an event belongs to its local day, not to the UTC day', () => {
    // 23:30 local on the 14th is already the 15th in UTC.
    expect(new Date(at(2026, 7, 14, 23, 30)).getUTCDate()).toBe(15);
    const cells = buildMonthCells(at(2026, 7, 1), [{ id: 'e', start_at: at(2026, 7, 14, 23, 30), emoji: '🎯' }]);
    const byDay = Object.fromEntries(cells.map((c) => [ymd(c).join('-'), c.markers]));
    expect(byDay['2026-7-14']).toEqual(['🎯']);
    expect(byDay['2026-7-15']).toEqual([]);
  });

  test('months move by calendar month from any day', () => {
    expect(shiftMonth(at(2026, 1, 31, 15), 1)).toBe(at(2026, 2, 1));
    expect(shiftMonth(at(2026, 1, 10), -1)).toBe(at(2025, 12, 1));
    expect(monthStart(at(2026, 3, 29, 5))).toBe(at(2026, 3, 1));
  });
});

describe('the event record', () => {
  test.each([
    [
      'a new event with a description',
      { title: '  Launch  ', description: ' notes ', emoji: '🚀' },
      at(2026, 3, 8, 14),
      { title: 'Launch', description: 'notes', start_at: at(2026, 3, 8), emoji: '🚀' },
    ],
    [
      'a blank description and no marker',
      { title: 'Tea', description: '   ', emoji: '' },
      at(2026, 11, 1),
      { title: 'Tea', description: null, start_at: at(2026, 11, 1), emoji: '⭐' },
    ],
  ])('%s', (_label, form, selected, expected) => {
    expect(buildEventRecord(form, selected)).toEqual({
      ...expected,
      end_at: null,
      all_day: true,
      repeat_rule: null,
      linked_idea_id: null,
      linked_todo_id: null,
    });
  });
});
