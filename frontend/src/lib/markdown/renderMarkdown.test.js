// @vitest-environment jsdom (DOMPurify cleans the HTML in a DOM)
import { beforeAll, describe, expect, test, vi } from 'vitest';
import { loadMarkdown, renderMarkdown } from './renderMarkdown.svelte.js';

beforeAll(loadMarkdown);

function toFragment(html) {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

// What "inert" means for any rendered output: nothing that runs code, posts
// data, embeds another page, restyles the page, or navigates without
// target/rel.
function expectInert(html) {
  const root = toFragment(html);
  expect(root.querySelector('script, form, iframe, frame, object, embed, base, meta, link, style')).toBeNull();
  for (const el of root.querySelectorAll('*')) {
    for (const { name, value } of el.attributes) {
      expect(name.startsWith('on'), `${el.localName}[${name}]`).toBe(false);
      expect(name, `${el.localName}[style]`).not.toBe('style');
      if (['href', 'src', 'action', 'formaction', 'xlink:href', 'srcdoc'].includes(name)) {
        expect(value, `${el.localName}[${name}]`).not.toMatch(/^\s*(javascript|vbscript|data:text)/i);
      }
    }
    if (['a', 'area'].includes(el.localName) && el.hasAttribute('href')) {
      expect(el.getAttribute('target')).toBe('_blank');
      expect(el.getAttribute('rel')).toBe('noopener noreferrer');
    }
  }
  return root;
}

describe('renderMarkdown renders hostile input inert', () => {
  const cases = [
    ['script element', '<script>window.pwned = 1</script>hello', (r) => expect(r.textContent).toContain('hello')],
    ['onerror attribute', '<img src="x" onerror="window.pwned = 1">', (r) => expect(r.querySelector('img')).not.toBeNull()],
    ['event handler on a link', '<a href="https://example.org" onclick="steal()">x</a>', () => {}],
    ['javascript: link in Markdown', '[click](javascript:alert(1))', (r) => expect(r.querySelector('a[href]')).toBeNull()],
    ['javascript: link in HTML, mixed case', '<a href="JaVaScRiPt:alert(1)">x</a>', (r) => expect(r.querySelector('a[href]')).toBeNull()],
    ['entity-encoded javascript: link', '<a href="&#106;avascript:alert(1)">x</a>', (r) => expect(r.querySelector('a[href]')).toBeNull()],
    ['unknown protocol', '<a href="lumeno-x://run">x</a><a href="file:///etc/passwd">y</a>', (r) => expect(r.querySelector('a[href]')).toBeNull()],
    ['data: URL link', '<a href="data:text/html,<script>alert(1)</script>">x</a>', (r) => expect(r.querySelector('a[href]')).toBeNull()],
    ['form posting elsewhere', '<form action="https://evil.example"><input name="q"><button formaction="javascript:x()">go</button></form>', (r) => expect(r.querySelector('form')).toBeNull()],
    ['area link in an image map', '<map name="m"><area href="https://example.org" shape="rect" coords="0,0,9,9"></map>', (r) => expect(r.querySelector('area').getAttribute('target')).toBe('_blank')],
    ['area with javascript:', '<map name="m"><area href="javascript:alert(1)"></map>', (r) => expect(r.querySelector('area[href]')).toBeNull()],
    ['SVG link', '<svg><a href="https://example.org"><text>x</text></a><a xlink:href="javascript:alert(1)"><text>y</text></a></svg>', (r) => expect(r.querySelectorAll('[href]')).toHaveLength(1)],
    ['iframe', '<iframe src="https://evil.example" srcdoc="<script>x</script>"></iframe>', () => {}],
    ['style attribute', '<p style="position:fixed;inset:0">cover</p>', (r) => expect(r.textContent).toContain('cover')],
    ['style element', '<style>body{display:none}</style>text', () => {}],
    ['link opening in the same tab', '<a href="https://example.org" target="_self" rel="opener">x</a>', () => {}],
    ['base and meta refresh', '<base href="https://evil.example/"><meta http-equiv="refresh" content="0;url=https://evil.example">', () => {}],
    ['object and embed', '<object data="x.swf"></object><embed src="x.swf">', () => {}],
  ];
  test.each(cases)('%s', (_label, input, extra) => {
    extra(expectInert(renderMarkdown(input)));
  });
});

describe('renderMarkdown renders Markdown', () => {
  test('blank text gives the empty string', () => {
    for (const blank of [null, undefined, '', '   ', '\n\t\n']) expect(renderMarkdown(blank)).toBe('');
  });

  test('single line breaks stay breaks; paragraphs, lists, code and tables render', () => {
    const root = toFragment(
      renderMarkdown('first\nsecond\n\n- one\n- two\n\n1. a\n\n- [x] done\n- [ ] open\n\n`x<y`\n\n```js\nif (a < b) {}\n```\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n\n> note\n\n~~gone~~'),
    );
    expect(root.querySelector('p').innerHTML).toBe('first<br>second');
    expect([...root.querySelectorAll('ul')[0].children].map((li) => li.textContent)).toEqual(['one', 'two']);
    expect(root.querySelector('ol li').textContent).toBe('a');
    const boxes = root.querySelectorAll('input[type="checkbox"]');
    expect([...boxes].map((b) => b.checked)).toEqual([true, false]);
    expect(root.querySelector('p > code').textContent).toBe('x<y');
    expect(root.querySelector('pre > code.language-js').textContent).toBe('if (a < b) {}\n');
    expect([...root.querySelectorAll('th')].map((th) => th.textContent)).toEqual(['a', 'b']);
    expect(root.querySelector('blockquote').textContent.trim()).toBe('note');
    expect(root.querySelector('del').textContent).toBe('gone');
  });

  test('links and bare addresses open outside the page', () => {
    const root = toFragment(renderMarkdown('[site](https://example.org "t") and https://lumeno.example and <mailto:me@example.org>'));
    const links = [...root.querySelectorAll('a')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual(['https://example.org', 'https://lumeno.example', 'mailto:me@example.org']);
    for (const a of links) {
      expect(a.getAttribute('target')).toBe('_blank');
      expect(a.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });

  test('raw HTML that is harmless survives', () => {
    const root = toFragment(renderMarkdown('press <kbd>Ctrl</kbd> + <kbd>S</kbd>\n\n![logo](data:image/png;base64,iVBORw0KGgo=)'));
    expect(root.querySelectorAll('kbd')).toHaveLength(2);
    expect(root.querySelector('img').getAttribute('src')).toMatch(/^data:image\/png/);
  });
});

describe('renderMarkdown before its engine has come', () => {
  test('answers null, fetches the engine and draws a reader again with the HTML; blank text answers "" at once', async () => {
    vi.resetModules();
    const fresh = await import('./renderMarkdown.svelte.js');
    const { observe } = await import('../../../tests/support/observe.svelte.js');
    expect(fresh.renderMarkdown('   ')).toBe('');
    const reader = observe(() => fresh.renderMarkdown('**x**'));
    await fresh.loadMarkdown();
    await reader.settle();
    expect(reader.seen).toEqual([null, '<p><strong>x</strong></p>\n']);
    reader.stop();
  });
});
