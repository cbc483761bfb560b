// @vitest-environment jsdom (the locale store sets the document's language)
import { describe, it, expect, beforeAll } from 'vitest';
import { toAppError } from '../src/lib/bridge/appError.js';
import { localeStore } from '../src/lib/stores/locale.svelte.js';
import en from '../src/locales/en.json';
import { INTERNAL_ERROR } from './support/errorPayloads.js';

const payload = (error, error_code) => JSON.stringify({ error, error_code });

describe('toAppError', () => {
  beforeAll(() => localeStore.setLocale('en'));

  it.each([
    ['validation payload', payload('title exceeds 200 characters', 'validation_error'), 'validation', 'title exceeds 200 characters'],
    ['permission payload ignores its text', payload('write_safe required', 'permission_denied'), 'permission', en['error.permissionDenied']],
    ['storage busy', payload('busy', 'storage_busy'), 'network', en['error.storageBusy']],
    ['not found with text', payload('idea not found: idea_x', 'not_found'), 'not_found', 'idea not found: idea_x'],
    ['not found without text', payload('', 'not_found'), 'not_found', en['error.notFound']],
    ['state transition', payload('invalid status transition: a -> b', 'invalid_state_transition'), 'validation', 'invalid status transition: a -> b'],
    ['state transition without text', payload(null, 'invalid_state_transition'), 'validation', en['error.invalidStatusTransition']],
    ['internal error', INTERNAL_ERROR, 'unknown', 'internal server error'],
    ['web runtime code as an object', { error_code: 'api_unavailable', error: 'Desktop API unavailable.' }, 'unknown', 'Desktop API unavailable.'],
    ['validation code without text shows the value', { error_code: 'validation_error' }, 'validation', '{"error_code":"validation_error"}'],
    ['the page time-out', new Error('Command timed out: idea_list'), 'network', en['error.timeout']],
    ['unknown command (plain text)', 'Command nope not found', 'not_found', 'Command nope not found'],
    ['argument decoding (plain text)', 'invalid args `body` for command `idea_add`: command idea_add missing required key body', 'validation', 'invalid args `body` for command `idea_add`: command idea_add missing required key body'],
    ['empty title', 'title cannot be empty', 'validation', 'title cannot be empty'],
    ['object with a permission message', { message: 'Permission denied for this role' }, 'permission', en['error.permissionDenied']],
    ['anything else', 'disk full', 'unknown', 'disk full'],
    ['a JSON text without a code', '{"error":"vote not found"}', 'not_found', 'vote not found'],
  ])('%s', (_label, reason, type, message) => {
    expect(toAppError(reason)).toEqual({ type, message });
  });
});
