import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, payload } from './support/bridgeMocks.js';
import { INTERNAL_ERROR } from './support/errorPayloads.js';
import { freshStores } from './support/freshStores.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let api;
let reviewStore;

const perspectives = [
  { id: 'persp_default_impact', name: 'impact', weight: 1, is_active: true },
  { id: 'persp_default_effort', name: 'effort', weight: 1, is_active: true },
];
const earlierVote = {
  id: 'vote_1',
  idea_id: 'idea_1',
  perspective_id: 'persp_default_impact',
  perspective_name: 'impact',
  score: 1,
  reason: 'earlier',
  voter: 'local-user',
  created_at: 5,
};

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  vi.useFakeTimers({ now: 1_000_000, toFake: ['Date'] });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ({ api, reviewStore } = await freshStores());
  api.review.perspectives.mockResolvedValue(perspectives);
  api.review.votes.mockResolvedValue([earlierVote]);
  await reviewStore.load('idea_1');
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('votes', () => {
  it('shows a new vote at once and gives it the answered id', async () => {
    const answer = deferred();
    api.review.addVote.mockReturnValueOnce(answer.promise);
    const voting = reviewStore.addVote('idea_1', 'persp_default_effort', '-2', '  costly  ');
    expect(reviewStore.votes[1]).toEqual({
      id: 'optimistic-persp_default_effort',
      idea_id: 'idea_1',
      perspective_id: 'persp_default_effort',
      perspective_name: 'effort',
      score: -2,
      reason: 'costly',
      voter: 'local-user',
      created_at: 1_000_000,
    });
    expect(api.review.addVote).toHaveBeenCalledWith('idea_1', 'persp_default_effort', -2, 'costly');
    answer.resolve('vote_2');
    expect(await voting).toBe('vote_2');
    expect(reviewStore.votes.map((vote) => vote.id)).toEqual(['vote_1', 'vote_2']);
  });

  it('replaces the earlier vote in place and restores it, reason and all, when the vote fails', async () => {
    const answer = deferred();
    api.review.addVote.mockReturnValueOnce(answer.promise);
    const voting = reviewStore.addVote('idea_1', 'persp_default_impact', 2, '   ');
    expect(reviewStore.votes).toHaveLength(1);
    expect(reviewStore.votes[0]).toMatchObject({ id: 'optimistic-persp_default_impact', score: 2, reason: null });
    answer.reject(payload('vote score must be between -2 and 2'));
    await expect(voting).rejects.toBe(payload('vote score must be between -2 and 2'));
    expect(reviewStore.votes).toEqual([earlierVote]);
    expect(reviewStore.error).toBe('vote score must be between -2 and 2');
    expect(console.error).toHaveBeenCalledWith('[reviewStore.addVote]', 'validation', payload('vote score must be between -2 and 2'));
  });

  it('undoes only the failed vote when another vote went in meanwhile', async () => {
    const first = deferred();
    api.review.addVote.mockReturnValueOnce(first.promise).mockResolvedValueOnce('vote_2');
    const failing = reviewStore.addVote('idea_1', 'persp_default_impact', -1, '');
    await reviewStore.addVote('idea_1', 'persp_default_effort', 1, '');
    first.reject(INTERNAL_ERROR);
    await expect(failing).rejects.toBe(INTERNAL_ERROR);
    expect(reviewStore.votes.map((vote) => [vote.id, vote.score])).toEqual([['vote_1', 1], ['vote_2', 1]]);
  });

  it('takes a vote away at once and puts it back when the delete fails', async () => {
    const answer = deferred();
    api.review.deleteVote.mockReturnValueOnce(answer.promise);
    const deleting = reviewStore.deleteVote('idea_1', 'vote_1');
    expect(reviewStore.votes).toEqual([]);
    answer.reject(INTERNAL_ERROR);
    await expect(deleting).rejects.toBe(INTERNAL_ERROR);
    expect(reviewStore.votes).toEqual([earlierVote]);
  });
});

describe('perspectives and loads', () => {
  it.each([
    ['an empty weight', '', 1],
    ['zero', 0, 1],
    ['no number', 'heavy', 1],
    ['a number as text', '2.5', 2.5],
    ['a negative weight', -1, -1],
    ['no weight at all', undefined, 1],
  ])('addPerspective sends %s as %s', async (_label, weight, sent) => {
    api.review.addPerspective.mockResolvedValue('persp_new');
    expect(await reviewStore.addPerspective({ name: ' risk ', description: '  ', weight })).toBe('persp_new');
    expect(api.review.addPerspective).toHaveBeenCalledWith('risk', null, sent);
    expect(api.review.perspectives).toHaveBeenCalledTimes(2);
  });

  it('loads perspectives alone without an idea, and drops an overtaken load', async () => {
    const slow = deferred();
    api.review.votes.mockReturnValueOnce(slow.promise);
    const first = reviewStore.load('idea_2');
    expect(await reviewStore.load()).toBe(true);
    expect(reviewStore.votes).toEqual([]);
    slow.resolve([earlierVote]);
    expect(await first).toBe(false);
    expect(reviewStore.votes).toEqual([]);
  });
});
