// Where the update manifest and the waitlist endpoint live. The page passes these addresses to
// the commands that fetch them; the application itself holds no address of its own. The origin
// is a setting: `lumeno_update_origin` in local storage (set by hand, like `lumeno_api_base`)
// replaces the maker's server, e.g. for a private mirror or a test server.
import { readPreference } from '../stores/preferences.js';

export const UPDATE_SERVER_ORIGIN = 'https://updates.lumeno.app';
const UPDATE_ORIGIN_KEY = 'lumeno_update_origin';

export function updateServerOrigin() {
  const stored = readPreference(UPDATE_ORIGIN_KEY)?.trim();
  return stored ? stored.replace(/\/+$/, '') : UPDATE_SERVER_ORIGIN;
}

export const updateManifestUrl = () => `${updateServerOrigin()}/latest.json`;
export const waitlistEndpointUrl = () => `${updateServerOrigin()}/api/waitlist`;
