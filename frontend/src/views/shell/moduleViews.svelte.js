// The views of the rail's modules other than the ideas map. The first screen is the map, so
// each of these is its own part of the page, fetched and parsed the first time its module is
// shown and kept from then on; a start pays only for what it shows.
const LOADERS = {
  todos: () => import('../planner/TodoWorkbench.svelte'),
  calendar: () => import('../planner/CalendarView.svelte'),
  archive: () => import('../browse/ArchiveViewer.svelte'),
  trash: () => import('../browse/TrashView.svelte'),
  settings: () => import('../settings/SettingsView.svelte'),
};

export function createModuleViews(loaders = LOADERS) {
  // Module id → its view component, once loaded.
  let loaded = $state.raw({});
  const loading = new Map();

  // Starts loading the module's view unless it is loaded or on its way. A failed load is
  // logged and forgotten, so showing the module again tries again.
  function load(id) {
    const loader = loaders[id];
    if (!loader || loaded[id] || loading.has(id)) return loading.get(id);
    const pending = loader()
      .then((module) => {
        loaded = { ...loaded, [id]: module.default };
      })
      .catch((err) => console.error('[AppShell.loadModuleView]', err))
      .finally(() => loading.delete(id));
    loading.set(id, pending);
    return pending;
  }

  return {
    load,
    // The module's view component, or null while it is not loaded.
    view(id) {
      return loaded[id] ?? null;
    },
  };
}
