// Puts values into a dictionary text: each "{name}" placeholder, first
// occurrence only, gets its value as plain text.

export function fillText(text, params = {}) {
  let out = String(text ?? '');
  for (const [name, value] of Object.entries(params)) {
    out = out.replace(`{${name}}`, () => String(value));
  }
  return out;
}
