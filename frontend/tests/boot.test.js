// @vitest-environment jsdom (the context-menu rule and the boot error screen act on the document)
import { describe, it, expect } from 'vitest';
import { detectOs } from '../src/lib/boot/detectOs.js';
import { installContextMenuRule } from '../src/lib/boot/contextMenuRule.js';
import { showBootError } from '../src/lib/boot/bootErrorScreen.js';
import { splashWaitMs } from '../src/lib/boot/splashDelay.js';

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
