import { describe, expect, test } from 'vitest';
import { IDEA_DRAFT_KEY, readDraft, writeDraft, removeDraft } from '../../src/views/editor/ideaDraft.js';
import { lineCount, charCount } from '../../src/views/editor/textCounts.js';
import { clampSplit, splitFromPointer, splitForKey } from '../../src/views/editor/splitRange.js';
import {
  votesByPerspective, votedCount, weightedAverage, formatAverage, scoreLabel, scoreSign,
} from '../../src/views/editor/voteSummary.js';

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

const refusingStorage = {
  getItem() { throw new Error('denied'); },
  setItem() { throw new Error('quota'); },
  removeItem() { throw new Error('denied'); },
};

describe('idea draft storage', () => {
  test.each([
    ['a full draft', JSON.stringify({ title: 'T', body: 'B', status: 'wfstate_active' }), { title: 'T', body: 'B', status: 'wfstate_active' }],
    ['a blank title with a body is kept as typed', JSON.stringify({ title: '  ', body: 'B', status: 's' }), { title: '  ', body: 'B', status: 's' }],
    ['a missing status is null', JSON.stringify({ title: 'T' }), { title: 'T', body: '', status: null }],
    ['a draft of blanks is none', JSON.stringify({ title: ' ', body: '\n', status: 's' }), null],
    ['broken JSON is none', '{oops', null],
    ['a JSON text that is no object is none', '"text"', null],
    ['non-text fields count as empty', JSON.stringify({ title: 5, body: ['x'] }), null],
    ['nothing stored', undefined, null],
  ])('read: %s', (_label, stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { [IDEA_DRAFT_KEY]: stored });
    expect(readDraft(storage)).toEqual(expected);
  });

  test('write stores the texts as typed and removes a blank draft', () => {
    const storage = memoryStorage();
    writeDraft({ title: ' Idea ', body: '', status: 'wfstate_inbox' }, storage);
    expect(JSON.parse(storage.items.get(IDEA_DRAFT_KEY))).toEqual({ title: ' Idea ', body: '', status: 'wfstate_inbox' });
    writeDraft({ title: '  ', body: ' ', status: 'wfstate_inbox' }, storage);
    expect(storage.items.has(IDEA_DRAFT_KEY)).toBe(false);
  });

  test('a storage that refuses every access gives no draft and never throws', () => {
    expect(readDraft(refusingStorage)).toBeNull();
    expect(() => writeDraft({ title: 'T', body: '', status: 's' }, refusingStorage)).not.toThrow();
    expect(() => removeDraft(refusingStorage)).not.toThrow();
    expect(readDraft(null)).toBeNull();
  });
});

describe('status bar counts', () => {
  test.each([
    ['', 1, 0],
    ['one line', 1, 8],
    ['a\nb\n', 3, 4],
    ['想法', 1, 2],
    ['😀', 1, 2],
  ])('%j has %i lines and %i chars', (body, lines, chars) => {
    expect(lineCount(body)).toBe(lines);
    expect(charCount(body)).toBe(chars);
  });
});

describe('live split', () => {
  test.each([
    ['pointer in the middle', () => splitFromPointer(600, 100, 1000), 50],
    ['pointer far left clamps to 20', () => splitFromPointer(0, 100, 1000), 20],
    ['pointer beyond the right edge clamps to 80', () => splitFromPointer(5000, 100, 1000), 80],
    ['zero width keeps the default', () => splitFromPointer(10, 0, 0), 50],
    ['ArrowLeft moves by 2', () => splitForKey(50, 'ArrowLeft'), 48],
    ['ArrowRight stops at 80', () => splitForKey(79, 'ArrowRight'), 80],
    ['ArrowLeft stops at 20', () => splitForKey(21, 'ArrowLeft'), 20],
    ['Home returns to 50', () => splitForKey(72, 'Home'), 50],
    ['other keys do nothing', () => splitForKey(72, 'End'), null],
    ['clamp', () => clampSplit(100), 80],
  ])('%s', (_label, compute, expected) => {
    expect(compute()).toBe(expected);
  });
});

describe('votes summary', () => {
  const perspectives = [
    { id: 'p1', name: 'Value', weight: 2 },
    { id: 'p2', name: 'Cost', weight: 1 },
    { id: 'p3', name: 'Fun' },
  ];
  test.each([
    ['+2 at weight 2 and -1 at weight 1 give 1.0', [{ perspective_id: 'p1', score: 2 }, { perspective_id: 'p2', score: -1 }], '1.0', 2],
    ['no votes give a dash', [], '—', 0],
    ['a missing weight counts as 1', [{ perspective_id: 'p3', score: 1 }, { perspective_id: 'p2', score: 0 }], '0.5', 2],
    ['a later vote replaces an earlier one', [{ perspective_id: 'p2', score: -2 }, { perspective_id: 'p2', score: 2 }], '2.0', 1],
    ['votes of unknown perspectives are ignored', [{ perspective_id: 'gone', score: 2 }], '—', 0],
  ])('%s', (_label, votes, shown, voted) => {
    const map = votesByPerspective(votes);
    expect(formatAverage(weightedAverage(perspectives, map))).toBe(shown);
    expect(votedCount(perspectives, map)).toBe(voted);
  });

  test('weights adding up to 0 give a dash', () => {
    const zero = [{ id: 'a', weight: 0 }];
    expect(formatAverage(weightedAverage(zero, votesByPerspective([{ perspective_id: 'a', score: 2 }])))).toBe('—');
  });

  test('score labels and signs', () => {
    expect([-2, -1, 0, 1, 2].map(scoreLabel)).toEqual(['-2', '-1', '0', '+1', '+2']);
    expect([-1, 0, 2].map(scoreSign)).toEqual(['negative', 'zero', 'positive']);
  });
});
