// The page's weight and start: prints the gzip size of every script of the build (their total
// must stay under 250 KB; fonts and images aside), then boots the page in headless chromium
// against the real command host on a vault of 10,000 ideas, five times, and prints the median
// time from navigation start to the shell shown, and to the shell with the map's stores loaded.
//
//   cd frontend && npm run build && npm run build:e2e && cd .. && node bench/page_boot.js [VAULT]
//
// VAULT: an existing vault to boot on (else one is made with bench/make_vault.js in a temporary
// folder, which takes a minute). The host is $LUMENO_CMDHOST or build/bin/lumeno-cmdhost.
import { readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { makeVault } from './make_vault.js';
import { startApp, closeBrowser } from '../frontend/e2e/pageApp.js';

const SCRIPT_BUDGET_BYTES = 250 * 1024;
const RUNS = 5;
const assetsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'frontend', 'dist', 'assets');

function scriptSizes() {
  const scripts = readdirSync(assetsDir).filter((name) => name.endsWith('.js')).sort();
  let total = 0;
  for (const name of scripts) {
    const bytes = readFileSync(path.join(assetsDir, name));
    const gzipped = gzipSync(bytes, { level: 9 }).length;
    total += gzipped;
    console.log(`${name.padEnd(36)} ${(bytes.length / 1024).toFixed(1).padStart(8)} KB  ${(gzipped / 1024).toFixed(1).padStart(7)} KB gzip`);
  }
  const verdict = total < SCRIPT_BUDGET_BYTES ? 'within' : 'OVER';
  console.log(`scripts total ${(total / 1024).toFixed(1)} KB gzip: ${verdict} the 250 KB budget`);
  return total < SCRIPT_BUDGET_BYTES;
}

// Runs in the page from its first moment. The ideas module loads the workflow, the map's and the
// sink states' ideas and the folders when it mounts; this notes when the shell appears and when the
// map store holds its ideas (watched, not loaded again: a second load would supersede the view's).
function watchBoot() {
  document.addEventListener('DOMContentLoaded', () => {
    let done;
    window.__storesLoaded = new Promise((resolve) => (done = resolve));
    new MutationObserver((_, observer) => {
      if (!document.querySelector('.app-shell')) return;
      observer.disconnect();
      const shellAt = performance.now();
      const { ideaMapStore } = window.__lumeno;
      const poll = () => {
        if (ideaMapStore.ideas.length > 0 && !ideaMapStore.loading) {
          done({ shellAt, loadedAt: performance.now(), ideas: ideaMapStore.ideas.length });
        } else {
          requestAnimationFrame(poll);
        }
      };
      poll();
    }).observe(document.getElementById('app'), { childList: true });
  });
}

async function bootOnce(vault) {
  const app = await startApp({ vault, fixture: true, beforeLoad: (context) => context.addInitScript(watchBoot) });
  try {
    return await app.page.evaluate(() => window.__storesLoaded);
  } finally {
    await app.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const withinBudget = scriptSizes();
let vault = process.argv[2];
let madeDir = null;
if (!vault) {
  madeDir = await mkdtemp(path.join(tmpdir(), 'lumeno-bench-'));
  vault = path.join(madeDir, 'vault');
  console.log('making a vault of 10000 ideas…');
  await makeVault(vault, 10000);
}
try {
  const runs = [];
  for (let i = 0; i < RUNS; i += 1) {
    const run = await bootOnce(vault);
    runs.push(run);
    console.log(`run ${i + 1}: shell ${run.shellAt.toFixed(0)} ms, stores loaded ${run.loadedAt.toFixed(0)} ms (${run.ideas} map ideas)`);
  }
  console.log(`median of ${RUNS}: shell ${median(runs.map((r) => r.shellAt)).toFixed(0)} ms, stores loaded ${median(runs.map((r) => r.loadedAt)).toFixed(0)} ms`);
} finally {
  await closeBrowser();
  if (madeDir) await rm(madeDir, { recursive: true, force: true });
}
process.exitCode = withinBudget ? 0 : 1;
