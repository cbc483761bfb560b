// Date arithmetic of the calendar: local midnights, the 42-day month grid starting on a Sunday,
// the markers a day shows, and the event record the editor sends. Days are built from calendar
// fields (year, month, day), never by adding 24-hour steps, so daylight-saving days stay whole.

export const DEFAULT_EMOJI = '⭐';
export const MAX_DAY_MARKERS = 10;
export const GRID_DAYS = 42;
export const WEEKDAY_KEYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];
export const EMOJI_PRESETS = [
  '⭐', '🔥', '🎯', '💡', '🎉', '📝', '🔗', '📎', '⏰', '🎨',
  '🚀', '❓', '💼', '🔔', '🌟', '💪', '🌈', '📌', '🏁', '🧭',
];

export function localMidnight(ms) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

export function monthStart(ms) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), 1).getTime();
}

export function shiftMonth(ms, delta) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth() + delta, 1).getTime();
}

export function sameLocalDay(a, b) {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
}

function dayKey(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
}

function hasStart(event) {
  return event && event.start_at !== null && event.start_at !== undefined && Number.isFinite(Number(event.start_at));
}

// The events of one day, in the order they are given.
export function eventsOnDay(events, dayMs) {
  return (events ?? []).filter((event) => hasStart(event) && sameLocalDay(Number(event.start_at), dayMs));
}

export function markerOf(event) {
  return event?.emoji || DEFAULT_EMOJI;
}

// One cell per day from the Sunday on or before the first of `visibleMonth`, 42 in all.
export function buildMonthCells(visibleMonth, events) {
  const first = new Date(monthStart(visibleMonth));
  const year = first.getFullYear();
  const month = first.getMonth();
  const byDay = new Map();
  for (const event of events ?? []) {
    if (!hasStart(event)) continue;
    const key = dayKey(Number(event.start_at));
    if (!byDay.has(key)) byDay.set(key, []);
    byDay.get(key).push(event);
  }
  const cells = [];
  for (let i = 0; i < GRID_DAYS; i += 1) {
    const date = new Date(year, month, 1 - first.getDay() + i);
    const dayEvents = byDay.get(dayKey(date.getTime())) ?? [];
    cells.push({
      timestamp: date.getTime(),
      date,
      inMonth: date.getMonth() === month,
      markers: dayEvents.slice(0, MAX_DAY_MARKERS).map(markerOf),
      overflow: Math.max(0, dayEvents.length - MAX_DAY_MARKERS),
    });
  }
  return cells;
}

// The record the event form sends: an all-day event at the selected day's local midnight.
export function buildEventRecord(form, selectedDate) {
  const description = String(form.description ?? '').trim();
  return {
    title: String(form.title ?? '').trim(),
    description: description === '' ? null : description,
    start_at: localMidnight(selectedDate),
    end_at: null,
    all_day: true,
    emoji: form.emoji || DEFAULT_EMOJI,
    repeat_rule: null,
    linked_idea_id: null,
    linked_todo_id: null,
  };
}

// The visible month as the web view's default locale writes it: full month name, numeric year.
export function formatMonthLabel(ms) {
  return new Date(ms).toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
}
