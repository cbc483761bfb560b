import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { INTERNAL_ERROR } from '../tests/support/errorPayloads.js';
import { STATE, box, center, drag, emptyAreaOf, mapReady } from './mapHelpers.js';

// What every view does with a failed call: normalise it and show its message as an error toast.
async function callAndToast(page, namespace, method, args) {
  return page.evaluate(
    async ([ns, name, params]) => {
      const { api, toAppError, showToast } = window.__lumeno;
      try {
        await api[ns][name](...params);
        return null;
      } catch (reason) {
        showToast({ message: toAppError(reason).message, type: 'error' });
        return reason;
      }
    },
    [namespace, method, args],
  );
}

test('a failing command reaches an error toast with its text', async () => {
  await withApp({ fixture: true }, async (app) => {
    const { page } = app;
    const reason = await callAndToast(page, 'ideas', 'get', ['idea_missing']);
    assert.equal(reason, '{"error":"idea not found: idea_missing","error_code":"not_found"}');
    assert.deepEqual(app.commandsNamed('idea_get'), [{ command: 'idea_get', args: { id: 'idea_missing' } }]);

    const toast = page.getByRole('region', { name: '通知' }).getByRole('status');
    await toast.waitFor();
    assert.equal(await toast.getAttribute('data-type'), 'error');
    assert.equal(await toast.locator('.toast-message').textContent(), 'idea not found: idea_missing');
  });
});

test('a refused change and a malformed id reach the page as the host words them', async () => {
  await withApp({ fixture: true }, async (app) => {
    const { page } = app;
    const title = 'x'.repeat(201);
    const tooLong = await callAndToast(page, 'ideas', 'add', [title, '', null, null]);
    const tooLongText = JSON.parse(tooLong).error;
    assert.equal(JSON.parse(tooLong).error_code, 'validation_error');
    assert.deepEqual(app.commandsNamed('idea_add')[0].args, { title, body: '', folderId: null, workflowStateId: null });

    const malformed = await callAndToast(page, 'ideas', 'get', ['not-an-idea']);
    assert.equal(malformed, INTERNAL_ERROR);

    const messages = page.locator('.toast .toast-message');
    await page.waitForFunction(() => document.querySelectorAll('.toast').length === 2);
    assert.deepEqual(await messages.allTextContents(), [tooLongText, 'internal server error']);
  });
});

// The map's edge toast reads a refused wire as every view reads a failure: the payload's code
// decides, a text that is no JSON stands as it is, the page's own time-out is named as such.
test('a refused or unanswered wire shows the failure in the edge toast as toAppError reads it', async () => {
  const FAILURES = [
    ['a payload with a code', '{"error":"database is locked","error_code":"storage_busy"}', '存储繁忙，请稍后重试'],
    ['a payload without a code', '{"error":"disk full"}', 'disk full'],
    ['a plain text', 'invalid args `transition` for command `workflow_transition_save`: boom', 'invalid args `transition` for command `workflow_transition_save`: boom'],
    ['the page time-out', null, '连接超时，请检查网络或重试'],
  ];
  await withApp({ beforeLoad: (context) => context.clock.install() }, async (app) => {
    const { page } = app;
    await mapReady(page);
    const toast = page.locator('.edge-toast');
    for (const [label, failure, text] of FAILURES) {
      if (failure === null) await app.silence('workflow_transition_save');
      else await app.refuse('workflow_transition_save', failure);
      await drag(page, await emptyAreaOf(page, STATE.paused), await center(box(page, STATE.voted)), { steps: 20 });
      if (failure === null) await page.clock.fastForward(15000);
      await toast.filter({ hasText: text }).waitFor();
      assert.equal(await toast.textContent(), text, label);
    }
    assert.equal((await app.seed('workflow_get')).transitions.filter((tr) => tr.from_state_id === STATE.paused && tr.to_state_id === STATE.voted).length, 0);
  });
});
