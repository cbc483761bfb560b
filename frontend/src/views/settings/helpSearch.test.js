import { describe, expect, test } from 'vitest';
import { currentHelpArticle, flattenHelpTree, searchHelp, searchTerms } from './helpSearch.js';
import { loadHelpTree } from '../../locales/help/index.js';
import zhTree from '../../locales/help/zh.js';
import enTree from '../../locales/help/en.js';

const tree = [
  {
    id: 'a',
    label: 'Alpha',
    articles: [
      { id: 'one', title: 'Pan and zoom', keywords: 'pan zoom', body: 'Scroll to zoom.' },
      { id: 'two', title: 'Cards', keywords: 'card drag', body: 'Drag a card to PAN nothing.' },
    ],
  },
  { id: 'b', label: 'Beta', articles: [{ id: 'three', title: 'Backup', keywords: 'backup', body: 'Export it.' }] },
];
const articles = flattenHelpTree(tree);

describe('help search', () => {
  test('articles keep category order and know their category label', () => {
    expect(articles.map((a) => [a.id, a.categoryLabel])).toEqual([
      ['one', 'Alpha'],
      ['two', 'Alpha'],
      ['three', 'Beta'],
    ]);
  });

  test.each([
    ['no terms', '   ', ['one', 'two', 'three']],
    ['one term in the title or body', 'pan', ['one', 'two']],
    ['upper-case input matches lower-case text', 'ZOOM', ['one']],
    ['two words must both match', 'drag pan', ['two']],
    ['one word in keywords, one in the body', 'backup export', ['three']],
    ['terms split at any white space', ' card\t  drag\n', ['two']],
    ['nothing matches', 'pan backup', []],
  ])('%s', (_label, query, ids) => {
    expect(searchHelp(articles, query).map((a) => a.id)).toEqual(ids);
  });

  test('the current article falls back to the first', () => {
    expect(currentHelpArticle(articles, 'three').id).toBe('three');
    expect(currentHelpArticle(articles, 'gone').id).toBe('one');
    expect(searchTerms('A  b')).toEqual(['a', 'b']);
  });
});

describe('the shipped help trees', () => {
  const shape = (t) => t.map((c) => [c.id, c.articles.map((a) => a.id)]);

  test('both languages have the same five categories and seventeen articles', () => {
    expect(shape(zhTree)).toEqual(shape(enTree));
    expect(zhTree.map((c) => c.id)).toEqual(['start', 'concepts', 'gestures', 'modules', 'global']);
    expect(flattenHelpTree(enTree)).toHaveLength(17);
  });

  test.each([['zh'], ['en']])('every %s body starts with its title as a level-1 heading', async (locale) => {
    for (const article of flattenHelpTree(await loadHelpTree(locale))) {
      expect(article.body.split('\n')[0], article.id).toBe(`# ${article.title}`);
    }
  });

  test.each([
    ['zh', '键盘快捷键详见 **入门 → 快捷键一览**。'],
    ['en', 'For keyboard shortcuts, see **Getting started → Keyboard shortcuts**.'],
  ])('the %s gesture articles point to the shortcut article', async (locale, pointer) => {
    const pointing = flattenHelpTree(await loadHelpTree(locale)).filter((a) => a.body.split('\n').includes(pointer));
    expect(pointing.map((a) => a.id)).toEqual(['cards', 'connections', 'navigation']);
  });

  test.each([
    ['en', 'backup export', ['data']],
    ['zh', '备份 导出', ['data']],
    ['zh', 'WASD 平移', ['shortcuts', 'navigation']],
  ])('a %s search for %j', async (locale, query, ids) => {
    expect(searchHelp(flattenHelpTree(await loadHelpTree(locale)), query).map((a) => a.id)).toEqual(ids);
  });

  test('a language without a tree reads the English one', async () => {
    expect(await loadHelpTree('zh')).toBe(zhTree);
    expect(await loadHelpTree('fr')).toBe(enTree);
  });
});
