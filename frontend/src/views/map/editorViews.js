// The idea editor and the breadcrumb bar come with the editor's own views;
// they are looked up at build time so the map also builds without them.

const editors = import.meta.glob('../editor/IdeaEditor.svelte', { eager: true });
const breadcrumbs = import.meta.glob('../editor/IdeaBreadcrumb.svelte', { eager: true });
const rails = import.meta.glob('../editor/SideRail.svelte', { eager: true });

const first = (modules) => Object.values(modules)[0]?.default ?? null;

export const editorComponent = () => first(editors);
export const breadcrumbComponent = () => first(breadcrumbs);
export const sideRailComponent = () => first(rails);
