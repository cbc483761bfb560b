import { beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { freshStores } from './support/freshStores.js';
import { idea, seededWorkflow } from './support/fixtures.js';

vi.mock('../src/lib/bridge/api.js', async () => ({ api: (await import('./support/bridgeMocks.js')).createApiMock() }));
vi.mock('../src/lib/bridge/appError.js', async () => ({ toAppError: (await import('./support/bridgeMocks.js')).fakeToAppError }));

let stores;
let observe;

// The first import compiles every store; give it time on a busy machine.
beforeAll(freshStores, 60_000);

beforeEach(async () => {
  stores = await freshStores();
  // After the module reset, so the reader and the stores share one reactive runtime.
  ({ observe } = await import('./support/observe.svelte.js'));
});

it('tells a reader of a derived list about every change that reaches it', async () => {
  const { api, workflowStore, ideaMapStore } = stores;
  const reader = observe(() => `${workflowStore.mapStates.length}:${ideaMapStore.statusCounts.wfstate_inbox ?? '-'}`);
  await reader.settle();
  api.workflow.get.mockResolvedValue(seededWorkflow());
  api.ideas.list.mockResolvedValue([idea('idea_1', 'wfstate_inbox')]);
  await workflowStore.load();
  await reader.settle();
  await ideaMapStore.load();
  await reader.settle();
  ideaMapStore.removeIdeaLocal('idea_1');
  await reader.settle();
  reader.stop();
  expect(reader.seen).toEqual(['0:-', '2:0', '2:1', '2:0']);
});
