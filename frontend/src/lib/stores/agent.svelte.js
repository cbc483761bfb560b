// Proposal files that outside tools drop into the vault, and the outcome of the last
// accept or reject. Failures stay in `error`; nothing is passed on.
import { api } from '../bridge/api.js';
import { localeStore } from './locale.svelte.js';
import { reportInto } from './storeFailure.js';
import { asList } from './listEdits.js';

class AgentStore {
  proposals = $state.raw([]);
  loading = $state(false);
  error = $state('');
  message = $state('');

  async load() {
    this.error = '';
    this.message = '';
    this.loading = true;
    try {
      this.proposals = asList(await api.agent.proposals());
      return true;
    } catch (reason) {
      reportInto(this, '[agentStore.load]')(reason);
      return false;
    } finally {
      this.loading = false;
    }
  }

  async accept(file) {
    this.error = '';
    try {
      const answer = await api.agent.acceptProposal(file);
      await this.load();
      const createdId = answer?.created_idea_id;
      this.message = createdId
        ? localeStore.t('agent.acceptedCreated', { id: createdId })
        : localeStore.t('agent.accepted');
      return true;
    } catch (reason) {
      reportInto(this, '[agentStore.accept]')(reason);
      return false;
    }
  }

  async reject(file, reason) {
    this.error = '';
    try {
      await api.agent.rejectProposal(file, reason);
      await this.load();
      this.message = localeStore.t('agent.rejectedArchived');
      return true;
    } catch (failure) {
      reportInto(this, '[agentStore.reject]')(failure);
      return false;
    }
  }
}

export const agentStore = new AgentStore();
