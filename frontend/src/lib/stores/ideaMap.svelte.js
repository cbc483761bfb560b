// The cards of the idea map: the ideas of the map-visible states (one `idea_list`
// over all of them) and those of the sink states (one more, newest archive first),
// with the per-state lists and counts the boxes draw.
import { api } from '../bridge/api.js';
import { toAppError } from '../bridge/appError.js';
import { ideaStore } from './ideas.svelte.js';
import { hasRole, workflowStore } from './workflow.svelte.js';
import { reportInto } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { asList, findById, hasId, mergeOrAppend, replaceOrAppend, withoutId } from './listEdits.js';
import { sortManually } from './manualOrder.js';
import { ideaStateId } from './ideaListKey.js';
import { newestFirst, newestIdeas } from './newestIdeas.js';

const RECENT_IDEA_COUNT = 50;

class IdeaMapStore {
  ideas = $state.raw([]);
  sinkIdeas = $state.raw([]);
  sinkCounts = $state.raw({});
  loading = $state(false);
  error = $state('');

  #loads = new RequestCounter();
  #sinkLoads = new RequestCounter();

  ideasByStatus = $derived.by(() => {
    const byStatus = {};
    for (const state of workflowStore.mapStates) byStatus[state.id] = [];
    for (const idea of this.ideas) byStatus[ideaStateId(idea)]?.push(idea);
    for (const id of Object.keys(byStatus)) byStatus[id] = sortManually(byStatus[id]);
    return byStatus;
  });

  statusCounts = $derived.by(() => {
    const counts = {};
    for (const state of workflowStore.mapStates) counts[state.id] = this.ideasByStatus[state.id]?.length ?? 0;
    for (const state of workflowStore.sinkStates) counts[state.id] = this.sinkCounts[state.id] ?? 0;
    return counts;
  });

  recentIdeas = $derived(newestIdeas(this.ideas, RECENT_IDEA_COUNT));

  ideasInState(stateId) {
    const state = workflowStore.findState(stateId);
    if (hasRole(state, 'sink')) {
      return this.sinkIdeas.filter((idea) => ideaStateId(idea) === stateId).sort(newestFirst);
    }
    if (hasRole(state, 'map_visible')) return this.ideasByStatus[stateId] ?? [];
    return [];
  }

  async load() {
    this.error = '';
    const stateIds = workflowStore.mapStates.map((state) => state.id);
    if (stateIds.length === 0) {
      this.#loads.next();
      this.ideas = [];
      this.loading = false;
      return true;
    }
    return readLatest(this.#loads, () => api.ideas.list(stateIds.join(',')), {
      store: this,
      apply: (answer) => {
        this.ideas = asList(answer);
      },
      fail: reportInto(this, '[ideaMapStore.load]'),
    });
  }

  // Leaves `error` alone: the sink lists are secondary to the map itself.
  async loadSinkIdeas() {
    const sinkStates = workflowStore.sinkStates;
    if (sinkStates.length === 0) {
      this.#sinkLoads.next();
      this.sinkIdeas = [];
      this.sinkCounts = {};
      return true;
    }
    const stateIds = sinkStates.map((state) => state.id);
    return readLatest(this.#sinkLoads, () => api.ideas.list(stateIds.join(','), undefined, 'archived_desc'), {
      apply: (answer) => {
        const ideas = asList(answer);
        const counts = {};
        for (const id of stateIds) counts[id] = ideas.filter((idea) => ideaStateId(idea) === id).length;
        this.sinkIdeas = ideas;
        this.sinkCounts = counts;
      },
      fail: (reason) => console.error('[ideaMapStore.loadSinkIdeas]', reason),
    });
  }

  async reloadMapIdeas() {
    const [mapLoaded, sinksLoaded] = await Promise.all([this.load(), this.loadSinkIdeas()]);
    return mapLoaded && sinksLoaded;
  }

  async moveIdea(id, target, reason = '') {
    this.error = '';
    try {
      const idea = await ideaStore.moveStatus(id, target, reason);
      this.#keepAfterMove(idea, target, { leaveUnplaced: false });
      await this.loadSinkIdeas();
      return idea;
    } catch (failure) {
      this.error = toAppError(failure).message;
      throw failure;
    }
  }

  async bulkMoveIdeas(ids, target, reason = '') {
    this.error = '';
    try {
      const moved = await api.ideas.bulkSetWorkflowState(ids, target, reason);
      ideaStore.invalidateListCache();
      await this.reloadMapIdeas();
      return moved;
    } catch (failure) {
      this.error = toAppError(failure).message;
      throw failure;
    }
  }

  async createIdeaInState(title, body, state) {
    this.error = '';
    try {
      const stateId =
        state || workflowStore.mapStates.find((mapState) => hasRole(mapState, 'entry'))?.id;
      const id = await api.ideas.add(title, body, null, stateId);
      const idea = await api.ideas.get(id);
      if (hasRole(workflowStore.findState(ideaStateId(idea)), 'map_visible')) {
        this.ideas = replaceOrAppend(this.ideas, idea);
      }
      return idea;
    } catch (failure) {
      this.error = toAppError(failure).message;
      throw failure;
    }
  }

  removeIdeaLocal(id) {
    this.ideas = withoutId(this.ideas, id);
    const sinkIdea = findById(this.sinkIdeas, id);
    if (!sinkIdea) return;
    this.sinkIdeas = withoutId(this.sinkIdeas, id);
    const stateId = ideaStateId(sinkIdea);
    if (stateId in this.sinkCounts) {
      this.sinkCounts = { ...this.sinkCounts, [stateId]: Math.max(0, this.sinkCounts[stateId] - 1) };
    }
  }

  upsertIdeaLocal(idea) {
    this.#keepAfterMove(idea, ideaStateId(idea), { leaveUnplaced: true });
  }

  // Where an idea belongs after it moved to `target`: off the map when the target is a
  // sink or the trash, on it when its state is map-visible; in the sink list only for a
  // sink. A local upsert of an idea in a state of none of these kinds keeps the map list as it is.
  #keepAfterMove(idea, target, { leaveUnplaced }) {
    const targetState = workflowStore.findState(workflowStore.resolveStateId(target));
    const toSink = hasRole(targetState, 'sink');
    const toSystem = hasRole(targetState, 'system');
    const ownState = workflowStore.findState(ideaStateId(idea));
    if (toSink || toSystem) {
      this.ideas = withoutId(this.ideas, idea.id);
    } else if (hasRole(ownState, 'map_visible')) {
      this.ideas = mergeOrAppend(this.ideas, idea);
    } else if (!leaveUnplaced) {
      this.ideas = withoutId(this.ideas, idea.id);
    }
    if (toSink) this.sinkIdeas = mergeOrAppend(this.sinkIdeas, idea);
    else if (hasId(this.sinkIdeas, idea.id)) this.sinkIdeas = withoutId(this.sinkIdeas, idea.id);
  }
}

export const ideaMapStore = new IdeaMapStore();
