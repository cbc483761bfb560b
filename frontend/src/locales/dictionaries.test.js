import { describe, expect, test } from 'vitest';
import zh from './zh.json';
import en from './en.json';

const dictionaries = { zh, en };
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the two dictionaries', () => {
  test('hold the same keys in the same order', () => {
    expect(Object.keys(zh)).toEqual(Object.keys(en));
  });

  test('every key is family.name in lower camel case, every text non-empty', () => {
    for (const [language, dictionary] of Object.entries(dictionaries)) {
      for (const [key, text] of Object.entries(dictionary)) {
        expect(key, language).toMatch(/^[a-z][a-zA-Z0-9]*(\.[a-z][a-zA-Z0-9]*){1,2}$/);
        expect(typeof text === 'string' && text.trim() !== '', `${language} ${key}`).toBe(true);
      }
    }
  });

  test('each text names the same placeholders in both languages', () => {
    for (const key of Object.keys(en)) {
      expect(placeholders(zh[key]), key).toEqual(placeholders(en[key]));
    }
  });

  // Texts whose exact form a view or a user relies on.
  test.each([
    ['error.timeout', '连接超时，请检查网络或重试', 'Connection timed out, check the network or retry'],
    ['settings.exportSuccess', '备份已导出至：', 'Backup exported to: '],
    ['ideas.bulkMoved', '已移动 {moved}/{total} 到 {status}', 'Moved {moved}/{total} to {status}'],
    ['todo.defaultDeleteReason', '从桌面界面删除', 'Deleted from desktop UI'],
  ])('%s', (key, chinese, english) => {
    expect([zh[key], en[key]]).toEqual([chinese, english]);
  });
});

// Keys views may read on purpose with a fallback text, absent from both
// dictionaries so the fallback shows in every language.
const READ_WITH_FALLBACK_ONLY = new Set(['common.justNow']);

describe('every key the page reads with a literal key', () => {
  const sources = import.meta.glob(['/src/**/*.{svelte,js}', '!/src/**/*.test.js'], {
    query: '?raw',
    import: 'default',
    eager: true,
  });
  const reads = [];
  for (const [file, source] of Object.entries(sources)) {
    for (const match of source.matchAll(/\bt\(\s*(['"`])([a-zA-Z]+(?:\.[a-zA-Z0-9]+)+)\1/g)) {
      reads.push([file, match[2]]);
    }
  }

  test('resolves in both languages', () => {
    const missing = reads.filter(([, key]) => !READ_WITH_FALLBACK_ONLY.has(key) && !(key in zh && key in en));
    expect(missing).toEqual([]);
  });
});
