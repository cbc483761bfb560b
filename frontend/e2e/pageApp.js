// The page in a browser, as the tests and the benchmarks drive it: one headless Debian chromium
// for the whole run, a fresh browser context per app, the built page (frontend/dist) served under
// a made-up https origin, and the shell's bridge injected so that every command reaches a real
// lumeno-cmdhost on a temporary vault. Tests import it through harness.js; see e2e/README.md.
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CmdHost } from './cmdhost.js';
import { bridgeInitScript } from './bridgeInitScript.js';
import { pageSettleInitScript } from './pageSettle.js';

export const ORIGIN = 'https://lumeno.test';
export const CHROMIUM_PATH = '/usr/bin/chromium';
export const BROWSER_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];
export const CONTEXT_OPTIONS = {
  locale: 'zh-CN',
  timezoneId: 'Asia/Shanghai',
  viewport: { width: 1280, height: 800 },
};

const frontendDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const distDir = path.join(frontendDir, 'dist');
// The same page with its modules on `window.__lumeno` (npm run build:e2e; e2e/fixture/).
const fixtureDir = path.join(frontendDir, 'dist-e2e');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

let browserPromise = null;
let hideScrollBars = true;

// Headless chromium hides every scroll bar unless told otherwise; a test file about them calls
// this before its first app.
export function showScrollBars() {
  if (browserPromise) throw new Error('showScrollBars: the browser is already running');
  hideScrollBars = false;
}

export function browser() {
  browserPromise ??= chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: BROWSER_ARGS,
    ignoreDefaultArgs: hideScrollBars ? [] : ['--hide-scrollbars'],
  });
  return browserPromise;
}

export async function closeBrowser() {
  if (!browserPromise) return;
  const launched = await browserPromise;
  browserPromise = null;
  await launched.close();
}

// Serves a build like the shell serves the embedded page: a path that is not a file falls back
// to "/index.html". Nothing outside the made-up origin is reachable.
async function servePage(root, route) {
  const url = new URL(route.request().url());
  if (url.origin !== ORIGIN) return route.abort();
  let file = path.join(root, decodeURIComponent(url.pathname));
  if (!file.startsWith(root + path.sep) || !existsSync(file) || url.pathname === '/') file = path.join(root, 'index.html');
  try {
    const body = await readFile(file);
    return route.fulfill({ status: 200, body, contentType: MIME[path.extname(file)] ?? 'application/octet-stream' });
  } catch {
    return route.fulfill({ status: 404, body: '' });
  }
}

function applyInitialStorage(entries) {
  if (sessionStorage.getItem('__harnessStorageApplied')) return;
  sessionStorage.setItem('__harnessStorageApplied', '1');
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
}

// Starts one app: a host on a fresh temporary vault (or `vault`), a new context with the bridge,
// and a page that has loaded the built page. `storage` presets local storage once (a reload
// keeps what the page wrote); `seed(host)` runs before the page loads; `fixture` serves the
// test build whose modules the test can reach through `window.__lumeno`. A fresh vault is marked
// as welcomed (no welcome cards, no first-start dialog over the page) unless `firstStart` is set.
export async function startApp({ vault, role, storage, seed, beforeLoad, contextOptions, fixture = false, waitForShell = true, firstStart = false } = {}) {
  const root = fixture ? fixtureDir : distDir;
  if (!existsSync(path.join(root, 'index.html'))) {
    throw new Error(`${path.relative(frontendDir, root)} is missing: run \`npm run ${fixture ? 'build:e2e' : 'build'}\` first`);
  }
  const tempVault = vault ? null : await mkdtemp(path.join(tmpdir(), 'lumeno-e2e-'));
  const host = new CmdHost(vault ?? path.join(tempVault, 'vault'), { role });
  // The host opens its vault and takes the seeds while chromium makes the context: each start
  // takes the better part of a second on a busy machine, and neither needs the other.
  const hostSeeded = (async () => {
    if (!vault && !firstStart) await host.send('welcome_seeded_mark');
    if (seed) await seed(host);
  })();
  hostSeeded.catch(() => {}); // awaited below, where a failure closes the app
  const commands = [];
  const windowEvents = [];
  const consoleMessages = [];
  const pageErrors = [];

  const context = await (await browser()).newContext({ ...CONTEXT_OPTIONS, ...contextOptions });
  await context.route('**/*', (route) => servePage(root, route));
  await context.exposeBinding('__lumenoHarnessInvoke', async (_source, command, args) => {
    commands.push({ command, args });
    // The answer travels as its JSON text: a large list crosses to the page far faster so.
    return host.requestLine(command, args);
  });
  await context.exposeBinding('__lumenoHarnessWindow', (_source, name) => {
    windowEvents.push(name);
  });
  await context.addInitScript(bridgeInitScript);
  await context.addInitScript(pageSettleInitScript);
  if (storage) await context.addInitScript(applyInitialStorage, storage);

  const page = await context.newPage();
  page.on('console', (msg) => consoleMessages.push({ type: msg.type(), text: msg.text() }));
  page.on('pageerror', (err) => pageErrors.push(err));

  const app = {
    page,
    context,
    host,
    /** Every command the page sent, in order: {command, args} with args exactly as sent. */
    commands,
    /** What the page did to its window: 'close-requested', 'close-prevented', 'close', 'destroyed'. */
    windowEvents,
    consoleMessages,
    pageErrors,
    /** Sends a command straight to the host (not recorded); resolves with its value. */
    seed: (cmd, args = {}) => host.send(cmd, args),
    commandsNamed: (name) => commands.filter((c) => c.command === name),
    clearCommands: () => commands.splice(0),
    /** The shell sends an event to the page; resolves with the number of listeners reached. */
    emit: (event, payload = null) =>
      page.evaluate(([e, p]) => window.__lumenoHarness.emit(e, p), [event, payload]),
    /** Resolves once the page listens for `event` (some listeners come with a module loaded later). */
    listening: (event) => page.waitForFunction((e) => window.__lumenoHarness.listening(e), event),
    /**
     * Resolves once the page has done what it was going to do: every command it sent answered,
     * every timer it set that falls due within `within` ms run (or cancelled), two frames drawn.
     */
    settle: ({ within = 500, limit = 15000 } = {}) =>
      page.evaluate(([w, l]) => window.__lumenoSettle(w, l), [within, limit]),
    /** From now on `command` fails with exactly `failure` (a text, as the shell rejects) without
     *  reaching the host; null sends it to the host again. */
    refuse: (command, failure) =>
      page.evaluate(([c, f]) => window.__lumenoHarness.standIn(c, f === null ? null : { refuse: f }), [command, failure]),
    /** From now on `command` gets no answer (the page's own time-out ends its wait). */
    silence: (command) => page.evaluate((c) => window.__lumenoHarness.standIn(c, { silent: true }), command),
    /** The user closes the window; resolves with 'prevented' or 'destroyed'. */
    requestClose: () => page.evaluate(() => window.__lumenoHarness.requestClose()),
    /** Loads the page again and waits for the shell. */
    reload: async () => {
      await page.reload();
      await waitForAppShell(page);
    },
    async close() {
      try {
        await context.close();
        await host.close();
      } finally {
        if (tempVault) await rm(tempVault, { recursive: true, force: true });
      }
    },
  };

  try {
    await hostSeeded;
    if (beforeLoad) await beforeLoad(context);
    // Without waiting for the shell, return as soon as the navigation commits: the splash is
    // then still to be seen.
    await page.goto(`${ORIGIN}/`, { waitUntil: waitForShell ? 'load' : 'commit' });
    if (waitForShell) await waitForAppShell(page);
  } catch (err) {
    await app.close();
    throw err;
  }
  return app;
}

/** Resolves once every image inside `locator` has loaded or failed: its handlers would have run. */
export function imagesDone(locator) {
  return locator.evaluate((root) =>
    Promise.all(
      [...root.querySelectorAll('img')].map(
        (img) =>
          img.complete ||
          new Promise((resolve) => {
            img.addEventListener('load', resolve, { once: true });
            img.addEventListener('error', resolve, { once: true });
          }),
      ),
    ),
  );
}

/** Resolves once no transition or animation runs on the element of `locator` or inside it. */
export function transitionsDone(locator) {
  return locator.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished.catch(() => {}))));
}

export function waitForAppShell(page, timeout = 10000) {
  return page.waitForSelector('.app-shell', { timeout });
}

// Runs `body(app)` on a fresh app and always tears it down.
export async function withApp(options, body) {
  const app = await startApp(options);
  try {
    return await body(app);
  } finally {
    await app.close();
  }
}
