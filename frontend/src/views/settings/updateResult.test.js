import { describe, expect, test } from 'vitest';
import { commandErrorText, downloadUrlOf, failureAsText, localizeNote, releaseNotes } from './updateResult.js';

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

describe('commandErrorText', () => {
  test.each([
    ['an ErrorPayload text', '{"error":"无法连接到服务器，请检查网络后重试","error_code":"bad_request"}', '无法连接到服务器，请检查网络后重试'],
    ['JSON with a message only', ' {"message":"boom"}', 'boom'],
    ['JSON without either', '{"code":1}', '{"code":1}'],
    ['text that looks like JSON but is not', '{broken', '{broken'],
    ['plain text', 'Command update_check not found', 'Command update_check not found'],
    ['the page time-out', new Error('Command timed out: update_check'), 'Command timed out: update_check'],
    ['an object with error', { error: 'bad', message: 'ignored' }, 'bad'],
    ['an object with neither', { code: 7 }, '{"code":7}'],
  ])('%s', (_label, reason, expected) => {
    expect(commandErrorText(reason)).toBe(expected);
  });

  test('a backup failure keeps the payload as received and the time-out as Error text', () => {
    const payload = '{"error":"internal server error","error_code":"internal_error"}';
    expect(failureAsText(payload)).toBe(payload);
    expect(failureAsText(new Error('Command timed out: backup_export'))).toBe('Error: Command timed out: backup_export');
  });
});
