// Runs every e2e/*.test.js, or those whose name contains one of the arguments: each file in its
// own process with its own chromium, several files at once (LUMENO_E2E_JOBS, by default half the
// processors and at least two), the tests of one file one after another.
import { readdirSync, statSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { run } from 'node:test';
import { spec } from 'node:test/reporters';

const here = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
// The longest files first, so that no long one is left to run alone at the end; a file's size
// roughly measures how long it runs.
const files = readdirSync(here)
  .filter((name) => name.endsWith('.test.js'))
  .filter((name) => only.length === 0 || only.some((pattern) => name.includes(pattern)))
  .map((name) => path.join(here, name))
  .map((file) => ({ file, size: statSync(file).size }))
  .sort((a, b) => b.size - a.size || a.file.localeCompare(b.file))
  .map(({ file }) => file);
const jobs = Number(process.env.LUMENO_E2E_JOBS) || Math.max(2, Math.floor(availableParallelism() / 2));

if (files.length === 0) {
  console.error(`no browser test file matches ${only.join(', ')}`);
  process.exitCode = 1;
} else {
  const stream = run({ files, concurrency: jobs });
  stream.on('test:fail', () => (process.exitCode = 1));
  stream.compose(spec).pipe(process.stdout);
}
