import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.js';
import { box, mapReady, STATE } from './mapHelpers.js';
import { decodePng } from '../assets/stateBoxShadow.js';

// Resolves colour tokens the way the views use them (as a property value), so
// the check holds whatever form the built style sheet gives the tokens.
async function resolvedColours(page, tokens) {
  return page.evaluate((names) => {
    const probe = document.createElement('div');
    document.body.append(probe);
    const out = {};
    for (const name of names) {
      probe.style.backgroundColor = `var(${name})`;
      out[name] = getComputedStyle(probe).backgroundColor;
    }
    probe.remove();
    return out;
  }, tokens);
}

const LIGHT = {
  '--color-bg': 'rgb(245, 241, 234)',
  '--color-text': 'rgb(52, 48, 42)',
  '--color-brand': 'rgb(194, 97, 29)',
  '--color-surface-3': 'rgb(231, 224, 210)',
  '--color-danger': 'rgb(196, 52, 31)',
};
const DARK = {
  '--color-bg': 'rgb(13, 13, 19)',
  '--color-text': 'rgb(230, 227, 239)',
  '--color-brand': 'rgb(240, 150, 74)',
  '--color-surface-3': 'rgb(38, 38, 53)',
  '--color-danger': 'rgb(255, 122, 107)',
};
const TOKENS = Object.keys(LIGHT);

test('every colour token follows data-theme, and without it the system scheme', async () => {
  await withApp({}, async ({ page }) => {
    const cases = [
      ['light', 'dark', LIGHT],
      ['dark', 'light', DARK],
      [null, 'light', LIGHT],
      [null, 'dark', DARK],
    ];
    for (const [theme, systemScheme, expected] of cases) {
      await page.emulateMedia({ colorScheme: systemScheme });
      await page.evaluate((value) => {
        if (value) document.documentElement.setAttribute('data-theme', value);
        else document.documentElement.removeAttribute('data-theme');
      }, theme);
      assert.deepEqual(await resolvedColours(page, TOKENS), expected, `data-theme ${theme}, system ${systemScheme}`);
      const body = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(body, expected['--color-bg']);
    }
  });
});

test('on Linux no blur or glow is drawn; elsewhere the effects are on', async () => {
  await withApp({}, async ({ page }) => {
    const effects = () =>
      page.evaluate(() => {
        const probe = document.createElement('div');
        document.body.append(probe);
        const read = (token) => {
          probe.style.filter = `var(${token})`;
          return getComputedStyle(probe).filter;
        };
        const out = ['--fx-overlay-blur', '--fx-minimap-blur', '--fx-pipe-glow', '--fx-pipe-glow-arrow'].map(read);
        probe.remove();
        return out;
      });
    assert.equal(await page.getAttribute('html', 'data-os'), 'linux');
    assert.deepEqual(await effects(), ['none', 'none', 'none', 'none']);
    await page.evaluate(() => document.documentElement.setAttribute('data-os', 'windows'));
    const on = await effects();
    assert.equal(on[0], 'blur(2px)');
    assert.match(on[2], /^drop-shadow\(.+ 0px 0px 7px\)$/);
    assert.match(on[3], /^drop-shadow\(.+ 0px 0px 3px\)$/);
  });
});

test('the typeface loads from the page in all four weights', async () => {
  await withApp({}, async ({ page }) => {
    const weights = await page.evaluate(async () => {
      await Promise.all(['400', '500', '600', '700'].map((w) => document.fonts.load(`${w} 16px "IBM Plex Sans"`, 'Lumeno')));
      return [...document.fonts].filter((f) => f.family.includes('IBM Plex Sans') && f.status === 'loaded').map((f) => f.weight).sort();
    });
    assert.deepEqual(weights, ['400', '500', '600', '700']);
  });
});

// The state boxes draw `--shadow-sm` from a nine-slice image (assets/stateBoxShadow.js) instead of
// as a box-shadow: on the map, under its zoom, it must look as the box-shadow does. Measured over
// the box and its surroundings: what is left between the two is well under the shadow itself
// (the box with no shadow against the box-shadow), which also shows that a shadow is drawn.
test('the state boxes’ shadow image looks as their --shadow-sm box-shadow, in both themes and at 2x', async () => {
  const AS_BOX_SHADOW = '.state-node::before { display: none !important } .state-node { box-shadow: var(--shadow-sm) !important; transition: none !important }';
  const NO_SHADOW = ':root { --state-box-shadow: none !important }';
  for (const deviceScaleFactor of [1, 2]) {
    await withApp({ contextOptions: { deviceScaleFactor } }, async ({ page }) => {
      await mapReady(page);
      const area = await box(page, STATE.inbox).boundingBox();
      const clip = { x: area.x - 8, y: area.y - 8, width: area.width + 16, height: area.height + 16 };
      const shot = async (style) => {
        const added = style ? await page.addStyleTag({ content: style }) : null;
        const { pixels } = decodePng(await page.screenshot({ clip, animations: 'disabled' }));
        await added?.evaluate((element) => element.remove());
        return pixels;
      };
      const difference = (a, b) => a.reduce((sum, value, i) => sum + Math.abs(value - b[i]), 0);
      for (const theme of ['light', 'dark']) {
        await page.evaluate((value) => document.documentElement.setAttribute('data-theme', value), theme);
        const expected = await shot(AS_BOX_SHADOW);
        const left = difference(await shot(null), expected);
        const shadow = difference(await shot(NO_SHADOW), expected);
        assert.ok(left < shadow / 2, `${theme} theme, device scale ${deviceScaleFactor}: ${left} left of a shadow of ${shadow}`);
      }
    });
  }
});
