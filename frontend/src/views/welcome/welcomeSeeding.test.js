import { describe, expect, test } from 'vitest';
import { seedWelcomeCards } from './welcomeSeeding.js';
import { WELCOME_CARDS } from '../../locales/welcome/cards.js';

const [ZH, EN] = WELCOME_CARDS;

// A vault in memory behind the few calls seeding makes, recording each call.
function fakeVault({ seeded = false, ideas = [], fail = [] } = {}) {
  const calls = [];
  const stored = new Map(ideas.map((idea) => [idea.id, { ...idea }]));
  let next = 1;
  const guard = (name) => {
    calls.push(name);
    if (fail.includes(name)) throw new Error(`${name} failed`);
  };
  const api = {
    welcome: {
      seeded: async () => (guard('welcome_seeded_get'), seeded),
      markSeeded: async () => {
        guard('welcome_seeded_mark');
        seeded = true;
        return null;
      },
    },
    ideas: {
      get: async (id) => (guard('idea_get'), { ...stored.get(id) }),
      edit: async (id, title, body) => {
        guard('idea_edit');
        stored.set(id, { ...stored.get(id), title, body });
        return { ...stored.get(id) };
      },
    },
  };
  const mapStore = {
    ideas: ideas.map(({ id, title }) => ({ id, title })),
    upserted: [],
    async createIdeaInState(title, body, state) {
      guard('idea_add');
      expect(state).toBeUndefined();
      const idea = { id: `idea_${next++}`, title, body };
      stored.set(idea.id, idea);
      this.ideas = [...this.ideas, { id: idea.id, title }];
      return idea;
    },
    upsertIdeaLocal(idea) {
      this.upserted.push(idea);
    },
  };
  return { api, mapStore, calls, stored, isSeeded: () => seeded };
}

describe('seedWelcomeCards', () => {
  test.each([
    ['en', EN],
    ['zh', ZH],
    ['fr', EN],
  ])('a fresh vault in %s gets both cards, the marker and the dialog', async (locale, own) => {
    const vault = fakeVault();
    const result = await seedWelcomeCards({ ...vault, locale });
    expect(vault.calls).toEqual(['welcome_seeded_get', 'idea_add', 'idea_add', 'welcome_seeded_mark']);
    expect([...vault.stored.values()].map((i) => i.title)).toEqual([ZH.title, EN.title]);
    expect(result.content).toEqual({ title: own.title, dialog: own.dialog });
    expect(result.idea.title).toBe(own.title);
    expect(vault.isSeeded()).toBe(true);
  });

  test('a second start finds both cards unchanged: nothing is written and no dialog opens', async () => {
    const vault = fakeVault({
      seeded: true,
      ideas: [
        { id: 'idea_zh', title: ZH.title, body: ZH.body },
        { id: 'idea_en', title: `  ${EN.title} `, body: `${EN.body}\n` },
      ],
    });
    expect(await seedWelcomeCards({ ...vault, locale: 'en' })).toBe(null);
    expect(vault.calls).toEqual(['welcome_seeded_get', 'idea_get', 'idea_get']);
  });

  test('an edited body and the older Chinese title are put back', async () => {
    const vault = fakeVault({
      seeded: true,
      ideas: [
        { id: 'idea_zh', title: '欢迎来到 Lumeno', body: ZH.body },
        { id: 'idea_en', title: EN.title, body: 'my own notes' },
      ],
    });
    await seedWelcomeCards({ ...vault, locale: 'zh' });
    expect(vault.stored.get('idea_zh')).toMatchObject({ title: ZH.title, body: ZH.body });
    expect(vault.stored.get('idea_en')).toMatchObject({ title: EN.title, body: EN.body });
    expect(vault.mapStore.upserted.map((i) => i.id)).toEqual(['idea_zh', 'idea_en']);
  });

  test('a seeded vault whose cards were deleted gets nothing', async () => {
    const vault = fakeVault({ seeded: true });
    expect(await seedWelcomeCards({ ...vault, locale: 'zh' })).toBe(null);
    expect(vault.calls).toEqual(['welcome_seeded_get']);
  });

  test('an unseeded vault with other ideas gets no cards and no marker until its map is empty', async () => {
    const vault = fakeVault({ ideas: [{ id: 'idea_x', title: 'Mine', body: '' }] });
    expect(await seedWelcomeCards({ ...vault, locale: 'zh' })).toBe(null);
    expect(vault.calls).toEqual(['welcome_seeded_get']);

    const later = fakeVault();
    await seedWelcomeCards({ ...later, locale: 'zh' });
    expect(later.calls).toContain('welcome_seeded_mark');
  });

  test('an unseeded vault holding one card marks itself and creates nothing', async () => {
    const vault = fakeVault({ ideas: [{ id: 'idea_en', title: EN.title, body: EN.body }] });
    expect(await seedWelcomeCards({ ...vault, locale: 'en' })).toBe(null);
    expect(vault.calls).toEqual(['welcome_seeded_get', 'idea_get', 'welcome_seeded_mark']);
  });

  test('an unreadable marker counts as not seeded; failed marks and edits stay silent', async () => {
    const vault = fakeVault({ seeded: true, fail: ['welcome_seeded_get', 'welcome_seeded_mark'] });
    const result = await seedWelcomeCards({ ...vault, locale: 'en' });
    expect(result.content.title).toBe(EN.title);
    expect(vault.calls).toEqual(['welcome_seeded_get', 'idea_add', 'idea_add', 'welcome_seeded_mark']);
  });

  test('when the own card cannot be created no dialog opens and no marker is set', async () => {
    const vault = fakeVault();
    const create = vault.mapStore.createIdeaInState.bind(vault.mapStore);
    vault.mapStore.createIdeaInState = async (title, body) => {
      if (title === EN.title) throw new Error('refused');
      return create(title, body);
    };
    expect(await seedWelcomeCards({ ...vault, locale: 'en' })).toBe(null);
    expect(vault.calls).not.toContain('welcome_seeded_mark');
  });

  test('each shipped body has 48 lines with the blank lines in place and no trailing blanks', () => {
    const blank = [2, 4, 6, 10, 12, 18, 20, 30, 32, 34, 41, 43, 45, 47];
    for (const card of WELCOME_CARDS) {
      const lines = card.body.split('\n');
      expect(lines).toHaveLength(48);
      lines.forEach((line, i) => {
        expect(line === '', `${card.locale} line ${i + 1}`).toBe(blank.includes(i + 1));
        expect(line.endsWith(' ')).toBe(false);
      });
    }
    expect(EN.dialog).toBe(
      'Lumeno is a spatial thinking canvas. Read "Welcome to Lumeno" for the basics; the full guide lives in Settings → Help Center.',
    );
  });
});
