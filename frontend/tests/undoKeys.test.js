// @vitest-environment jsdom (the keys are taken from the document's fields)
import { describe, expect, test, vi } from 'vitest';
import { installUndoKeys, undoKeyCommand } from '../src/lib/editing/undoKeys.js';

const key = (k, mods = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, isComposing: false, ...mods });

describe('undo keys', () => {
  test.each([
    ['Ctrl+Z undoes', key('z', { ctrlKey: true }), 'undo'],
    ['⌘+Z undoes', key('z', { metaKey: true }), 'undo'],
    ['Ctrl+Shift+Z redoes (the key comes as Z)', key('Z', { ctrlKey: true, shiftKey: true }), 'redo'],
    ['⌘+Shift+Z redoes', key('z', { metaKey: true, shiftKey: true }), 'redo'],
    ['Ctrl+Y redoes', key('y', { ctrlKey: true }), 'redo'],
    ['Ctrl+Shift+Y is nothing', key('Y', { ctrlKey: true, shiftKey: true }), null],
    ['Ctrl+Alt+Z is nothing', key('z', { ctrlKey: true, altKey: true }), null],
    ['Z alone types', key('z'), null],
    ['a key of an input method is its own', key('z', { ctrlKey: true, isComposing: true }), null],
    ['Ctrl+Tab is nothing', key('Tab', { ctrlKey: true }), null],
  ])('%s', (_label, event, command) => {
    expect(undoKeyCommand(event)).toBe(command);
  });

  test('run the engine\'s command once in a writable text field, leave every other key and element alone', () => {
    installUndoKeys(window);
    document.body.innerHTML =
      '<textarea id="area"></textarea><input id="title"><input id="weight" type="number">' +
      '<input id="fixed" readonly><input id="box" type="checkbox"><button id="button">b</button>' +
      '<textarea id="owned"></textarea>';
    document.getElementById('owned').addEventListener('keydown', (event) => event.preventDefault());
    const execCommand = vi.fn(() => true);
    document.execCommand = execCommand;
    const press = (id, k, mods) => {
      const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods });
      document.getElementById(id).dispatchEvent(event);
      return event.defaultPrevented;
    };

    expect(press('area', 'z', { ctrlKey: true })).toBe(true);
    expect(press('title', 'Z', { ctrlKey: true, shiftKey: true })).toBe(true);
    expect(press('weight', 'y', { ctrlKey: true })).toBe(true);
    expect(execCommand.mock.calls).toEqual([['undo'], ['redo'], ['redo']]);

    execCommand.mockClear();
    expect(press('fixed', 'z', { ctrlKey: true })).toBe(false);
    expect(press('box', 'z', { ctrlKey: true })).toBe(false);
    expect(press('button', 'z', { ctrlKey: true })).toBe(false);
    expect(press('area', 'a', { ctrlKey: true })).toBe(false);
    press('owned', 'z', { ctrlKey: true });
    expect(execCommand).not.toHaveBeenCalled();
  });
});
