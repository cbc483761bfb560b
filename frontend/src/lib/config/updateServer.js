// Where the update manifest and the waitlist endpoint live. The page passes these addresses to
// the commands that fetch them; the application itself holds no address of its own.
export const UPDATE_SERVER_ORIGIN = 'https://updates.lumeno.app';
export const UPDATE_MANIFEST_URL = `${UPDATE_SERVER_ORIGIN}/latest.json`;
export const WAITLIST_ENDPOINT_URL = `${UPDATE_SERVER_ORIGIN}/api/waitlist`;
