// The map's error toast: the given text, else the map store's error, else
// "Action failed"; with Retry when a retry is given.
import { localeStore } from '../../lib/stores/locale.svelte.js';
import { showToast } from '../../lib/stores/toast.svelte.js';
import { ideaMapStore } from '../../lib/stores/ideaMap.svelte.js';

export function showMapError(message, retry) {
  const t = (key) => localeStore.t(key);
  showToast({
    message: message || ideaMapStore.error || t('common.actionFailed'),
    type: 'error',
    action: retry ? { label: t('common.retry'), run: retry } : null,
  });
}
