import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { mount, unmount, flushSync } from 'svelte';
import ToastRegion from '../src/views/shell/ToastRegion.svelte';
import { toastStore } from '../src/lib/stores/toast.svelte.js';

let region;

const cards = () => [...document.querySelectorAll('.toast')];
const cardOf = (message) => cards().find((el) => el.textContent.includes(message));

async function advance(ms) {
  await vi.advanceTimersByTimeAsync(ms);
  flushSync();
}

describe('ToastRegion timing', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    region = mount(ToastRegion, { target: document.body });
  });
  afterEach(() => {
    for (const toast of [...toastStore.toasts]) toastStore.dismissToast(toast.id);
    unmount(region);
    vi.useRealTimers();
  });

  it('shows 1500 ms, fades 2500 ms, then goes; two toasts keep their own clocks', async () => {
    toastStore.showToast({ message: 'first' });
    flushSync();
    await advance(1000);
    toastStore.showToast({ message: 'second', type: 'error' });
    flushSync();
    expect(cardOf('second').dataset.type).toBe('error');
    expect(cardOf('first').dataset.type).toBe('info');

    await advance(499);
    expect(cardOf('first').classList.contains('leaving')).toBe(false);
    await advance(1);
    expect(cardOf('first').classList.contains('leaving')).toBe(true);
    expect(cardOf('second').classList.contains('leaving')).toBe(false);

    await advance(2499);
    expect(cardOf('first')).toBeDefined();
    await advance(1);
    expect(cardOf('first')).toBeUndefined();
    expect(cardOf('second').classList.contains('leaving')).toBe(true);
    await advance(1000);
    expect(cards()).toHaveLength(0);
  });

  it('hovering holds the toast; leaving starts the 1500 ms again', async () => {
    toastStore.showToast({ message: 'held' });
    flushSync();
    await advance(2000);
    const card = cardOf('held');
    expect(card.classList.contains('leaving')).toBe(true);

    card.dispatchEvent(new PointerEvent('pointerenter'));
    flushSync();
    expect(card.classList.contains('leaving')).toBe(false);
    await advance(10000);
    expect(cardOf('held')).toBeDefined();

    card.dispatchEvent(new PointerEvent('pointerleave'));
    await advance(1499);
    expect(card.classList.contains('leaving')).toBe(false);
    await advance(1);
    expect(card.classList.contains('leaving')).toBe(true);
    await advance(2500);
    expect(cardOf('held')).toBeUndefined();
  });

  it('the action dismisses first, then runs; its failure is swallowed', async () => {
    const seen = [];
    const id = toastStore.showToast({
      message: 'moved',
      type: 'success',
      action: {
        label: 'Undo',
        run: async () => {
          seen.push(toastStore.toasts.some((toast) => toast.id === id));
          throw new Error('undo failed');
        },
      },
    });
    flushSync();
    cardOf('moved').querySelector('.toast-action').click();
    await advance(0);
    expect(seen).toEqual([false]);
    expect(cards()).toHaveLength(0);
  });

  it('the close button dismisses at once; ids count up from the page start', () => {
    const a = toastStore.showToast({ message: 'a' });
    const b = toastStore.showToast({ message: 'b' });
    expect(b).toBe(a + 1);
    flushSync();
    cardOf('a').querySelector('.toast-close').click();
    flushSync();
    expect(cards().map((el) => el.querySelector('.toast-message').textContent)).toEqual(['b']);
  });
});
