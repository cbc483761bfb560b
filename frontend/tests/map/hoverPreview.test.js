// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHoverPreview } from '../../src/views/map/hoverPreview.svelte.js';

const card = { id: 'i1', title: 'Kettle' };
const at = (x, y) => ({ clientX: x, clientY: y });
const moveTo = (x, y) => window.dispatchEvent(Object.assign(new Event('pointermove'), at(x, y)));

describe('hover preview', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('shows the fetched idea 300 ms later, 12 px off where the pointer is by then', async () => {
    const listening = vi.spyOn(window, 'addEventListener');
    const unlistening = vi.spyOn(window, 'removeEventListener');
    const fetchIdea = vi.fn(async (id) => ({ id, title: 'Kettle', body: 'Boil water' }));
    const hover = createHoverPreview({ fetchIdea });
    hover.start(card, at(100, 100));
    moveTo(140, 120);
    await vi.advanceTimersByTimeAsync(299);
    expect(fetchIdea).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(hover.shown).toEqual({ idea: { id: 'i1', title: 'Kettle', body: 'Boil water' }, body: 'Boil water', x: 152, y: 132 });
    hover.hide();
    expect(hover.shown).toBeNull();
    // Hidden, the pointer is no longer followed: the one window listener is gone again.
    const followers = listening.mock.calls.filter(([type]) => type === 'pointermove').map(([, listener]) => listener);
    expect(followers).toHaveLength(1);
    expect(unlistening).toHaveBeenLastCalledWith('pointermove', followers[0]);
  });

  it('a failed fetch shows the title alone', async () => {
    const hover = createHoverPreview({ fetchIdea: async () => Promise.reject(new Error('gone')) });
    hover.start(card, at(10, 10));
    await vi.advanceTimersByTimeAsync(300);
    expect(hover.shown).toEqual({ idea: card, body: '', x: 22, y: 22 });
  });

  it('drops the answer of an earlier hover', async () => {
    const answers = [];
    const hover = createHoverPreview({ fetchIdea: (id) => new Promise((resolve) => answers.push(() => resolve({ id, body: id }))) });
    hover.start(card, at(0, 0));
    await vi.advanceTimersByTimeAsync(300);
    hover.start({ id: 'i2', title: 'Tea' }, at(0, 0));
    await vi.advanceTimersByTimeAsync(300);
    answers[1]();
    await vi.advanceTimersByTimeAsync(0);
    answers[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(hover.shown.body).toBe('i2');

    hover.hide();
    hover.start(card, at(0, 0));
    hover.hide(); // left before the delay: nothing is fetched or shown
    await vi.advanceTimersByTimeAsync(300);
    expect(answers).toHaveLength(2);
    expect(hover.shown).toBeNull();
  });
});
