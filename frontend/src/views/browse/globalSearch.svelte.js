// The top bar search's state: debounced input, three searches in parallel,
// stale replies dropped by a request counter. The sources are passed in so
// the component wires them to the facade and tests to fakes.
import {
  EMPTY_RESULTS,
  SEARCH_DEBOUNCE_MS,
  SEARCH_LIMIT,
  matchTitleOrDescription,
  normalizeQuery,
} from './searchResults.js';

async function softly(read) {
  try {
    return (await read()) ?? [];
  } catch {
    return [];
  }
}

export function createGlobalSearch({ searchIdeas, listTodos, listEvents }) {
  let text = $state('');
  let loading = $state(false);
  let open = $state(false);
  let results = $state(EMPTY_RESULTS);
  let request = 0;
  let timer = null;

  function cancelTimer() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  function hasResults() {
    return results.ideas.length + results.todos.length + results.events.length > 0;
  }

  async function run(raw) {
    const query = normalizeQuery(raw);
    if (!query) {
      // A search still in flight must not reopen the panel for an emptied field.
      request += 1;
      loading = false;
      results = EMPTY_RESULTS;
      open = false;
      return;
    }
    const current = ++request;
    loading = true;
    const [ideas, todos, events] = await Promise.all([
      softly(() => searchIdeas(query, SEARCH_LIMIT)),
      softly(async () => matchTitleOrDescription(await listTodos(), query)),
      softly(async () => matchTitleOrDescription(await listEvents(), query)),
    ]);
    if (current !== request) return;
    results = { ideas: ideas.slice(0, SEARCH_LIMIT), todos, events };
    open = true;
    loading = false;
  }

  return {
    get text() { return text; },
    get loading() { return loading; },
    get open() { return open; },
    get results() { return results; },

    input(value) {
      text = value;
      cancelTimer();
      timer = setTimeout(() => {
        timer = null;
        run(text);
      }, SEARCH_DEBOUNCE_MS);
    },
    submit() {
      cancelTimer();
      return run(text);
    },
    close() {
      open = false;
      results = EMPTY_RESULTS;
    },
    clear() {
      cancelTimer();
      text = '';
      request += 1;
      loading = false;
      open = false;
      results = EMPTY_RESULTS;
    },
    focus() {
      if (hasResults()) open = true;
    },
    dispose() {
      cancelTimer();
      request += 1;
    },
  };
}
