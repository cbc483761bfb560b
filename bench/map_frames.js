// The idea map under load: a vault of 10,000 ideas, 9,000 of them in one state (Active), shown
// in headless chromium against the real command host. Prints, as the median of several runs:
// the time from the ideas module's mount to the map's first complete frame, the frame times while
// a card is dragged across the canvas and while the canvas is panned, and how many card elements
// the DOM holds (the virtual lists keep it small).
//
//   cd frontend && npm run build && cd .. && node bench/map_frames.js [VAULT]
//
// VAULT: an existing vault made by an earlier run (kept when given); else one is made in a
// temporary folder (about a minute). The host is $LUMENO_CMDHOST or build/bin/lumeno-cmdhost.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { makeVault } from './make_vault.js';
import { CmdHost } from '../frontend/e2e/cmdhost.js';
import { startApp, closeBrowser } from '../frontend/e2e/pageApp.js';

const RUNS = 3;
const TOTAL = 10000;
const IN_ONE_STATE = 9000;
const CROWDED = 'wfstate_active';
const MOVE_MS = 2000;

// Runs in the page from its first moment: notes when the ideas module mounts and when the map
// first shows its boxes and cards, two frames later (the frame that holds them is painted).
function watchMap() {
  window.__mapTimes = {};
  // The time spent waiting for the host, to tell it apart from the page's own work.
  window.__waits = [];
  const shell = window.__LUMENO_SHELL__;
  if (shell) {
    const invoke = shell.invoke.bind(shell);
    shell.invoke = (command, args) => {
      const start = performance.now();
      const settle = () => window.__waits.push({ command, start, end: performance.now() });
      const answer = invoke(command, args);
      answer.then(settle, settle);
      return answer;
    };
  }
  const look = () => {
    const t = window.__mapTimes;
    if (!t.mount && document.querySelector('.idea-map-workspace')) t.mount = performance.now();
    if (t.mount && !t.ready && document.querySelector('.map-canvas.is-ready .map-card') && !document.querySelector('.idea-map-loading')) {
      t.ready = performance.now();
      requestAnimationFrame(() => requestAnimationFrame(() => (t.frame = performance.now())));
    }
  };
  new MutationObserver(look).observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
}

// Frame times (ms between animation frames) while `gesture` runs.
async function frameTimes(page, gesture) {
  await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (window.__recording) requestAnimationFrame(tick);
    };
    window.__recording = true;
    requestAnimationFrame(tick);
  });
  await gesture();
  return page.evaluate(() => {
    window.__recording = false;
    return window.__frames.slice(1);
  });
}

// Moves the pointer from `from` to `to` over MOVE_MS at about 60 events a second, as a hand does.
async function sweep(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const steps = Math.round(MOVE_MS / 16);
  const started = Date.now();
  for (let i = 1; i <= steps; i += 1) {
    const f = i / steps;
    await page.mouse.move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
    const due = started + i * 16 - Date.now();
    if (due > 0) await new Promise((r) => setTimeout(r, due));
  }
  await page.mouse.up();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const summary = (frames) => ({
  median: median(frames),
  p95: percentile(frames, 0.95),
  fps: 1000 / (frames.reduce((a, b) => a + b, 0) / frames.length),
});

async function runOnce(vault) {
  const app = await startApp({ vault, beforeLoad: (context) => context.addInitScript(watchMap) });
  try {
    const { page } = app;
    await page.waitForFunction(() => window.__mapTimes.frame, null, { timeout: 60000 });
    const times = await page.evaluate(() => window.__mapTimes);
    // Waiting for the host between mount and the first frame (the map's calls run partly in parallel).
    const hostWait = await page.evaluate(({ from, to }) => {
      const spans = window.__waits.filter((w) => w.end > from && w.start < to).map((w) => [Math.max(w.start, from), Math.min(w.end, to)]);
      spans.sort((a, b) => a[0] - b[0]);
      let total = 0;
      let reach = -Infinity;
      for (const [a, b] of spans) {
        if (b <= reach) continue;
        total += b - Math.max(a, reach);
        reach = b;
      }
      return total;
    }, { from: times.mount, to: times.frame });
    const cards = await page.locator('.map-card').count();
    const crowded = await page.locator(`[data-state-id="${CROWDED}"] .map-card`).count();

    const canvas = await page.locator('.map-canvas').boundingBox();
    const card = await page.locator(`[data-state-id="${CROWDED}"] .map-card`).first().boundingBox();
    const drag = await frameTimes(page, () =>
      sweep(page, { x: card.x + 20, y: card.y + card.height / 2 }, { x: canvas.x + canvas.width - 80, y: canvas.y + 60 }),
    );
    await page.waitForTimeout(600);
    const pan = await frameTimes(page, () =>
      sweep(page, { x: canvas.x + 30, y: canvas.y + canvas.height - 30 }, { x: canvas.x + canvas.width - 30, y: canvas.y + 30 }),
    );
    return { firstFrame: times.frame - times.mount, hostWait, cards, crowded, drag: summary(drag), pan: summary(pan) };
  } finally {
    await app.close();
  }
}

let vault = process.argv[2];
let madeDir = null;
if (!vault) {
  madeDir = await mkdtemp(path.join(tmpdir(), 'lumeno-map-bench-'));
  vault = path.join(madeDir, 'vault');
  console.log(`making a vault of ${TOTAL} ideas, ${IN_ONE_STATE} of them in ${CROWDED}…`);
  await makeVault(vault, TOTAL, (i, mapStates) => {
    if (i < IN_ONE_STATE) return CROWDED;
    const others = mapStates.filter((id) => id !== CROWDED);
    return others[i % others.length];
  });
}
// No welcome cards and no first-start dialog over the map while it is measured.
const host = new CmdHost(vault);
await host.send('welcome_seeded_mark');
await host.close();
try {
  const runs = [];
  for (let i = 0; i < RUNS; i += 1) {
    const r = await runOnce(vault);
    runs.push(r);
    console.log(
      `run ${i + 1}: first frame ${r.firstFrame.toFixed(0)} ms after mount (${r.hostWait.toFixed(0)} ms of it waiting for the host); ${r.cards} card elements (${r.crowded} in the box of ${IN_ONE_STATE}); ` +
        `drag frames median ${r.drag.median.toFixed(1)} ms, p95 ${r.drag.p95.toFixed(1)} ms (${r.drag.fps.toFixed(0)} fps); ` +
        `pan frames median ${r.pan.median.toFixed(1)} ms, p95 ${r.pan.p95.toFixed(1)} ms (${r.pan.fps.toFixed(0)} fps)`,
    );
  }
  const m = (pick) => median(runs.map(pick));
  console.log(
    `median of ${RUNS}: first frame ${m((r) => r.firstFrame).toFixed(0)} ms (host ${m((r) => r.hostWait).toFixed(0)} ms, page ${m((r) => r.firstFrame - r.hostWait).toFixed(0)} ms); card elements ${m((r) => r.cards)}; ` +
      `drag ${m((r) => r.drag.median).toFixed(1)} ms/frame (p95 ${m((r) => r.drag.p95).toFixed(1)}, ${m((r) => r.drag.fps).toFixed(0)} fps); ` +
      `pan ${m((r) => r.pan.median).toFixed(1)} ms/frame (p95 ${m((r) => r.pan.p95).toFixed(1)}, ${m((r) => r.pan.fps).toFixed(0)} fps)`,
  );
} finally {
  await closeBrowser();
  if (madeDir) await rm(madeDir, { recursive: true, force: true });
}
