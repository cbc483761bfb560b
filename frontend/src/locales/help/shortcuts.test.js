import { describe, expect, test } from 'vitest';
import { shortcutKeyLabel, shortcutsArticleBody } from './shortcuts.js';

describe('shortcutKeyLabel', () => {
  test.each([
    ['Scroll', 'zh', '滚轮'],
    ['Scroll', 'en', 'Scroll'],
    ['Mod+B', 'zh', 'Ctrl / ⌘ + B'],
    ['Mod+B', 'en', 'Ctrl / ⌘ + B'],
    ['Mod+Click', 'zh', 'Ctrl / ⌘ + 单击'],
    ['Scroll', 'fr', 'Scroll'],
    ['F5', 'zh', 'F5'],
  ])('%s in %s', (code, language, label) => {
    expect(shortcutKeyLabel(code, language)).toBe(label);
  });

  test('English is the default language', () => {
    expect(shortcutKeyLabel('Double-click')).toBe('Double-click');
  });
});

describe('shortcutsArticleBody', () => {
  test('the Chinese article opens with its title and the global group', () => {
    const lines = shortcutsArticleBody('zh').split('\n');
    expect(lines.slice(0, 8)).toEqual([
      '# 快捷键一览',
      '',
      '## 全局',
      '',
      '| 按键 | 效果 |',
      '|------|------|',
      '| Ctrl + Space | 显示并聚焦窗口，切换到想法模块（macOS 使用 Control 键，非 ⌘）（仅桌面端） |',
      '',
    ]);
  });

  test('the English article has seven groups with their labels and rows', () => {
    const body = shortcutsArticleBody('en');
    const headings = body.split('\n').filter((line) => line.startsWith('## '));
    expect(headings).toEqual([
      '## Global',
      '## Canvas navigation',
      '## Selection & focus',
      '## Open & edit',
      '## Editor (Markdown)',
      '## Disconnect & cancel',
      '## Todos & search',
    ]);
    expect(body).toContain('| Key | Effect |\n|------|------|\n| Ctrl + Space | Show and focus the window, switch to Ideas (macOS uses Control, not ⌘) (desktop app only) |');
    expect(body).toContain('| Shift + scroll | Scroll the idea list inside a state box (while the cursor is over it) |');
    expect(body.endsWith('| Esc | Close search panel / cancel todo edit |')).toBe(true);
  });
});
