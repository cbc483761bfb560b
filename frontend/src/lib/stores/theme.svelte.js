// The colour theme ("light" or "dark"), kept in "v4_theme" and mirrored on the root element's
// `data-theme`, which the style sheet and the boot splash read.
import { readPreference, writePreference } from './preferences.js';

const THEME_KEY = 'v4_theme';
const THEMES = ['light', 'dark'];

function storedTheme() {
  const value = readPreference(THEME_KEY);
  return THEMES.includes(value) ? value : 'light';
}

function createThemeStore() {
  let theme = $state(storedTheme());

  const apply = () => document.documentElement.setAttribute('data-theme', theme);

  return {
    get theme() {
      return theme;
    },
    setTheme(next) {
      if (!THEMES.includes(next)) return;
      theme = next;
      writePreference(THEME_KEY, next);
      apply();
    },
    init() {
      apply();
    },
  };
}

export const themeStore = createThemeStore();
