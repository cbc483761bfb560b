// Every store test starts from new store instances and a clean `api` mock; the test
// file itself mocks the bridge modules (vi.mock is per file).
import { vi } from 'vitest';
import { resetApiMock } from './bridgeMocks.js';

export async function freshStores() {
  vi.resetModules();
  const { api } = await import('../../src/lib/bridge/api.js');
  resetApiMock(api);
  const modules = await Promise.all([
    import('../../src/lib/stores/workflow.svelte.js'),
    import('../../src/lib/stores/ideas.svelte.js'),
    import('../../src/lib/stores/ideaMap.svelte.js'),
    import('../../src/lib/stores/folders.svelte.js'),
    import('../../src/lib/stores/todos.svelte.js'),
    import('../../src/lib/stores/review.svelte.js'),
    import('../../src/lib/stores/calendar.svelte.js'),
    import('../../src/lib/stores/agent.svelte.js'),
  ]);
  return Object.assign({ api }, ...modules);
}
