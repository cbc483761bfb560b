import { beforeEach, describe, expect, it } from 'vitest';
import {
  VIEWPORT_STORAGE_KEY,
  forgetViewport,
  loadViewport,
  parseViewport,
  saveViewport,
} from '../../src/views/map/viewportStorage.js';

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
  };
}

describe('stored viewport records', () => {
  it.each([
    ['a good record', '{"version":3,"scale":1.2,"panX":-40,"panY":12}', { scale: 1.2, panX: -40, panY: 12 }],
    ['version 2', '{"version":2,"scale":1.2,"panX":-40,"panY":12}', null],
    ['no version', '{"scale":1.2,"panX":-40,"panY":12}', null],
    ['scale as text', '{"version":3,"scale":"1.2","panX":0,"panY":0}', null],
    ['no scale', '{"version":3,"panX":-40,"panY":12}', null],
    ['non-numeric pan reads as 0', '{"version":3,"scale":1.2,"panX":"x","panY":null}', { scale: 1.2, panX: 0, panY: 0 }],
    ['the default view', '{"version":3,"scale":0.8505,"panX":3,"panY":-4}', null],
    ['just outside the default', '{"version":3,"scale":0.85,"panX":4.5,"panY":0}', { scale: 0.85, panX: 4.5, panY: 0 }],
    ['not JSON', '{version', null],
    ['JSON null', 'null', null],
  ])('%s', (_l, text, want) => {
    expect(parseViewport(text)).toEqual(want);
  });
});

describe('saving and loading', () => {
  beforeEach(() => forgetViewport());

  it('stores version 3 and prefers the copy in memory', () => {
    const storage = memoryStorage();
    saveViewport({ scale: 1.1, panX: -20, panY: 30 }, storage);
    expect(JSON.parse(storage.data.get(VIEWPORT_STORAGE_KEY))).toEqual({ version: 3, scale: 1.1, panX: -20, panY: 30 });
    storage.data.set(VIEWPORT_STORAGE_KEY, '{"version":3,"scale":0.5,"panX":0,"panY":0}');
    expect(loadViewport(storage)).toEqual({ scale: 1.1, panX: -20, panY: 30 });
  });

  it('never stores the default view', () => {
    const storage = memoryStorage();
    saveViewport({ scale: 0.85, panX: 2, panY: -3 }, storage);
    expect(storage.data.size).toBe(0);
    expect(loadViewport(storage)).toBeNull();
  });

  it('reads session storage after a reload', () => {
    const storage = memoryStorage({ [VIEWPORT_STORAGE_KEY]: '{"version":3,"scale":1.4,"panX":-300,"panY":-200}' });
    expect(loadViewport(storage)).toEqual({ scale: 1.4, panX: -300, panY: -200 });
  });

  it('ignores storage that fails', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(loadViewport(broken)).toBeNull();
    expect(() => saveViewport({ scale: 1.2, panX: 0, panY: 0 }, broken)).not.toThrow();
    expect(loadViewport(broken)).toEqual({ scale: 1.2, panX: 0, panY: 0 });
  });
});
