// The help article tree of an interface language; a language without one gets the English tree.
// Each language's articles are their own part of the page, fetched when the help centre first
// shows them.
const LOADERS = {
  zh: () => import('./zh.js'),
  en: () => import('./en.js'),
};

export async function loadHelpTree(locale) {
  const module = await (LOADERS[locale] ?? LOADERS.en)();
  return module.default;
}
