// The press ripple of cards and tiles, and the short wait before opening an
// idea so the ripple can play (none when the system asks for reduced motion).

export const OPEN_DELAY_MS = 480;

export function prefersReducedMotion() {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function addRipple(element, event) {
  if (event.button !== 0 || prefersReducedMotion()) return;
  const rect = element.getBoundingClientRect();
  const size = Math.max(rect.width, rect.height);
  const ripple = document.createElement('span');
  ripple.className = 'v-ripple';
  ripple.style.width = `${size}px`;
  ripple.style.height = `${size}px`;
  ripple.style.left = `${event.clientX - rect.left - size / 2}px`;
  ripple.style.top = `${event.clientY - rect.top - size / 2}px`;
  ripple.addEventListener('animationend', () => ripple.remove(), { once: true });
  element.appendChild(ripple);
}

/** Runs `open` after the ripple's time, or at once with reduced motion. */
export function openAfterRipple(open) {
  if (prefersReducedMotion()) {
    open();
    return null;
  }
  return setTimeout(open, OPEN_DELAY_MS);
}
