import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { WELCOME_CARDS } from '../src/locales/welcome/cards.js';

const [ZH, EN] = WELCOME_CARDS;

const mapIdeas = (app) => app.seed('idea_list', {});
const names = (app) => app.commands.map((c) => c.command).filter((name) => name.startsWith('welcome_') || name === 'idea_add' || name === 'idea_edit');

// Seeding has finished once both cards have been looked at (or nothing was there to look at).
async function seedingDone(app, reads) {
  const deadline = Date.now() + 10000;
  while (app.commandsNamed('welcome_seeded_get').length === 0 || app.commandsNamed('idea_get').length < reads) {
    if (Date.now() > deadline) throw new Error('welcome seeding did not finish');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await app.settle();
}

test('the first start seeds both cards and opens the dialog; a reload seeds nothing and opens nothing', async () => {
  await withApp({ firstStart: true }, async (app) => {
    const { page } = app;
    const dialog = page.getByRole('dialog', { name: ZH.title });
    await dialog.waitFor();
    assert.equal(await dialog.locator('.welcome-text').textContent(), ZH.dialog);
    assert.deepEqual(names(app), ['welcome_seeded_get', 'idea_add', 'idea_add', 'welcome_seeded_mark']);
    const ideas = await mapIdeas(app);
    assert.deepEqual(ideas.map((idea) => idea.title).sort(), [EN.title, ZH.title].sort());
    assert.ok(ideas.every((idea) => idea.workflow_state_id === 'wfstate_inbox'), 'both in the entry state');
    assert.equal(await app.seed('welcome_seeded_get'), true);

    await dialog.getByRole('button', { name: '关闭' }).click();
    assert.equal(await page.getByRole('dialog').count(), 0);

    app.clearCommands();
    await app.reload();
    await seedingDone(app, 2);
    assert.deepEqual(names(app), ['welcome_seeded_get'], 'no card made, no marker set, nothing rewritten');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal((await mapIdeas(app)).length, 2);
  });
});

test('in English the dialog shows the English card and opens it in the editor', async () => {
  await withApp({ firstStart: true, storage: { v4_locale: 'en' } }, async (app) => {
    const { page } = app;
    const dialog = page.getByRole('dialog', { name: EN.title });
    await dialog.waitFor();
    assert.equal(
      await dialog.locator('.welcome-text').textContent(),
      'Lumeno is a spatial thinking canvas. Read "Welcome to Lumeno" for the basics; the full guide lives in Settings → Help Center.',
    );
    await dialog.getByRole('button', { name: 'Open the welcome card' }).click();
    const title = page.locator('.idea-editor .md-title');
    await title.waitFor();
    await app.settle(); // the field is there before the card it shows has been read
    assert.equal(await title.inputValue(), EN.title);
  });
});

test('every start puts the shipped text back; a seeded vault whose cards were deleted gets none', async () => {
  const seed = async (host) => {
    await host.send('idea_add', { title: '欢迎来到 Lumeno', body: 'my own notes' });
    await host.send('idea_add', { title: EN.title, body: EN.body });
    await host.send('welcome_seeded_mark');
  };
  await withApp({ firstStart: true, seed }, async (app) => {
    await seedingDone(app, 2);
    assert.deepEqual(names(app), ['welcome_seeded_get', 'idea_edit']);
    const zh = (await mapIdeas(app)).find((idea) => idea.title === ZH.title);
    assert.equal((await app.seed('idea_get', { id: zh.id })).body, ZH.body);
    assert.equal(await app.page.getByRole('dialog').count(), 0);

    for (const idea of await mapIdeas(app)) await app.seed('idea_hard_delete', { id: idea.id });
    app.clearCommands();
    await app.reload();
    await seedingDone(app, 0);
    assert.deepEqual(names(app), ['welcome_seeded_get']);
    assert.equal((await mapIdeas(app)).length, 0);
  });
});

test('an unseeded vault whose map holds other ideas gets no cards and no marker', async () => {
  await withApp({ firstStart: true, seed: (host) => host.send('idea_add', { title: 'Mine', body: '' }) }, async (app) => {
    await seedingDone(app, 0);
    assert.deepEqual(names(app), ['welcome_seeded_get']);
    assert.equal(await app.seed('welcome_seeded_get'), false);
    assert.deepEqual((await mapIdeas(app)).map((idea) => idea.title), ['Mine']);
  });
});
