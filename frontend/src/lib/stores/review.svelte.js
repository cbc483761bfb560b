// Perspectives and the votes of the idea last loaded. A vote or its removal shows
// at once and is undone when the application refuses it.
import { api } from '../bridge/api.js';
import { reportInto, runChange } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { asList, insertAt, removeAt, replaceAt } from './listEdits.js';

const LOCAL_VOTER = 'local-user';

function trimmedOrNull(text) {
  const trimmed = String(text ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

// A weight the user left empty, zero or unreadable counts as 1.
function perspectiveWeight(weight) {
  const number = Number(weight);
  return Number.isFinite(number) && number !== 0 ? number : 1;
}

class ReviewStore {
  perspectives = $state.raw([]);
  votes = $state.raw([]);
  loading = $state(false);
  error = $state('');

  #loads = new RequestCounter();

  async load(ideaId) {
    this.error = '';
    const readBoth = () => Promise.all([api.review.perspectives(), ideaId ? api.review.votes(ideaId) : []]);
    return readLatest(this.#loads, readBoth, {
      store: this,
      apply: ([perspectives, votes]) => {
        this.perspectives = asList(perspectives);
        this.votes = asList(votes);
      },
      fail: reportInto(this, '[reviewStore.load]'),
    });
  }

  // The vote replaces the user's earlier vote under the same perspective, or joins the
  // list, before the command runs; on failure exactly that change is undone.
  async addVote(ideaId, perspectiveId, score, reason) {
    this.error = '';
    const reasonText = trimmedOrNull(reason);
    const voter = this.votes.find((vote) => vote.perspective_id === perspectiveId)?.voter ?? LOCAL_VOTER;
    const optimistic = {
      id: `optimistic-${perspectiveId}`,
      idea_id: ideaId,
      perspective_id: perspectiveId,
      perspective_name: this.perspectives.find((perspective) => perspective.id === perspectiveId)?.name ?? '',
      score: Number(score),
      reason: reasonText,
      voter,
      created_at: Date.now(),
    };
    const at = this.votes.findIndex((vote) => vote.perspective_id === perspectiveId && vote.voter === voter);
    const replaced = at >= 0 ? this.votes[at] : null;
    this.votes = at >= 0 ? replaceAt(this.votes, at, optimistic) : [...this.votes, optimistic];
    try {
      const id = await api.review.addVote(ideaId, perspectiveId, Number(score), reasonText);
      this.votes = this.votes.map((vote) => (vote === optimistic ? { ...optimistic, id } : vote));
      return id;
    } catch (failure) {
      const still = this.votes.indexOf(optimistic);
      if (still >= 0) {
        this.votes = replaced ? replaceAt(this.votes, still, replaced) : removeAt(this.votes, still);
      }
      reportInto(this, '[reviewStore.addVote]')(failure);
      throw failure;
    }
  }

  async deleteVote(ideaId, voteId) {
    this.error = '';
    const at = this.votes.findIndex((vote) => vote.id === voteId);
    const removed = at >= 0 ? this.votes[at] : null;
    if (removed) this.votes = removeAt(this.votes, at);
    try {
      await api.review.deleteVote(voteId);
    } catch (failure) {
      if (removed && !this.votes.some((vote) => vote.id === voteId)) {
        this.votes = insertAt(this.votes, at, removed);
      }
      reportInto(this, '[reviewStore.deleteVote]')(failure);
      throw failure;
    }
  }

  async addPerspective({ name, description, weight } = {}) {
    return runChange(this, '[reviewStore.addPerspective]', async () => {
      const id = await api.review.addPerspective(
        String(name ?? '').trim(),
        trimmedOrNull(description),
        perspectiveWeight(weight),
      );
      this.perspectives = asList(await api.review.perspectives());
      return id;
    });
  }

  async removePerspective(id) {
    return runChange(this, '[reviewStore.removePerspective]', async () => {
      await api.review.removePerspective(id);
      this.perspectives = asList(await api.review.perspectives());
    });
  }

  cancel() {
    this.#loads.next();
    // The dropped load would never clear it.
    this.loading = false;
    this.votes = [];
    this.error = '';
  }

  clear() {
    this.votes = [];
    this.error = '';
  }
}

export const reviewStore = new ReviewStore();
