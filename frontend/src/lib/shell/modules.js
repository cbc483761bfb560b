// The six modules of the rail, in rail order.
export const MODULES = [
  { id: 'ideas', labelKey: 'module.ideas', icon: '💡' },
  { id: 'todos', labelKey: 'module.todos', icon: '✓' },
  { id: 'calendar', labelKey: 'module.calendar', icon: '📅' },
  { id: 'archive', labelKey: 'module.archive', icon: '📦' },
  { id: 'trash', labelKey: 'module.trash', icon: '🗑️' },
  { id: 'settings', labelKey: 'module.settings', icon: '⚙️' },
];
