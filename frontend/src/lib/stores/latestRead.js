// Stale answers: each read takes the next number of its store's counter, and its
// answer (or failure) counts only while no newer read or cancel has moved the counter
// on. An overtaken read answers false and touches nothing, `loading` included.

export class RequestCounter {
  #current = 0;

  next() {
    this.#current += 1;
    return this.#current;
  }

  isCurrent(request) {
    return request === this.#current;
  }
}

// `store`, when given, has its `loading` set while the read waits and cleared by the
// read that is still current.
export async function readLatest(counter, read, { apply, fail, store = null }) {
  const request = counter.next();
  if (store) store.loading = true;
  try {
    const answer = await read();
    if (!counter.isCurrent(request)) return false;
    apply(answer);
    return true;
  } catch (reason) {
    if (!counter.isCurrent(request)) return false;
    fail(reason);
    return false;
  } finally {
    if (store && counter.isCurrent(request)) store.loading = false;
  }
}
