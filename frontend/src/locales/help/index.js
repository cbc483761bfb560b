// The help article tree of an interface language; a language without one gets the English tree.
import zh from './zh.js';
import en from './en.js';

const TREES = { zh, en };

export function helpTreeFor(locale) {
  return TREES[locale] ?? TREES.en;
}
