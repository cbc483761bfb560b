import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';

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
    assert.equal(malformed, '{"error":"internal server error","error_code":"internal_error"}');

    const messages = page.locator('.toast .toast-message');
    await page.waitForFunction(() => document.querySelectorAll('.toast').length === 2);
    assert.deepEqual(await messages.allTextContents(), [tooLongText, 'internal server error']);
  });
});
