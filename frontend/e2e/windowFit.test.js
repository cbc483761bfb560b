// Layouts that must hold in a small window and in both languages, measured by where things
// land on screen: the map's opening view, the side rail's label, the editor's toolbar and the
// calendar's day form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { transitionsDone, withApp } from './harness.js';
import { mapReady } from './mapHelpers.js';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 800, height: 600 },
];
const LOCALES = ['zh', 'en'];
const EPS = 1;

const inWindow = (size, locale) => ({
  storage: { v4_locale: locale },
  contextOptions: { viewport: size },
});
const label = (size, locale) => `${size.width}×${size.height} ${locale}`;

test('the map opens with every box whole, or from the left-most and top-most box when they are larger', async () => {
  for (const size of SIZES) {
    await withApp({ contextOptions: { viewport: size } }, async ({ page }) => {
      await mapReady(page);
      const canvas = await page.locator('.map-canvas').boundingBox();
      const boxes = await page.locator('.state-node').evaluateAll((els) =>
        els.map((el) => {
          const r = el.getBoundingClientRect();
          return { id: el.dataset.stateId, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        }),
      );
      const span = {
        left: Math.min(...boxes.map((b) => b.left)),
        top: Math.min(...boxes.map((b) => b.top)),
        right: Math.max(...boxes.map((b) => b.right)),
        bottom: Math.max(...boxes.map((b) => b.bottom)),
      };
      const canvasRight = canvas.x + canvas.width;
      const canvasBottom = canvas.y + canvas.height;
      for (const b of boxes) {
        assert.ok(b.left >= canvas.x - EPS, `${size.width}×${size.height}: ${b.id} is cut off at the left edge`);
        assert.ok(b.top >= canvas.y - EPS, `${size.width}×${size.height}: ${b.id} is cut off at the top edge`);
      }
      if (span.right - span.left <= canvas.width) {
        assert.ok(span.right <= canvasRight + EPS, `${size.width}×${size.height}: boxes that fit show whole across`);
      } else {
        assert.ok(Math.abs(span.left - canvas.x - 16) <= EPS, `${size.width}×${size.height}: starts at the left-most box`);
      }
      if (span.bottom - span.top <= canvas.height) {
        assert.ok(span.bottom <= canvasBottom + EPS, `${size.width}×${size.height}: boxes that fit show whole down`);
      } else {
        assert.ok(Math.abs(span.top - canvas.y - 16) <= EPS, `${size.width}×${size.height}: starts at the top-most box`);
      }
    });
  }
});

test('the collapsed statistics tab reads as one sideways line in both languages', async () => {
  for (const locale of LOCALES) {
    await withApp(inWindow(SIZES[1], locale), async ({ page }) => {
      await mapReady(page);
      const tab = await page.locator('.idea-map-rail .side-rail-label').evaluate((el) => {
        const range = document.createRange();
        range.selectNodeContents(el);
        const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.left)));
        const spine = el.closest('.side-rail-spine').getBoundingClientRect();
        const toggle = el.parentElement.querySelector('.side-rail-toggle').getBoundingClientRect();
        const box = el.getBoundingClientRect();
        const fontSize = parseFloat(getComputedStyle(el).fontSize);
        return {
          text: el.textContent,
          lines: lines.size,
          box: { left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width, height: box.height },
          spine: { left: spine.left, right: spine.right, bottom: spine.bottom },
          toggleBottom: toggle.bottom,
          fontSize,
          // Upright Chinese in a vertical line stacks one character per row; sideways it reads as a line.
          orientation: getComputedStyle(el).textOrientation,
        };
      });
      const what = `${locale} "${tab.text}"`;
      assert.equal(tab.lines, 1, `${what}: one line`);
      assert.ok(tab.box.width <= tab.fontSize * 2, `${what}: one line thick (${tab.box.width}px)`);
      assert.ok(tab.box.height > tab.box.width * 2, `${what}: runs down the spine`);
      assert.ok(tab.box.left >= tab.spine.left && tab.box.right <= tab.spine.right, `${what}: inside the spine`);
      assert.ok(tab.box.top >= tab.toggleBottom && tab.box.bottom <= tab.spine.bottom, `${what}: below the toggle`);
      assert.equal(tab.orientation, 'sideways', `${what}: the characters lie along the line`);
    });
  }
});

const seedIdea = (host) => host.send('idea_add', { title: 'Tide notes on the shore', body: 'hello' });

// Opens the idea from its card; the tools panel opens with it.
async function openEditorWithTools(page) {
  await mapReady(page);
  await page.locator('.map-card').first().dblclick();
  await page.waitForSelector('.idea-editor .side-rail.is-expanded');
  await transitionsDone(page.locator('.idea-editor .side-rail')); // the rail's opening transition
}

test('the editor keeps its mode buttons on the toolbar row with the tools panel open', async () => {
  for (const size of SIZES) {
    for (const locale of LOCALES) {
      await withApp({ ...inWindow(size, locale), seed: seedIdea }, async ({ page }) => {
        await openEditorWithTools(page);
        const row = await page.locator('.md-toolbar').evaluate((bar) => {
          const rect = (el) => {
            const r = el.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
          };
          const tools = bar.querySelector('.md-tools');
          return {
            bar: rect(bar),
            modes: [...bar.querySelectorAll('.md-modes .v-filter-tab')].map(rect),
            tools: [...tools.querySelectorAll('.md-tool')].map(rect),
            toolsOverflow: tools.scrollWidth - tools.clientWidth,
          };
        });
        const what = label(size, locale);
        assert.equal(row.modes.length, 3);
        const tops = row.modes.map((m) => Math.round(m.top));
        assert.deepEqual(tops, [tops[0], tops[0], tops[0]], `${what}: the modes share one line`);
        const firstTool = row.tools[0];
        for (const m of row.modes) {
          assert.ok(m.left >= row.bar.left - EPS && m.right <= row.bar.right + EPS, `${what}: a mode button is cut off`);
          assert.ok(m.top < firstTool.bottom && m.bottom > firstTool.top, `${what}: the modes sit on the tools' row`);
        }
        // The tools may wrap onto further rows; on the modes' row they all come before the modes.
        const sharingTheRow = row.tools.filter((tool) => tool.top < row.modes[0].bottom && tool.bottom > row.modes[0].top);
        for (const tool of sharingTheRow) {
          assert.ok(row.modes[0].left >= tool.right - EPS, `${what}: the modes follow the tools`);
        }
        if (size.width === 1280) assert.ok(row.toolsOverflow <= 0, `${what}: every tool shows at full width`);
      });
    }
  }
});

// The window's own size and the smallest one it is used at.
const EDITOR_SIZES = [
  { width: 1180, height: 760 },
  { width: 800, height: 600 },
];

test('every Markdown tool shows whole and takes a click where it stands, with the tools panel open', async () => {
  for (const size of EDITOR_SIZES) {
    for (const locale of LOCALES) {
      await withApp({ ...inWindow(size, locale), seed: seedIdea }, async ({ page }) => {
        await openEditorWithTools(page);
        const seen = await page.locator('.md-tools').evaluate((tools) => {
          const box = tools.getBoundingClientRect();
          const modes = [...document.querySelectorAll('.md-modes .v-filter-tab')].map((el) => el.getBoundingClientRect());
          const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          return {
            hiddenSideways: tools.scrollWidth - tools.clientWidth,
            tools: [...tools.querySelectorAll('.md-tool')].map((el) => {
              const r = el.getBoundingClientRect();
              const x = r.left + r.width / 2;
              const y = r.top + r.height / 2;
              return {
                id: el.dataset.tool,
                inWindow: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
                inToolbar: r.left >= box.left && r.top >= box.top && r.right <= box.right && r.bottom <= box.bottom,
                clearOfModes: modes.every((m) => !overlaps(r, m)),
                // What a person's click at the middle of the button reaches.
                reached: el.contains(document.elementFromPoint(x, y)),
                x,
                y,
              };
            }),
          };
        });
        const what = label(size, locale);
        assert.equal(seen.tools.length, 13);
        assert.ok(seen.hiddenSideways <= 0, `${what}: the tools scroll sideways by ${seen.hiddenSideways}px`);
        for (const tool of seen.tools) {
          assert.ok(tool.inWindow, `${what}: ${tool.id} lies outside the window`);
          assert.ok(tool.inToolbar, `${what}: ${tool.id} is cut off by the toolbar`);
          assert.ok(tool.clearOfModes, `${what}: ${tool.id} runs under the mode switch`);
          assert.ok(tool.reached, `${what}: a click on ${tool.id} reaches something else`);
        }
        // A click where the last tool stands, without scrolling anything into view first.
        const rule = seen.tools.at(-1);
        assert.equal(rule.id, 'rule');
        await page.mouse.click(rule.x, rule.y);
        await page.waitForFunction(() => document.querySelector('.md-textarea').value.includes('\n---\n'));
        assert.equal(await page.locator('.md-tools').evaluate((tools) => tools.scrollLeft), 0);
      });
    }
  }
});

test('the calendar day form keeps Save and Delete in view in a small window', async () => {
  for (const locale of LOCALES) {
    // Two events of the day: the list above the form is long enough that the form runs below.
    const seed = async (host) => {
      for (const title of ['Launch', 'Review']) {
        await host.send('calendar_add', {
          title,
          description: 'A long description\n'.repeat(3),
          startAt: Date.now(),
          endAt: null,
          allDay: true,
          emoji: '🚀',
          repeatRule: null,
          linkedIdeaId: null,
          linkedTodoId: null,
        });
      }
    };
    await withApp({ ...inWindow(SIZES[1], locale), seed }, async ({ page }) => {
      await page.locator('.rail-item[data-module="calendar"]').click();
      await page.locator('.calendar-browse .day-cell').nth(41).waitFor();
      await page.locator('.calendar-browse .day-cell.selected').click();
      await page.locator('.event-item').first().click();
      await page.locator('.event-editor .v-button--danger').waitFor();
      const seen = await page.evaluate(() => {
        const view = document.querySelector('.calendar-view');
        const port = view.getBoundingClientRect();
        const visible = (el) => {
          const r = el.getBoundingClientRect();
          return r.top >= port.top && r.bottom <= port.bottom && r.left >= port.left && r.right <= port.right;
        };
        const buttons = [...document.querySelectorAll('.event-editor .editor-actions button')];
        const form = document.querySelector('.event-editor').getBoundingClientRect();
        return {
          scrolled: view.scrollTop,
          formRunsBelow: form.bottom > port.bottom,
          buttons: buttons.map((b) => [b.textContent.trim(), visible(b)]),
        };
      });
      assert.equal(seen.scrolled, 0);
      assert.ok(seen.formRunsBelow, `${locale}: the form is taller than what shows (the case this guards)`);
      assert.equal(seen.buttons.length, 2);
      for (const [name, visible] of seen.buttons) assert.ok(visible, `${locale}: "${name}" is out of view`);
    });
  }
});

// Nothing lies over a control of the day form: the point at the middle of each control that
// shows belongs to that control, with the marker grid closed and open.
async function coveredControls(page) {
  return page.evaluate(() => {
    const port = document.querySelector('.calendar-view').getBoundingClientRect();
    const controls = [...document.querySelectorAll('.event-editor :is(button, input, textarea)')];
    return controls
      .map((el) => {
        const r = el.getBoundingClientRect();
        const x = r.left + r.width / 2;
        const y = r.top + r.height / 2;
        if (y < port.top || y > port.bottom || x < port.left || x > port.right) return null;
        const hit = document.elementFromPoint(x, y);
        return el.contains(hit) ? null : `${el.getAttribute('aria-label') || el.textContent.trim()} under ${hit?.className}`;
      })
      .filter(Boolean);
  });
}

test('the calendar day form: a click on the marker opens the picker, and nothing lies over a control', async () => {
  for (const size of SIZES) {
    await withApp(inWindow(size, 'zh'), async (app) => {
      const { page } = app;
      const what = `${size.width}×${size.height}`;
      await page.locator('.rail-item[data-module="calendar"]').click();
      await page.locator('.calendar-browse .day-cell').nth(41).waitFor();
      await page.locator('.calendar-browse .day-cell.selected').click();
      await page.getByPlaceholder('事件标题').fill('Launch');
      assert.deepEqual(await coveredControls(page), [], `${what}: a control is covered`);

      // Where a person sees the marker, not where the element is: a click there must reach it.
      const marker = page.getByRole('button', { name: '打开表情选择器' });
      await marker.scrollIntoViewIfNeeded();
      const at = await marker.boundingBox();
      await page.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
      await page.locator('.emoji-grid').waitFor();
      assert.equal(await marker.getAttribute('aria-expanded'), 'true', `${what}: the picker is open`);
      assert.deepEqual(await coveredControls(page), [], `${what}: a control is covered with the picker open`);
      assert.deepEqual(app.commandsNamed('calendar_add'), [], `${what}: nothing was saved`);
    });
  }
});
