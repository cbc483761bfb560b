// Records what a reader of the stores sees after each change, the way a view that
// reads those fields would be redrawn. Effects run on the runtime's own schedule
// (the 'svelte' entry under Vitest is the server one), so `settle` waits a task.
export function observe(read) {
  const seen = [];
  const stop = $effect.root(() => {
    $effect(() => {
      seen.push(read());
    });
  });
  return {
    seen,
    settle: () => new Promise((resolve) => setTimeout(resolve, 0)),
    stop,
  };
}
