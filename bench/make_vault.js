// Makes a vault of many ideas for the page benchmarks: `node bench/make_vault.js DIR [COUNT]`
// (COUNT defaults to 10000). The ideas go in through lumeno-cmdhost's idea_add, as the page adds
// them, spread over the map's states; the host is $LUMENO_CMDHOST or build/bin/lumeno-cmdhost.
import { existsSync } from 'node:fs';
import { CmdHost } from '../frontend/e2e/cmdhost.js';

const BATCH = 500;

// `stateFor(i, mapStates)` picks each idea's state; by default they go round the map's states.
export async function makeVault(dir, count = 10000, stateFor = (i, mapStates) => mapStates[i % mapStates.length]) {
  const host = new CmdHost(dir);
  try {
    const workflow = await host.send('workflow_get');
    const mapStates = workflow.states.filter((s) => s.role_flags.includes('map_visible')).map((s) => s.id);
    for (let start = 0; start < count; start += BATCH) {
      const adds = [];
      for (let i = start; i < Math.min(count, start + BATCH); i += 1) {
        adds.push(
          host.send('idea_add', {
            title: `Idea ${i + 1}: ${['tea', 'garden', 'bicycle', 'notebook', 'lamp'][i % 5]} ${i % 97}`,
            body: `Why it matters, what it needs and what to try first (#${i + 1}).\n\n- one\n- two`,
            workflowStateId: stateFor(i, mapStates),
          }),
        );
      }
      await Promise.all(adds);
    }
  } finally {
    await host.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir, countText] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node bench/make_vault.js DIR [COUNT]');
    process.exit(2);
  }
  if (existsSync(dir)) {
    console.error(`make_vault: ${dir} already exists; give a new folder`);
    process.exit(2);
  }
  const count = Number(countText ?? 10000);
  const started = Date.now();
  await makeVault(dir, count);
  console.log(`make_vault: ${count} ideas in ${dir} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
}
