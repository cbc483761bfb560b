// @vitest-environment jsdom (the stores read local storage and set the theme and language)
import { describe, it, expect, beforeEach, vi } from 'vitest';

// Each case loads the stores afresh, as a page load does.
async function freshStores(storage = {}) {
  vi.resetModules();
  localStorage.clear();
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('lang');
  const { themeStore } = await import('../src/lib/stores/theme.svelte.js');
  const { localeStore } = await import('../src/lib/stores/locale.svelte.js');
  return { themeStore, localeStore };
}

const root = document.documentElement;

// The first dictionary import is transformed on the spot, which can be slow on a busy machine.
describe('theme and locale stores', { timeout: 20000 }, () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [{}, 'light', 'zh', 'zh-CN'],
    [{ v4_theme: 'dark', v4_locale: 'en' }, 'dark', 'en', 'en'],
    [{ v4_theme: 'blue', v4_locale: 'fr' }, 'light', 'zh', 'zh-CN'],
  ])('starts from %j', async (storage, theme, locale, lang) => {
    const { themeStore, localeStore } = await freshStores(storage);
    themeStore.init();
    await localeStore.init();
    expect([themeStore.theme, root.dataset.theme]).toEqual([theme, theme]);
    expect([localeStore.locale, root.lang]).toEqual([locale, lang]);
  });

  it('ignores values other than the two it knows and stores the ones it takes', async () => {
    const { themeStore, localeStore } = await freshStores();
    themeStore.setTheme('blue');
    await localeStore.setLocale('fr');
    expect(localStorage.getItem('v4_theme')).toBeNull();
    expect(localStorage.getItem('v4_locale')).toBeNull();
    themeStore.setTheme('dark');
    await localeStore.setLocale('en');
    expect([localStorage.getItem('v4_theme'), root.dataset.theme]).toEqual(['dark', 'dark']);
    expect([localStorage.getItem('v4_locale'), root.lang]).toEqual(['en', 'en']);
  });

  it('t answers the text, else a non-empty fallback, else the key', async () => {
    const { localeStore } = await freshStores({ v4_locale: 'en' });
    expect(localeStore.t('error.timeout')).toBe('error.timeout');
    await localeStore.init();
    expect(localeStore.t('error.timeout')).toBe('Connection timed out, check the network or retry');
    expect(localeStore.t('no.such.key')).toBe('no.such.key');
    expect(localeStore.t('no.such.key', '')).toBe('no.such.key');
    expect(localeStore.t('no.such.key', 'just now')).toBe('just now');
    expect(localeStore.t('no.such.key', { n: 1 })).toBe('no.such.key');
    expect(localeStore.t('x', 'Moved to {status} and {status}', { status: 'Done' })).toBe('Moved to Done and {status}');
    await localeStore.setLocale('zh');
    expect(localeStore.t('error.timeout')).toBe('连接超时，请检查网络或重试');
  });
});
