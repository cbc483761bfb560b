// @vitest-environment jsdom (the context-menu rule and the boot error screen act on the document)
import { describe, it, expect, vi, afterEach } from 'vitest';
import { detectOs } from '../src/lib/boot/detectOs.js';
import { installContextMenuRule } from '../src/lib/boot/contextMenuRule.js';
import { showBootError } from '../src/lib/boot/bootErrorScreen.js';
import { splashWaitMs } from '../src/lib/boot/splashDelay.js';
import { FIRST_SCREEN_FACES, warmShellFaces } from '../src/lib/boot/shellFonts.js';

describe('boot', () => {
  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'linux'],
    ['SomethingElse/1.0', 'unknown'],
  ])('data-os of %s is %s', (agent, os) => {
    expect(detectOs(agent)).toBe(os);
  });

  it.each([
    [300, 700],
    [1000, 0],
    [1500, 0],
  ])('a boot ready after %i ms waits %i ms more', (elapsed, wait) => {
    expect(splashWaitMs(elapsed)).toBe(wait);
  });

  it('keeps the native context menu only inside text fields and views that handle it', () => {
    installContextMenuRule(window);
    document.body.innerHTML =
      '<input id="field"><textarea id="area"></textarea><div contenteditable="true"><b id="rich">x</b></div>' +
      '<div contenteditable="false"><span id="plain">y</span></div><div id="menu-owner"></div>';
    document.getElementById('menu-owner').addEventListener('contextmenu', (event) => event.preventDefault());
    const nativeMenuOpens = (id) =>
      document.getElementById(id).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    expect(nativeMenuOpens('field')).toBe(true);
    expect(nativeMenuOpens('area')).toBe(true);
    expect(nativeMenuOpens('rich')).toBe(true);
    expect(nativeMenuOpens('plain')).toBe(false);
    expect(nativeMenuOpens('menu-owner')).toBe(false);
  });

  it('shows a failed boot as text, never as markup', () => {
    const app = document.createElement('div');
    const failure = new Error('<img src=x onerror="alert(1)"> & "quotes" \'too\'');
    showBootError(app, failure);
    const pre = app.querySelector('pre');
    expect(app.children).toHaveLength(1);
    expect(app.querySelector('img')).toBeNull();
    expect(pre.textContent).toBe(failure.stack);
    expect(app.innerHTML).toContain('&lt;img src=x onerror="alert(1)"&gt; &amp;');
    expect(pre.style.color).toBe('rgb(220, 38, 38)');

    showBootError(app, 'plain <b>text</b>');
    expect(app.querySelector('pre').textContent).toBe('plain <b>text</b>');
  });
});

describe('warming the first screen\'s faces under the splash', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  // Each layout the warm-up forces, as the engine would see it.
  function recordLayouts() {
    const layouts = [];
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockImplementation(function () {
      const sample = this.parentElement;
      layouts.push({
        face: `${this.style.fontWeight} ${this.style.fontSize}`,
        text: this.textContent,
        hidden: sample.style.visibility === 'hidden' && sample.getAttribute('aria-hidden') === 'true',
      });
      return 0;
    });
    return layouts;
  }

  it('lays out every face once, out of sight, a task apart, and leaves the splash as it was', async () => {
    const layouts = recordLayouts();
    const app = document.body.appendChild(document.createElement('div'));
    app.innerHTML = '<div id="v-boot" role="status"></div>';
    let tasks = 0;
    await warmShellFaces(app, '想法 待办', async () => {
      tasks += 1;
    });
    expect(layouts.map((layout) => layout.face)).toEqual(FIRST_SCREEN_FACES.map((face) => `${face.weight} ${face.size}px`));
    expect(layouts.every((layout) => layout.hidden && layout.text.startsWith('想法 待办 Aa 1'))).toBe(true);
    expect(layouts.find((layout) => layout.face === '500 15px').text).toContain('💡');
    expect(tasks).toBe(FIRST_SCREEN_FACES.length);
    expect(app.innerHTML).toBe('<div id="v-boot" role="status"></div>');
  });

  it('stops once the shell has taken the splash\'s place', async () => {
    const layouts = recordLayouts();
    const app = document.body.appendChild(document.createElement('div'));
    const shell = document.createElement('main');
    await warmShellFaces(app, '想法', async () => app.replaceChildren(shell));
    expect(layouts).toHaveLength(1);
    expect([...app.children]).toEqual([shell]);
  });
});
