// The page's start: OS marker, context-menu rule, theme and language, the splash's minimum
// time, then the shell. Any failure on the way replaces the splash with the failure's text.
import { mount } from 'svelte';
import './styles/index.css';
import AppShell from './views/shell/AppShell.svelte';
import { detectOs } from './lib/boot/detectOs.js';
import { installContextMenuRule } from './lib/boot/contextMenuRule.js';
import { installUndoKeys } from './lib/editing/undoKeys.js';
import { showBootError } from './lib/boot/bootErrorScreen.js';
import { splashWaitMs } from './lib/boot/splashDelay.js';
import { loadShellFonts, warmShellFaces } from './lib/boot/shellFonts.js';
import { MODULES } from './lib/shell/modules.js';
import { themeStore } from './lib/stores/theme.svelte.js';
import { localeStore } from './lib/stores/locale.svelte.js';

async function boot(app) {
  document.documentElement.setAttribute('data-os', detectOs(navigator.userAgent));
  installContextMenuRule();
  installUndoKeys();
  loadShellFonts();
  themeStore.init();
  await localeStore.init();
  // After the language is set: the language is part of what the engine looks fonts up by.
  warmShellFaces(app, MODULES.map((module) => localeStore.t(module.labelKey)).join(' ')).catch(() => {});
  const wait = splashWaitMs(performance.now());
  if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  app.replaceChildren();
  mount(AppShell, { target: app });
}

const app = document.getElementById('app');
boot(app).catch((failure) => showBootError(app, failure));
