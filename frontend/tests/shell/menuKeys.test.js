import { describe, expect, test, vi } from 'vitest';
import { isChooseKey, menuEntryStep } from '../../src/views/shell/menuEntryKeys.js';
import { isMenuKey, onMenuKey } from '../../src/views/shell/menuKey.js';

describe('keys inside an open menu', () => {
  test.each([
    ['ArrowDown from the first of four', 'ArrowDown', 0, 4, 1],
    ['ArrowDown from the last goes round to the first', 'ArrowDown', 3, 4, 0],
    ['ArrowUp from the last', 'ArrowUp', 3, 4, 2],
    ['ArrowUp from the first goes round to the last', 'ArrowUp', 0, 4, 3],
    ['ArrowDown with no entry focused takes the first', 'ArrowDown', -1, 4, 0],
    ['ArrowUp with no entry focused takes the last', 'ArrowUp', -1, 4, 3],
    ['Home', 'Home', 2, 4, 0],
    ['End', 'End', 1, 4, 3],
    ['ArrowDown in a menu of one stays', 'ArrowDown', 0, 1, 0],
    ['ArrowUp in a menu of one stays', 'ArrowUp', 0, 1, 0],
    ['an empty menu has nowhere to go', 'ArrowDown', -1, 0, null],
    ['End in an empty menu', 'End', -1, 0, null],
    ['ArrowRight is no step', 'ArrowRight', 1, 4, null],
    ['a letter is no step', 'r', 1, 4, null],
  ])('%s', (_label, key, index, count, next) => {
    expect(menuEntryStep(key, index, count)).toBe(next);
  });

  test.each([
    ['Enter', true],
    [' ', true],
    ['Spacebar', false],
    ['Tab', false],
  ])('%j chooses: %s', (key, chooses) => {
    expect(isChooseKey(key)).toBe(chooses);
  });
});

const key = (k, mods = {}) => ({ key: k, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, ...mods });

describe('the key that opens an item\'s menu', () => {
  test.each([
    ['the Menu key', key('ContextMenu'), true],
    ['Shift+F10', key('F10', { shiftKey: true }), true],
    ['F10 alone', key('F10'), false],
    ['Ctrl+Shift+F10', key('F10', { shiftKey: true, ctrlKey: true }), false],
    ['Alt+Menu', key('ContextMenu', { altKey: true }), false],
    ['Shift+F9', key('F9', { shiftKey: true }), false],
    ['Enter', key('Enter'), false],
  ])('%s: %s', (_label, event, opens) => {
    expect(isMenuKey(event)).toBe(opens);
  });

  // An item at left 40.4, top 100, 30.6 high: its menu opens at its bottom-left corner.
  const itemEvent = (k, mods) => ({
    ...key(k, mods),
    currentTarget: { getBoundingClientRect: () => ({ left: 40.4, top: 100, bottom: 130.6, right: 240 }) },
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
  });

  test('the menu key opens the menu below the item, and goes no further', () => {
    const event = itemEvent('F10', { shiftKey: true });
    const open = vi.fn();
    expect(onMenuKey(event, open)).toBe(true);
    expect(open).toHaveBeenCalledExactlyOnceWith({ clientX: 40, clientY: 131 });
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
  });

  test('any other key is left to the item and the page', () => {
    const event = itemEvent('Enter');
    const open = vi.fn();
    expect(onMenuKey(event, open)).toBe(false);
    expect(open).not.toHaveBeenCalled();
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(event.stopPropagation).not.toHaveBeenCalled();
  });
});
