import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

// Moves the "paused" box the way a drag does: shown at once, saved 300 ms after the last change.
function moveBoxDebounced(page, dx) {
  return page.evaluate(async (delta) => {
    const { workflowStore } = window.__lumeno;
    await workflowStore.load();
    const box = workflowStore.states.find((state) => state.id === 'wfstate_paused');
    workflowStore.upsertState({ ...box, x: box.x + delta }, { debounce: true });
    return { before: box.x, pending: workflowStore.hasPendingStateSaves() };
  }, dx);
}

const pausedX = async (host) => (await host.send('workflow_get')).states.find((s) => s.id === 'wfstate_paused').x;

test('closing right after moving a box saves the box first, then closes', async () => {
  await withApp({ fixture: true }, async (app) => {
    const { before, pending } = await moveBoxDebounced(app.page, 40);
    assert.equal(pending, true);
    await app.requestClose();
    assert.ok(app.windowEvents.includes('destroyed'), JSON.stringify(app.windowEvents));
    const saves = app.commandsNamed('workflow_state_save');
    assert.equal(saves.length, 1);
    assert.equal(saves[0].args.workflowState.x, before + 40);
    assert.equal(await pausedX(app.host), before + 40);
  });
});

test('when the application refuses the save, the window stays open', async () => {
  await withApp({ fixture: true, role: 'read_only' }, async (app) => {
    const { before } = await moveBoxDebounced(app.page, 40);
    assert.equal(await app.requestClose(), 'prevented');
    assert.ok(!app.windowEvents.includes('destroyed'), JSON.stringify(app.windowEvents));
    assert.equal(app.commandsNamed('workflow_state_save').length, 1);
    assert.notEqual(await app.page.evaluate(() => window.__lumeno.workflowStore.error), '');
    assert.equal(await pausedX(app.host), before);
  });
});
