// Welcome seeding: on a fresh vault the two shipped welcome cards go into the entry state and
// the vault is marked as seeded; wherever the cards exist their text is put back to the shipped
// one at every start. Nothing here is ever reported: a failed step is skipped.
import { WELCOME_CARDS, welcomeCardFor } from '../../locales/welcome/cards.js';

const trimmed = (text) => String(text ?? '').trim();

async function repairCard(card, idea, { api, mapStore }) {
  const stored = await api.ideas.get(idea.id);
  if (trimmed(stored?.body) === trimmed(card.body) && trimmed(stored?.title) === trimmed(card.title)) return;
  mapStore.upsertIdeaLocal(await api.ideas.edit(idea.id, card.title, card.body));
}

// `api` is the command facade, `mapStore` the idea map store after its first loads, `locale` the
// interface language. Resolves with the dialog content ({title, dialog}) and the created idea
// when the card of the interface language was created, else null.
export async function seedWelcomeCards({ api, mapStore, locale }) {
  let seeded = false;
  try {
    seeded = (await api.welcome.seeded()) === true;
  } catch {
    // an unreadable marker counts as not seeded
  }
  const mapWasEmpty = mapStore.ideas.length === 0;
  const ownCard = welcomeCardFor(locale);
  let foundCard = false;
  let createdOwn = null;

  for (const card of WELCOME_CARDS) {
    const existing = mapStore.ideas.find((idea) => card.recognisedTitles.includes(trimmed(idea.title)));
    if (existing) {
      foundCard = true;
      try {
        await repairCard(card, existing, { api, mapStore });
      } catch {
        // the card keeps its text until the next start
      }
      continue;
    }
    if (!mapWasEmpty || seeded) continue;
    try {
      const idea = await mapStore.createIdeaInState(card.title, card.body);
      if (card === ownCard) createdOwn = idea;
    } catch {
      // a card that could not be made is simply missing
    }
  }

  if (!seeded && (createdOwn || foundCard)) {
    try {
      await api.welcome.markSeeded();
    } catch {
      // the next start tries again
    }
  }
  return createdOwn ? { content: { title: ownCard.title, dialog: ownCard.dialog }, idea: createdOwn } : null;
}
