/*
 * Reads ideas either singly by id or as a stream of summaries. For listings and searches, the
 * public functions turn state references into ids, an inner function builds and binds the SQL, and
 * visit_summaries passes each row to a visitor. The variants that return a vector run the same
 * path with a visitor that stores copies, so filtering and order are decided in one place. The
 * summary statements select the same seven columns in the same order, because one row reader
 * serves them all; change them together.
 */
#include "core/idea_queries.h"

#include "core/row_readers.h"
#include "core/search_query.h"
#include "core/text.h"
#include "core/workflow.h"

namespace lumeno::core {

namespace {

// Rows are handed on as they are read, so an error in a later row ends the walk after the visitor
// has already seen the earlier ones.
Status visit_summaries(Statement& query, const IdeaSummaryVisitor& visit) {
  while (TRY(query.step())) visit(TRY(idea_summary_view_from_row(query)));
  return {};
}

// Runs a listing or search that hands its rows on, and keeps them.
template <class Visiting>
Result<std::vector<IdeaSummary>> collected(Visiting&& run) {
  std::vector<IdeaSummary> rows;
  // The view's texts do not outlive the call, so owned() makes a copy to keep. If the run fails,
  // the rows gathered so far are dropped and only the error is returned.
  TRY(run([&rows](const IdeaSummaryView& row) { rows.push_back(row.owned()); }));
  return rows;
}

Status search_fts(App& app, const std::string& fts, const std::optional<std::string>& state_id, uint32_t limit,
                  const IdeaSummaryVisitor& visit) {
  // There is no test on deleted_at here, so naming a trash state finds the ideas in it. Hits come
  // in manual order, not by relevance, and the limit therefore keeps the first ones in that order.
  static constexpr std::string_view kInState =
      "SELECT ideas.id, ideas.title, ideas.workflow_state_id, ideas.folder_id, ideas.sort_order, "
      "ideas.created_at, ideas.updated_at FROM ideas_fts JOIN ideas ON ideas_fts.rowid = ideas.rowid "
      "WHERE ideas_fts MATCH ?1 AND ideas.workflow_state_id = ?2 "
      "ORDER BY ideas.sort_order ASC, ideas.created_at ASC, ideas.id ASC LIMIT ?3";
  static constexpr std::string_view kLive =
      "SELECT ideas.id, ideas.title, ideas.workflow_state_id, ideas.folder_id, ideas.sort_order, "
      "ideas.created_at, ideas.updated_at FROM ideas_fts JOIN ideas ON ideas_fts.rowid = ideas.rowid "
      "WHERE ideas_fts MATCH ?1 AND ideas.deleted_at IS NULL "
      "ORDER BY ideas.sort_order ASC, ideas.created_at ASC, ideas.id ASC LIMIT ?2";
  // The two statements number the limit differently, ?3 with a state and ?2 without, so the binds
  // below must follow the same choice.
  auto query = TRY(app.db->prepare(state_id ? kInState : kLive));
  query.bind(1, fts);
  if (state_id) {
    query.bind(2, *state_id).bind(3, static_cast<int64_t>(limit));
  } else {
    query.bind(2, static_cast<int64_t>(limit));
  }
  return visit_summaries(query, visit);
}

// Every pattern must match the title or the body. With one pattern the text is the stored LIKE
// statement; each further pattern adds its condition and moves the later placeholders up by one.
Status search_like(App& app, const std::vector<std::string>& patterns, const std::optional<std::string>& state_id,
                   uint32_t limit, const IdeaSummaryVisitor& visit) {
  // Needs at least one pattern, as the text after WHERE would otherwise be malformed. Two patterns
  // and a state give conditions on ?1 and ?2, then workflow_state_id = ?3 and LIMIT ?4.
  std::string sql = "SELECT id, title, workflow_state_id, folder_id, sort_order, created_at, updated_at FROM ideas WHERE ";
  if (!state_id) sql += "deleted_at IS NULL AND ";
  for (size_t i = 1; i <= patterns.size(); ++i) {
    std::string n = std::to_string(i);
    if (i > 1) sql += " AND ";
    // Title and body share one numbered placeholder, so each pattern is bound once. The doubled
    // backslash is a single one in the SQL, the escape character for LIKE wildcards.
    sql += "(title LIKE ?" + n + " ESCAPE '\\' OR body LIKE ?" + n + " ESCAPE '\\')";
  }
  size_t placeholder = patterns.size();
  if (state_id) {
    sql += " AND workflow_state_id = ?";
    sql += std::to_string(++placeholder);
  }
  sql += " ORDER BY sort_order ASC, created_at ASC, id ASC LIMIT ?";
  sql += std::to_string(++placeholder);

  auto query = TRY(app.db->prepare(sql));
  // Binds must go in the order the numbers were given out above: patterns, then the state if there
  // is one, then the limit.
  int index = 0;
  for (const std::string& pattern : patterns) query.bind(++index, pattern);
  if (state_id) query.bind(++index, *state_id);
  query.bind(++index, static_cast<int64_t>(limit));
  return visit_summaries(query, visit);
}

}  // namespace

Result<FolderFilter> parse_folder_filter(const std::optional<std::string>& text) {
  if (!text) return FolderFilter::any();
  if (*text == "none") return FolderFilter::unfiled();
  return FolderFilter::in(TRY(parse_idea_folder_id(*text)));
}

uint32_t clamp_search_limit(uint32_t limit) {
  // For example, 0 becomes 1, 40 stays 40 and 250 becomes 100.
  if (limit == 0) return 1;
  return limit > kMaxSearchLimit ? kMaxSearchLimit : limit;
}

Result<Idea> find_idea(App& app, const IdeaId& id) {
  // The column list belongs with idea_from_row, which turns this row into an Idea; change both
  // together.
  static constexpr std::string_view kFind =
      "SELECT id, title, body, workflow_state_id, priority, source, sort_order, folder_id, created_at, "
      "updated_at, archived_at, deleted_at FROM ideas WHERE id = ?1";
  auto query = TRY(app.db->prepare(kFind));
  query.bind(1, id.str());
  if (!TRY(query.step())) return CoreError::not_found("idea", id.str());
  return idea_from_row(query);
}

Result<Idea> get_idea(App& app, const IdeaId& id) { return find_idea(app, id); }

namespace {

// Each of the three state cases writes a WHERE clause, which is why the folder condition can
// simply start with AND.
Status list_idea_rows_each(App& app, const std::optional<std::vector<std::string>>& state_ids,
                           const FolderFilter& folder, bool archive_order, const IdeaSummaryVisitor& visit) {
  std::string sql = "SELECT id, title, workflow_state_id, folder_id, sort_order, created_at, updated_at FROM ideas";
  if (!state_ids) {
    sql += " WHERE deleted_at IS NULL";
  } else if (state_ids->size() == 1) {
    sql += " WHERE workflow_state_id = ?1";
  } else {
    // An empty list gives "IN ()", which SQLite accepts and which matches nothing.
    sql += " WHERE workflow_state_id IN (";
    // Plain "?" placeholders take the next free number in SQLite. Three states use 1 to 3, and a
    // folder condition after them gets 4, matching the running index used for the binds.
    for (size_t i = 0; i < state_ids->size(); ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
  }
  switch (folder.kind) {
    case FolderFilter::Kind::Any:
      break;
    case FolderFilter::Kind::Unfiled:
      sql += " AND folder_id IS NULL";
      break;
    case FolderFilter::Kind::Folder:
      sql += " AND folder_id = ?";
      break;
  }
  // Archive order puts the latest first and falls back to updated_at for ideas that were never
  // stamped as archived. The id settles ties, so the order is stable between calls.
  sql += archive_order ? " ORDER BY COALESCE(archived_at, updated_at) DESC, id DESC"
                       : " ORDER BY sort_order ASC, created_at ASC, id ASC";

  auto query = TRY(app.db->prepare(sql));
  int index = 0;
  if (state_ids) {
    for (const auto& state_id : *state_ids) query.bind(++index, state_id);
  }
  // Reads the folder without testing it, relying on the rule that the Folder kind has one set.
  if (folder.kind == FolderFilter::Kind::Folder) query.bind(++index, folder.folder->str());
  return visit_summaries(query, visit);
}

// Tries up to three ways of searching, in order: a substring scan for unspaced scripts, the
// full-text index, and a LIKE scan. A way that yields no usable pattern or query falls through to
// the next.
Status search_idea_rows_each(App& app, std::string_view query, const std::optional<std::string>& state_id,
                             uint32_t limit, const IdeaSummaryVisitor& visit) {
  limit = clamp_search_limit(limit);
  std::string_view trimmed = trim_search_query(query);
  if (trimmed.empty()) return plain("search query is empty");
  // Measured after trimming, so what was trimmed off does not count towards the limit.
  if (scalar_count(trimmed) > kMaxSearchQueryChars) return search_query_too_long_error();

  // The index cannot find a word inside a run of Chinese, Japanese or Korean text: a substring scan.
  if (holds_unspaced_script(trimmed)) {
    std::vector<std::string> patterns = like_patterns(trimmed);
    if (!patterns.empty()) return search_like(app, patterns, state_id, limit, visit);
  }
  if (app.fts_enabled) {
    std::string fts = fts_query(trimmed);
    if (!fts.empty()) return search_fts(app, fts, state_id, limit, visit);
  }
  // Reached when the vault has no index or when the text leaves nothing to ask the index for.
  return search_like(app, whole_text_like_patterns(trimmed), state_id, limit, visit);
}

}  // namespace

Result<std::vector<IdeaSummary>> list_idea_rows(App& app, const std::optional<std::vector<std::string>>& state_ids,
                                                const FolderFilter& folder, bool archive_order) {
  return collected([&](const IdeaSummaryVisitor& visit) {
    return list_idea_rows_each(app, state_ids, folder, archive_order, visit);
  });
}

Status list_ideas_each(App& app, const std::optional<std::vector<std::string>>& state_refs, const FolderFilter& folder,
                       bool archive_order, const IdeaSummaryVisitor& visit) {
  // Stays absent when no references are given, which lists everything outside the trash; an empty
  // list is different and matches nothing.
  std::optional<std::vector<std::string>> state_ids;
  if (state_refs) state_ids = TRY(resolve_state_refs(*app.db, *state_refs));
  return list_idea_rows_each(app, state_ids, folder, archive_order, visit);
}

Result<std::vector<IdeaSummary>> list_ideas(App& app, const std::optional<std::vector<std::string>>& state_refs,
                                            const FolderFilter& folder, bool archive_order) {
  return collected(
      [&](const IdeaSummaryVisitor& visit) { return list_ideas_each(app, state_refs, folder, archive_order, visit); });
}

Result<std::vector<IdeaSummary>> search_idea_rows(App& app, std::string_view query,
                                                  const std::optional<std::string>& state_id, uint32_t limit) {
  return collected(
      [&](const IdeaSummaryVisitor& visit) { return search_idea_rows_each(app, query, state_id, limit, visit); });
}

Status search_ideas_each(App& app, std::string_view query, const std::optional<std::string>& state_ref,
                         uint32_t limit, const IdeaSummaryVisitor& visit) {
  // An absent reference leaves this empty, which searches all ideas outside the trash instead of a
  // single state.
  std::optional<std::string> state_id;
  if (state_ref) state_id = TRY(resolve_state_ref(*app.db, *state_ref));
  return search_idea_rows_each(app, query, state_id, limit, visit);
}

Result<std::vector<IdeaSummary>> search_ideas(App& app, std::string_view query,
                                              const std::optional<std::string>& state_ref, uint32_t limit) {
  return collected(
      [&](const IdeaSummaryVisitor& visit) { return search_ideas_each(app, query, state_ref, limit, visit); });
}

}  // namespace lumeno::core
