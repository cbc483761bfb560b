import { describe, expect, test } from 'vitest';
import { downloadUrlOf, localizeNote, releaseNotes } from './updateResult.js';

describe('localizeNote', () => {
  test.each([
    ['both parts', '修复同步 / Fixed sync', 'Fixed sync', '修复同步'],
    ['nothing after the separator', '仅中文 / ', '仅中文', '仅中文'],
    ['nothing before the separator', ' / Only English', 'Only English', 'Only English'],
    ['no separator', '  Plain note  ', 'Plain note', 'Plain note'],
    ['a slash without blanks', 'a/b', 'a/b', 'a/b'],
    ['split at the first separator only', '甲 / B / C', 'B / C', '甲'],
  ])('%s', (_label, note, english, chinese) => {
    expect(localizeNote(note, 'en')).toBe(english);
    expect(localizeNote(note, 'zh')).toBe(chinese);
  });
});

describe('releaseNotes', () => {
  test.each([
    ['a list, empty notes dropped', { notes: ['新 / New', '', '  '] }, ['New']],
    ['a single text', { notes: '一 / One' }, ['One']],
    ['a number', { notes: 3 }, ['3']],
    ['no notes', { version: '1.2.0' }, []],
  ])('%s', (_label, manifest, expected) => {
    expect(releaseNotes({ manifest }, 'en')).toEqual(expected);
  });

  test('the download URL is read from download.url', () => {
    expect(downloadUrlOf({ download: { url: 'https://x.test/dl' } })).toBe('https://x.test/dl');
    expect(downloadUrlOf({ download: null })).toBe(null);
    expect(downloadUrlOf({ download: { sha: 'x' } })).toBe(null);
  });
});
