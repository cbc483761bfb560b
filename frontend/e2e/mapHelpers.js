// Helpers of the map's browser tests: where things are on screen and how a
// person drags them.

export const STATE = {
  inbox: 'wfstate_inbox',
  paused: 'wfstate_paused',
  active: 'wfstate_active',
  review: 'wfstate_review',
  voted: 'wfstate_voted',
  archived: 'wfstate_archived',
};

export const box = (page, stateId) => page.locator(`.state-node[data-state-id="${stateId}"]`);
export const card = (page, ideaId) => page.locator(`.map-card[data-idea-id="${ideaId}"]`);

/** Waits until the map has placed its first view and the cards are drawn. */
export async function mapReady(page) {
  await page.waitForSelector('.map-canvas.is-ready .state-node');
  await page.waitForFunction(() => !document.querySelector('.idea-map-loading'));
}

export async function center(locator) {
  const b = await locator.boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

/** A pointer drag from one point to another in small steps, as a hand does. */
export async function drag(page, from, to, { steps = 12, pause = 0 } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 6, from.y + 6, { steps: 2 });
  await page.mouse.move(to.x, to.y, { steps });
  await page.waitForTimeout(60); // let the 32 ms probe see the target
  await page.mouse.move(to.x + 1, to.y + 1);
  if (pause) await page.waitForTimeout(pause);
  await page.mouse.up();
}

/** A point in the empty card area of a box, below its header. */
export async function emptyAreaOf(page, stateId) {
  const b = await box(page, stateId).boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height - 18 };
}

export async function addIdea(app, title, body = '') {
  return app.seed('idea_add', { title, body });
}

export async function moveSeeded(app, id, stateId) {
  await app.seed('idea_status', { id, workflowStateId: stateId, reason: '' });
}

export function worldTransform(page) {
  return page.locator('.map-world').evaluate((el) => {
    const m = /translate\(([-\d.]+)px, ([-\d.]+)px\) scale\(([\d.]+)\)/.exec(el.style.transform);
    return { panX: Number(m[1]), panY: Number(m[2]), scale: Number(m[3]) };
  });
}
