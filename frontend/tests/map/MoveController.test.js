import { describe, expect, it, vi } from 'vitest';
import { createIdeaDeletion, createMoveController } from '../../src/views/map/MoveController.js';

// A workflow of four states: a -> b (draggable), b -> a, b -> c (needs a reason),
// a -> d (not draggable).
const transitions = [
  { from: 'a', to: 'b', draggable: true, tier: 'primary', requires_reason: false },
  { from: 'b', to: 'a', draggable: true, tier: 'primary', requires_reason: false },
  { from: 'b', to: 'c', draggable: true, tier: 'primary', requires_reason: true },
  { from: 'a', to: 'd', draggable: false, tier: 'primary', requires_reason: false },
  { from: 'c', to: 'e', draggable: true, tier: 'decision', requires_reason: false },
];

function rig({ failMoves = 0 } = {}) {
  const calls = { moves: [], toasts: [], errors: [], reasons: [], illegal: [] };
  let failures = failMoves;
  const meta = (f, t) => transitions.find((tr) => tr.from === f && tr.to === t) ?? null;
  const controller = createMoveController({
    transitionMeta: meta,
    canTransitionTo: (f, t) => f === t || meta(f, t) !== null,
    isDragTransition: (f, t) => meta(f, t)?.draggable === true && meta(f, t)?.tier === 'primary',
    stateDisplayName: (id) => id.toUpperCase(),
    t: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
    moveIdea: async (id, to, reason) => {
      calls.moves.push([id, to, reason]);
      if (failures > 0) {
        failures -= 1;
        throw new Error('refused');
      }
    },
    showToast: (toast) => calls.toasts.push(toast),
    notifyError: (message, retry) => calls.errors.push({ message, retry }),
    getMoveError: () => 'store says no',
    requestReason: (...args) => calls.reasons.push(args),
    onIllegalDrop: (...args) => calls.illegal.push(args),
  });
  return { controller, calls };
}

describe('drops', () => {
  it.each([
    ['along a draggable transition', 'a', 'b', 'moved'],
    ['onto its own box', 'a', 'a', 'illegal'],
    ['where no transition leads', 'a', 'c', 'illegal'],
    ['along a transition that is not draggable', 'a', 'd', 'illegal'],
    ['without a target', 'a', null, 'ignored'],
  ])('%s', (_l, from, to, want) => {
    const { controller, calls } = rig();
    expect(controller.beginIdeaDrop('i1', from, to)).toBe(want);
    expect(calls.illegal).toEqual(want === 'illegal' ? [['i1', to]] : []);
  });
});

describe('performing a move', () => {
  it('moves with an empty reason and offers Undo when the way back exists', async () => {
    const { controller, calls } = rig();
    await controller.performMove('i1', 'a', 'b');
    expect(calls.moves).toEqual([['i1', 'b', '']]);
    const [toast] = calls.toasts;
    expect(toast).toMatchObject({ type: 'success', message: 'ideas.movedTo {"status":"B"}' });
    expect(toast.action.label).toBe('common.undo');
    await toast.action.run();
    expect(calls.moves.at(-1)).toEqual(['i1', 'a', '']);
    expect(calls.toasts).toHaveLength(1);
  });

  it('offers no Undo without a way back', async () => {
    const { controller, calls } = rig();
    await controller.performMove('i1', 'b', 'a');
    expect(calls.toasts[0].action).toBeTruthy();
    const one = rig();
    await one.controller.performMove('i2', 'a', 'd');
    expect(one.calls.toasts[0].action).toBeNull();
  });

  it.each([
    ['requires a reason', 'b', 'c'],
    ['is a decision', 'c', 'e'],
  ])('asks for a reason when the transition %s', async (_l, from, to) => {
    const { controller, calls } = rig();
    await controller.performMove('i1', from, to);
    expect(calls.moves).toEqual([]);
    expect(calls.reasons).toEqual([['i1', from, to]]);
  });

  it('does nothing for the same state or a missing part', async () => {
    const { controller, calls } = rig();
    await controller.performMove('i1', 'a', 'a');
    await controller.performMove('', 'a', 'b');
    await controller.performMove('i1', 'a', '');
    expect(calls.moves).toEqual([]);
  });

  it('shows the store error with a Retry that moves again', async () => {
    const { controller, calls } = rig({ failMoves: 1 });
    await controller.performMove('i1', 'a', 'b');
    expect(calls.errors).toHaveLength(1);
    expect(calls.errors[0].message).toBe('store says no');
    await calls.errors[0].retry();
    expect(calls.moves).toEqual([['i1', 'b', ''], ['i1', 'b', '']]);
    expect(calls.toasts).toHaveLength(1);
  });

  it('a confirmed move keeps its reason; a failing retry shows the error without another Retry', async () => {
    const { controller, calls } = rig({ failMoves: 2 });
    expect(await controller.confirmMove('i1', 'c', 'because')).toBe(false);
    await calls.errors[0].retry();
    expect(calls.moves).toEqual([['i1', 'c', 'because'], ['i1', 'c', 'because']]);
    expect(calls.errors[1]).toEqual({ message: 'store says no', retry: null });
  });
});

describe('deleting ideas', () => {
  it('stops at the first failure and retries from the failed idea on', async () => {
    let error = '';
    const failOnce = new Set(['i2']);
    const log = { deleted: [], removed: [], errors: [], toasts: [], finished: 0 };
    const deletion = createIdeaDeletion({
      deleteIdea: async (id, reason) => {
        error = '';
        if (failOnce.delete(id)) {
          error = 'locked';
          return;
        }
        log.deleted.push([id, reason]);
      },
      getError: () => error,
      removeIdeaLocal: (id) => log.removed.push(id),
      notifyError: (message, retry) => log.errors.push({ message, retry }),
      showToast: (toast) => log.toasts.push(toast.message),
      t: (key, params) => `${key} ${JSON.stringify(params)}`,
      onFinished: () => (log.finished += 1),
    });
    expect(await deletion.run(['i1', 'i2', 'i3'], 'old')).toBe(false);
    expect(log).toMatchObject({ deleted: [['i1', 'old']], removed: ['i1'], finished: 0 });
    expect(log.errors[0].message).toBe('locked');
    await log.errors[0].retry();
    expect(log.deleted).toEqual([['i1', 'old'], ['i2', 'old'], ['i3', 'old']]);
    expect(log.removed).toEqual(['i1', 'i2', 'i3']);
    expect(log.toasts).toEqual(['ideas.bulkDeleted {"deleted":2,"total":2}']);
    expect(log.finished).toBeGreaterThan(0);
  });
});
