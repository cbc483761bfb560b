import { describe, it, expect, beforeEach, vi } from 'vitest';

const workflowStore = vi.hoisted(() => ({
  pending: false,
  hasPendingStateSaves() {
    return this.pending;
  },
  flushStateSaves: null,
}));
vi.mock('../src/lib/stores/workflow.svelte.js', () => ({ workflowStore }));

const { createCloseGuard, flushOnPageHide } = await import('../src/lib/shell/closeGuard.js');

function closeEvent() {
  return { prevented: false, preventDefault() { this.prevented = true; } };
}

describe('close request', () => {
  let shellWindow;
  let guard;

  beforeEach(() => {
    shellWindow = { close: vi.fn(async () => {}) };
    guard = createCloseGuard(shellWindow);
    workflowStore.pending = false;
    workflowStore.flushStateSaves = vi.fn(async () => {
      workflowStore.pending = false;
    });
  });

  it('goes through at once with nothing pending', async () => {
    const event = closeEvent();
    await guard(event);
    expect(event.prevented).toBe(false);
    expect(workflowStore.flushStateSaves).not.toHaveBeenCalled();
  });

  it('holds the close, writes the pending saves, then closes; the second request goes through', async () => {
    workflowStore.pending = true;
    const first = closeEvent();
    await guard(first);
    expect(first.prevented).toBe(true);
    expect(workflowStore.flushStateSaves).toHaveBeenCalledTimes(1);
    expect(shellWindow.close).toHaveBeenCalledTimes(1);
    workflowStore.pending = true; // even with a new save queued, a close under way is not held again
    const second = closeEvent();
    await guard(second);
    expect(second.prevented).toBe(false);
  });

  it('keeps the window open when the application refuses the save', async () => {
    workflowStore.pending = true;
    workflowStore.flushStateSaves = vi.fn(async () => {
      throw new Error('refused');
    });
    const event = closeEvent();
    await guard(event);
    expect(event.prevented).toBe(true);
    expect(shellWindow.close).not.toHaveBeenCalled();
    const again = closeEvent();
    await guard(again);
    expect(again.prevented).toBe(true);
  });

  it('page hide starts the flush only when saves are pending', () => {
    flushOnPageHide();
    expect(workflowStore.flushStateSaves).not.toHaveBeenCalled();
    workflowStore.pending = true;
    flushOnPageHide();
    expect(workflowStore.flushStateSaves).toHaveBeenCalledTimes(1);
  });
});
