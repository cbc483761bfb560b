import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

// The harness runs in Asia/Shanghai (UTC+8): local midnight of 20 July 2026 is 16:00 UTC the day before.
const NOW = new Date('2026-07-15T10:30:00+08:00');
const midnight = (day) => new Date(`2026-07-${String(day).padStart(2, '0')}T00:00:00+08:00`).getTime();
const fixedClock = (context) => context.clock.setFixedTime(NOW);

async function openCalendar(page) {
  await page.locator('.rail-item[data-module="calendar"]').click();
  await page.locator('.calendar-browse .day-cell').nth(41).waitFor();
}

const cellOf = (page, day) => page.locator(`.calendar-view .day-cell[data-date="${midnight(day)}"]`).first();

test('the month has 42 cells from the Sunday before the first, under the weekday row', async () => {
  for (const locale of ['zh', 'en']) {
    await withApp({ beforeLoad: fixedClock, storage: { v4_locale: locale } }, async ({ page }) => {
      await openCalendar(page);
      const grid = page.locator('.calendar-browse .month-grid');
      assert.deepEqual(await grid.locator('.weekday').allTextContents(), ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
      const cells = grid.locator('.day-cell');
      assert.equal(await cells.count(), 42);
      const days = await cells.evaluateAll((els) => els.map((el) => [el.querySelector('.day-number').textContent, el.classList.contains('muted')]));
      assert.deepEqual(days.slice(0, 4), [['28', true], ['29', true], ['30', true], ['1', false]]);
      assert.deepEqual(days.at(-1), ['8', true]);
      assert.equal(await grid.locator('.day-cell.selected .day-number').textContent(), '15', 'today is marked');
      assert.match(await page.locator('.month-label').textContent(), locale === 'zh' ? /2026年7月/ : /July 2026|2026年7月/);
    });
  }
});

test('a new event on a chosen day is sent as an all-day record at local midnight', async () => {
  await withApp({ beforeLoad: fixedClock, storage: { v4_locale: 'en' } }, async (app) => {
    const { page } = app;
    await openCalendar(page);
    await cellOf(page, 20).click();
    await page.getByText('No events on this date').waitFor();
    await page.getByRole('button', { name: 'Save' }).click();
    assert.equal(app.commandsNamed('calendar_add').length, 0, 'a blank title saves nothing');

    await page.getByPlaceholder('Event title').fill('  Launch  ');
    await page.getByRole('button', { name: 'Open emoji picker' }).click();
    assert.equal(await page.locator('.emoji-option').count(), 20);
    await page.getByRole('button', { name: '🚀', exact: true }).click();
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('heading', { name: 'Edit event' }).waitFor();

    assert.deepEqual(app.commandsNamed('calendar_add').map((c) => c.args), [
      {
        title: 'Launch',
        description: null,
        startAt: midnight(20),
        endAt: null,
        allDay: true,
        emoji: '🚀',
        repeatRule: null,
        linkedIdeaId: null,
        linkedTodoId: null,
      },
    ]);
    assert.equal((await page.locator('.event-item[aria-pressed="true"]').textContent()).replace(/\s+/g, ' ').trim(), '🚀 Launch');
  });
});

test('a day with twelve events shows ten markers and "…", a day with ten shows no mark', async () => {
  const seed = async (host) => {
    for (const [day, count] of [[9, 12], [10, 10]]) {
      for (let i = 0; i < count; i += 1) {
        await host.send('calendar_add', { title: `E${i}`, startAt: midnight(day) + i * 3600000, allDay: true, emoji: i === 0 ? '🔥' : null });
      }
    }
  };
  await withApp({ beforeLoad: fixedClock, seed }, async ({ page }) => {
    await openCalendar(page);
    await cellOf(page, 9).locator('.marker').nth(9).waitFor();
    for (const [day, overflow] of [[9, 1], [10, 0]]) {
      const cell = cellOf(page, day);
      assert.equal(await cell.locator('.marker').count(), 10);
      assert.equal(await cell.locator('.overflow').count(), overflow);
    }
    assert.equal(
      await cellOf(page, 9).locator('.day-markers').getAttribute('aria-label'),
      ['🔥', ...Array(9).fill('⭐')].join(' '),
    );
  });
});

test('deleting asks first, then sends calendar_delete with its reason', async () => {
  let id;
  const seed = async (host) => {
    id = await host.send('calendar_add', { title: 'Dentist', startAt: midnight(22), allDay: true, emoji: '⏰' });
  };
  await withApp({ beforeLoad: fixedClock, seed }, async (app) => {
    const { page } = app;
    await openCalendar(page);
    await cellOf(page, 22).click();
    await page.locator('.event-item', { hasText: 'Dentist' }).click();
    await page.getByRole('heading', { name: '编辑事件' }).waitFor();
    assert.equal(await page.getByPlaceholder('事件标题').inputValue(), 'Dentist');

    const asked = [];
    page.once('dialog', (dialog) => {
      asked.push(dialog.message());
      dialog.dismiss();
    });
    await page.getByRole('button', { name: '删除' }).click();
    await app.settle();
    assert.deepEqual(asked, ['确认删除此事件？']);
    assert.equal(app.commandsNamed('calendar_delete').length, 0, 'no answer, no command');

    page.once('dialog', (dialog) => dialog.accept());
    await page.getByRole('button', { name: '删除' }).click();
    await page.getByRole('heading', { name: '创建事件' }).waitFor();
    assert.deepEqual(app.commandsNamed('calendar_delete').map((c) => c.args), [{ id, reason: '从桌面界面删除' }]);
    assert.equal(await page.locator('.event-item').count(), 0);
  });
});

test('below 1024 px the edit columns stack', async () => {
  await withApp({ beforeLoad: fixedClock, contextOptions: { viewport: { width: 900, height: 800 } } }, async ({ page }) => {
    await openCalendar(page);
    await cellOf(page, 16).click();
    const boxes = await page.locator('.calendar-edit > *').evaluateAll((els) => els.map((el) => el.getBoundingClientRect().left));
    assert.equal(new Set(boxes).size, 1, 'one column');
  });
});

test('an event opened from the search shows its own day in edit mode, outside the visible month too', async () => {
  let id;
  const seed = async (host) => {
    id = await host.send('calendar_add', { title: 'Harvest fair', startAt: new Date('2026-09-03T15:00:00+08:00').getTime(), allDay: true, emoji: '🌈' });
  };
  await withApp({ beforeLoad: fixedClock, seed }, async (app) => {
    const { page } = app;
    await page.getByRole('combobox', { name: '搜索全部…' }).pressSequentially('harvest', { delay: 40 });
    await page.locator('.global-search-row[data-kind="events"]').click();
    await page.getByRole('heading', { name: '编辑事件' }).waitFor();
    assert.equal(await page.getByPlaceholder('事件标题').inputValue(), 'Harvest fair');
    assert.deepEqual(app.commandsNamed('calendar_get').map((c) => c.args), [{ id }]);
    assert.equal(await page.locator('.event-item[aria-pressed="true"]').count(), 1, 'the event list is that of 3 September');
    assert.equal(await page.locator('.calendar-side .day-cell.selected').count(), 0, 'July shows no marked day');
  });
});
