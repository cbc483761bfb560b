// Turns whatever a command call rejected with (the shell's JSON error text, its plain-text
// messages, the page's own time-out, the web runtime's error objects) into one `AppError`
// {type, message} that views can show.
import { localeStore } from '../stores/locale.svelte.js';

const t = (key) => localeStore.t(key);

function valueAsText(value) {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  if (value !== null && typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

function nonEmptyText(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

function parseReason(reason) {
  if (typeof reason !== 'string') return reason;
  try {
    return JSON.parse(reason);
  } catch {
    return { error: reason };
  }
}

function fromErrorCode(value) {
  const error = nonEmptyText(value.error);
  switch (value.error_code) {
    case 'validation_error':
      return { type: 'validation', message: error ?? valueAsText(value) };
    case 'not_found':
      return { type: 'not_found', message: error ?? t('error.notFound') };
    case 'permission_denied':
      return { type: 'permission', message: t('error.permissionDenied') };
    case 'storage_busy':
      return { type: 'network', message: t('error.storageBusy') };
    case 'invalid_state_transition':
      return { type: 'validation', message: error ?? t('error.invalidStatusTransition') };
    default:
      return { type: 'unknown', message: error ?? valueAsText(value) };
  }
}

function fromMessage(value) {
  const isObject = value !== null && typeof value === 'object';
  const message =
    (isObject && nonEmptyText(value.message)) || (isObject && nonEmptyText(value.error)) || valueAsText(value);
  const lower = message.toLowerCase();
  const has = (...needles) => needles.some((n) => lower.includes(n));
  if (has('timed out', 'timeout')) return { type: 'network', message: t('error.timeout') };
  if (has('validation', 'cannot be empty', 'exceeds', 'invalid')) return { type: 'validation', message };
  if (has('not found')) return { type: 'not_found', message };
  if (has('permission denied')) return { type: 'permission', message: t('error.permissionDenied') };
  return { type: 'unknown', message };
}

export function toAppError(reason) {
  const value = parseReason(reason);
  if (value !== null && typeof value === 'object' && nonEmptyText(value.error_code)) {
    return fromErrorCode(value);
  }
  return fromMessage(value);
}
