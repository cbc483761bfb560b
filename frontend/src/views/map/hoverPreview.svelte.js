// The preview of the idea under the pointer (cards and list tiles alike):
// 300 ms after the pointer entered, the idea is fetched and shown 12 px right
// of and below where the pointer is by then. Leaving, pressing, opening an idea
// or entering another card hides it; an answer for an earlier hover is dropped.
// `fetchIdea(id)` is the workspace's `idea_get`.

export const HOVER_DELAY_MS = 300;
export const HOVER_OFFSET_PX = 12;

export function createHoverPreview({ fetchIdea }) {
  let shown = $state(null); // {idea, body, x, y}
  let timer = null;
  let serial = 0;
  let pointer = { x: 0, y: 0 };

  const track = (e) => {
    pointer = { x: e.clientX, y: e.clientY };
  };

  function hide() {
    clearTimeout(timer);
    timer = null;
    serial += 1;
    shown = null;
    window.removeEventListener('pointermove', track);
  }

  function start(idea, e) {
    hide();
    track(e);
    window.addEventListener('pointermove', track);
    const mine = serial;
    timer = setTimeout(async () => {
      let full = null;
      try {
        full = await fetchIdea(idea.id);
      } catch {
        // a failed fetch shows the title alone
      }
      if (mine !== serial) return;
      shown = { idea: full ?? idea, body: full?.body ?? '', x: pointer.x + HOVER_OFFSET_PX, y: pointer.y + HOVER_OFFSET_PX };
    }, HOVER_DELAY_MS);
  }

  return {
    get shown() {
      return shown;
    },
    start,
    hide,
  };
}
