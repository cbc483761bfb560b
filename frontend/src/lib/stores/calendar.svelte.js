// Calendar events and the one being edited. The first successful list is kept for the
// life of the page and only this store's own changes update it afterwards.
import { api } from '../bridge/api.js';
import { reportInto, runChange } from './storeFailure.js';
import { RequestCounter, readLatest } from './latestRead.js';
import { asList, hasId, mergeIfPresent, replaceOrAppend, withoutId } from './listEdits.js';

const DEFAULT_EMOJI = '⭐';

function summaryFields(event) {
  return {
    title: event.title,
    start_at: event.start_at,
    emoji: event.emoji || DEFAULT_EMOJI,
    repeat_rule: event.repeat_rule,
    updated_at: event.updated_at,
  };
}

class CalendarStore {
  events = $state.raw([]);
  selected = $state.raw(null);
  selectedId = $state(null);
  loading = $state(false);
  error = $state('');

  // Separate counters, so opening an event from search does not drop the list loading beside it.
  #loads = new RequestCounter();
  #selects = new RequestCounter();
  #cache = null;

  async load() {
    this.error = '';
    if (this.#cache) {
      this.#loads.next();
      this.events = this.#cache;
      this.loading = false;
      return true;
    }
    return readLatest(this.#loads, () => api.calendar.list(), {
      store: this,
      apply: (answer) => {
        const events = asList(answer);
        this.events = events;
        this.#cache = events;
      },
      fail: reportInto(this, '[calendarStore.load]'),
    });
  }

  async select(id) {
    this.error = '';
    return readLatest(this.#selects, () => api.calendar.get(id), {
      apply: (event) => {
        this.selectedId = id;
        this.selected = event;
      },
      fail: reportInto(this, '[calendarStore.select]'),
    });
  }

  async add(record) {
    return runChange(this, '[calendarStore.add]', async () => {
      const id = await api.calendar.add(record);
      const event = await api.calendar.get(id);
      this.events = [event, ...withoutId(this.events, event.id)];
      if (this.#cache) {
        this.#cache = hasId(this.#cache, event.id) ? replaceOrAppend(this.#cache, event) : [event, ...this.#cache];
      }
      this.selectedId = id;
      this.selected = event;
      return id;
    });
  }

  async save(id, fields) {
    return runChange(this, '[calendarStore.save]', async () => {
      const event = await api.calendar.edit({ ...fields, id });
      this.selected = event;
      this.selectedId = event.id ?? id;
      this.events = mergeIfPresent(this.events, event, summaryFields);
      if (this.#cache && hasId(this.#cache, event.id)) this.#cache = replaceOrAppend(this.#cache, event);
      return event;
    });
  }

  async delete(id, reason) {
    return runChange(this, '[calendarStore.delete]', async () => {
      await api.calendar.delete(id, reason);
      this.#forget(id);
      this.#clearSelection();
    });
  }

  cancel() {
    this.#loads.next();
    this.#selects.next();
    // The dropped load would never clear it.
    this.loading = false;
    this.#clearSelection();
    this.error = '';
  }

  removeLocal(id) {
    this.#forget(id);
    if (this.selectedId === id) this.#clearSelection();
  }

  #forget(id) {
    this.events = withoutId(this.events, id);
    if (this.#cache) this.#cache = withoutId(this.#cache, id);
  }

  #clearSelection() {
    this.selected = null;
    this.selectedId = null;
  }
}

export const calendarStore = new CalendarStore();
