// The help centre's navigation: every article of a tree in category order, and the search in
// which every term must appear in the article's title, keywords or body.

export const FIRST_HELP_ARTICLE = 'overview';

export function flattenHelpTree(tree) {
  return tree.flatMap((category) =>
    category.articles.map((article) => ({ ...article, categoryId: category.id, categoryLabel: category.label })),
  );
}

export function searchTerms(query) {
  return String(query ?? '').trim().toLowerCase().split(/\s+/).filter(Boolean);
}

export function searchHelp(articles, query) {
  const terms = searchTerms(query);
  return articles.filter((article) => {
    const text = `${article.title} ${article.keywords} ${article.body}`.toLowerCase();
    return terms.every((term) => text.includes(term));
  });
}

export function currentHelpArticle(articles, id) {
  return articles.find((article) => article.id === id) ?? articles[0] ?? null;
}
