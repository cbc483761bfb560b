// The interface language ("zh" by default, or "en"), kept in "v4_locale", and the one loaded
// dictionary that every text on screen is read from through `t`. Each language's dictionary is
// its own module, fetched the first time that language is needed.
import { readPreference, writePreference } from './preferences.js';

const LOCALE_KEY = 'v4_locale';
const LOCALES = ['zh', 'en'];

const dictionaryLoaders = {
  zh: () => import('../../locales/zh.json'),
  en: () => import('../../locales/en.json'),
};

function storedLocale() {
  const value = readPreference(LOCALE_KEY);
  return LOCALES.includes(value) ? value : 'zh';
}

// Replaces the first "{name}" of each given name with its value.
export function formatText(text, params) {
  let out = text;
  for (const [name, value] of Object.entries(params ?? {})) out = out.replace(`{${name}}`, String(value));
  return out;
}

function createLocaleStore() {
  let locale = $state(storedLocale());
  let dictionary = $state.raw({});
  let loadSerial = 0;

  const applyLang = () => document.documentElement.setAttribute('lang', locale === 'zh' ? 'zh-CN' : 'en');

  async function loadDictionary(language) {
    const serial = ++loadSerial;
    let loaded = {};
    try {
      const module = await dictionaryLoaders[language]();
      loaded = module.default ?? {};
    } catch (err) {
      console.error('[localeStore.load]', err);
    }
    // A slower load of a language the user already left must not win.
    if (serial === loadSerial) dictionary = loaded;
  }

  return {
    get locale() {
      return locale;
    },
    async init() {
      applyLang();
      await loadDictionary(locale);
    },
    async setLocale(next) {
      if (!LOCALES.includes(next)) return;
      locale = next;
      writePreference(LOCALE_KEY, next);
      applyLang();
      await loadDictionary(next);
    },
    // t(key, fallback = '') as the texts' contract has it; t(key, params) and
    // t(key, fallback, params) also fill "{name}" placeholders.
    t(key, fallbackOrParams = '', params) {
      let fallback = fallbackOrParams;
      if (fallbackOrParams !== null && typeof fallbackOrParams === 'object') {
        params = fallbackOrParams;
        fallback = '';
      }
      const text = dictionary[key];
      const found = typeof text === 'string' ? text : fallback !== '' && fallback != null ? fallback : key;
      return params ? formatText(found, params) : found;
    },
  };
}

export const localeStore = createLocaleStore();
