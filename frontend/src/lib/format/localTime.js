// Times of records (ms since the Unix epoch) as local dates for the interface language.

const localeTag = (locale) => (locale === 'zh' ? 'zh-CN' : 'en');

function validDate(ms) {
  if (ms === null || ms === undefined || ms === '') return null;
  const date = new Date(Number(ms));
  return Number.isNaN(date.getTime()) ? null : date;
}

export function formatLocalDateTime(ms, locale) {
  const date = validDate(ms);
  return date
    ? date.toLocaleString(localeTag(locale), { dateStyle: 'medium', timeStyle: 'short' })
    : '';
}

export function formatLocalDate(ms, locale) {
  const date = validDate(ms);
  return date ? date.toLocaleDateString(localeTag(locale), { dateStyle: 'medium' }) : '';
}
