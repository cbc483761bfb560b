/*
 * Keeps a tree of folders as SQLite rows that point at their parent, and files ideas into them.
 * The calls that change something do their shape checks first, then write the rows and the
 * matching log_operation entry inside one run_in_transaction. Depth, ancestry and deletion order
 * are worked out in memory from the full list that read_folders loads, not by recursive SQL. Each
 * of those walks keeps a set of visited ids, so a parent chain that loops cannot keep it running
 * forever. Places among siblings come from sort_order, which grows at the end when a folder is
 * created or moved and is rewritten by a reorder.
 */
#include "core/folder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/db.h"
#include "core/idea_queries.h"
#include "api_dto/json_values.h"
#include "core/json_text.h"
#include "core/manual_order.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/title.h"

namespace lumeno::core {

namespace {

using ParentMap = std::unordered_map<std::string, std::optional<std::string>>;

Error folder_validation(std::string message) { return CoreError::validation("idea_folder", std::move(message)); }

// Loads every folder once as child id to parent id, so that a walk up the tree needs no query per
// level.
Result<ParentMap> read_parent_map(App& app) {
  std::vector<IdeaFolder> folders = TRY(read_folders(app));
  ParentMap parents;
  for (const IdeaFolder& folder : folders) parents.emplace(folder.id.str(), optional_id_text(folder.parent_id));
  return parents;
}

// The parent of `id` in the map; none at the top level or for an id the map does not hold.
std::optional<std::string> parent_in(const ParentMap& parents, const std::string& id) {
  auto found = parents.find(id);
  return found == parents.end() ? std::nullopt : found->second;
}

// MAX over no rows is NULL, which COALESCE turns into -1, so a first child gets 0. Siblings at 0,
// 1 and 4 give 5: gaps are not filled.
Result<int64_t> next_sibling_sort_order(App& app, const std::optional<IdeaFolderId>& parent) {
  static constexpr std::string_view kNextUnder =
      "SELECT COALESCE(MAX(sort_order), -1) + 1 FROM idea_folders WHERE parent_id = ?1";
  // The top level needs its own statement, because in SQL "parent_id = NULL" is never true. This
  // one has no parameter, hence the conditional bind below.
  static constexpr std::string_view kNextAtTop =
      "SELECT COALESCE(MAX(sort_order), -1) + 1 FROM idea_folders WHERE parent_id IS NULL";
  auto next = TRY(app.db->prepare(parent ? kNextUnder : kNextAtTop));
  if (parent) next.bind(1, parent->str());
  TRY(next.step());
  return next.integer(0);
}

// Puts the new folder last among its siblings. create_folder calls it within its transaction, so
// reading the next number and using it belong to the same unit of work.
Status insert_folder_row(App& app, const std::string& id, std::string_view name,
                         const std::optional<IdeaFolderId>& parent, int64_t now) {
  static constexpr std::string_view kInsert =
      "INSERT INTO idea_folders(id, name, parent_id, sort_order, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6)";
  int64_t sort_order = TRY(next_sibling_sort_order(app, parent));
  auto insert = TRY(app.db->prepare(kInsert));
  insert.bind(1, id).bind(2, name).bind(3, optional_id_text(parent)).bind(4, sort_order).bind(5, now).bind(6, now);
  return insert.run();
}

// The new place is read while the folder still has its old one, so a folder moved under its
// current parent becomes the last of its siblings.
Status move_folder_row(App& app, const IdeaFolderId& id, const std::optional<IdeaFolderId>& parent, int64_t now) {
  static constexpr std::string_view kMove =
      "UPDATE idea_folders SET parent_id = ?1, sort_order = ?2, updated_at = ?3 WHERE id = ?4";
  // With siblings A 0, B 1 and C 2, moving A under the same parent gives it 3, and the order
  // becomes B, C, A.
  int64_t sort_order = TRY(next_sibling_sort_order(app, parent));
  auto move = TRY(app.db->prepare(kMove));
  move.bind(1, optional_id_text(parent)).bind(2, sort_order).bind(3, now).bind(4, id.str());
  return move.run();
}

// The SQL must take the folder id as ?1 and return a single count. COUNT(*) yields a row even when
// nothing matches, so an unknown id counts as 0.
Result<int64_t> count_by_folder(App& app, std::string_view sql, const IdeaFolderId& id) {
  auto count = TRY(app.db->prepare(sql));
  count.bind(1, id.str());
  TRY(count.step());
  return count.integer(0);
}

// Ideas in the trash count too, so that an empty_only delete never unfiles an idea unasked.
Result<int64_t> count_folder_ideas(App& app, const IdeaFolderId& id) {
  return count_by_folder(app, "SELECT COUNT(*) FROM ideas WHERE folder_id = ?1", id);
}

// Direct children are enough to tell whether a folder is empty, since a deeper descendant implies
// a direct child.
Result<int64_t> count_child_folders(App& app, const IdeaFolderId& id) {
  return count_by_folder(app, "SELECT COUNT(*) FROM idea_folders WHERE parent_id = ?1", id);
}

// A parent must itself lie above the deepest level, so that its new child stays within it.
Status check_parent_depth(App& app, const IdeaFolderId& parent) {
  // With a limit of 10, a parent at depth 9 is accepted and its child lands at 10; a parent at
  // depth 10 is refused.
  if (TRY(folder_depth(app, parent)) >= kMaxFolderDepth) {
    return folder_validation("folder depth cannot exceed " + std::to_string(kMaxFolderDepth));
  }
  return {};
}

// Refuses a parent that lies inside the subtree of `id`, by walking up from the parent's own
// parent; the walk stops quietly at the top, at an unknown id or at a loop.
Status check_not_descendant(App& app, const IdeaFolderId& id, const IdeaFolder& parent) {
  ParentMap parents = TRY(read_parent_map(app));
  std::unordered_set<std::string> seen;
  // The parent itself is not compared here, as move_folder has already refused a parent equal to
  // id. For A > B > C, moving A under C starts at B and then meets A, so the move is refused.
  std::optional<std::string> current = optional_id_text(parent.parent_id);
  while (current) {
    if (*current == id.str()) return folder_validation("folder cannot be moved into its own descendant");
    // Leaving quietly on a loop is enough: move_folder calls check_parent_depth next, which climbs
    // the same chain and reports the cycle.
    if (!seen.insert(*current).second) break;
    current = parent_in(parents, *current);
  }
  return {};
}

// Every folder of the subtree of `id`, each after all of its descendants and sibling subtrees
// in sibling order.
Result<std::vector<std::string>> subtree_deletion_order(App& app, const IdeaFolderId& id) {
  std::vector<IdeaFolder> folders = TRY(read_folders(app));
  std::unordered_map<std::string, std::vector<std::string>> children;
  // read_folders returns siblings in order, so each list of children is in sibling order too.
  for (const IdeaFolder& folder : folders) {
    if (folder.parent_id) children[folder.parent_id->str()].push_back(folder.id.str());
  }
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  // Visits parents before children and later siblings first, then turns the list round. For R with
  // children A and B, and A1 under A, the visit is R, B, A, A1 and the result A1, A, B, R. An id
  // without children, or one that names no folder, gives a list of just itself.
  std::vector<std::string> stack{id.str()};
  while (!stack.empty()) {
    std::string current = std::move(stack.back());
    stack.pop_back();
    if (!seen.insert(current).second) continue;
    auto found = children.find(current);
    if (found != children.end()) stack.insert(stack.end(), found->second.begin(), found->second.end());
    order.push_back(std::move(current));
  }
  std::reverse(order.begin(), order.end());
  return order;
}

// Runs inside the transaction. Existence is not checked: an id that names no folder removes
// nothing and is still logged.
Status apply_folder_delete(App& app, const std::vector<std::string>& ids, FolderDeleteMode mode) {
  static constexpr std::string_view kUnfile = "UPDATE ideas SET folder_id = NULL, updated_at = ?1 WHERE folder_id = ?2";
  static constexpr std::string_view kDelete = "DELETE FROM idea_folders WHERE id = ?1";
  int64_t now = TRY(now_ms());
  auto unfile = TRY(app.db->prepare(kUnfile));
  // All ideas are unfiled before the first folder row goes, so no idea points at a folder that has
  // been removed. Trashed ideas are included, as the update does not look at deleted_at.
  for (const std::string& id : ids) {
    TRY(unfile.reset());
    unfile.bind(1, now).bind(2, id);
    TRY(unfile.run());
  }
  // Listed descendants first, so no folder goes while a child still points at it.
  auto remove = TRY(app.db->prepare(kDelete));
  for (const std::string& id : ids) {
    TRY(remove.reset());
    remove.bind(1, id);
    TRY(remove.run());
  }
  Json payload{{"mode", folder_delete_mode_text(mode)}};
  // Each removed folder gets its own log entry with the same payload, in the order of deletion.
  for (const std::string& id : ids) TRY(log_operation(app, "idea_folder", id, "idea_folder.delete", payload));
  return {};
}

}  // namespace

// parse_folder_delete_mode reads these same texts, and the delete log stores them, so the two
// functions must change together.
std::string_view folder_delete_mode_text(FolderDeleteMode mode) {
  return mode == FolderDeleteMode::EmptyOnly ? "empty_only" : "delete_subtree";
}

// Only a missing value falls back to EmptyOnly, the mode that refuses to remove a filled folder. A
// misspelt text is an error, not a default.
Result<FolderDeleteMode> parse_folder_delete_mode(const std::optional<std::string>& text) {
  if (!text || *text == "empty_only") return FolderDeleteMode::EmptyOnly;
  if (*text == "delete_subtree") return FolderDeleteMode::DeleteSubtree;
  return plain("invalid folder delete mode: " + *text);
}

Result<IdeaFolder> get_folder(App& app, const IdeaFolderId& id) {
  // The columns and their order match the query in read_folders, since idea_folder_from_row reads
  // the rows of both.
  static constexpr std::string_view kGet =
      "SELECT id, name, parent_id, sort_order, created_at, updated_at FROM idea_folders WHERE id = ?1";
  auto get = TRY(app.db->prepare(kGet));
  get.bind(1, id.str());
  if (!TRY(get.step())) return CoreError::not_found("idea_folder", id.str());
  return idea_folder_from_row(get);
}

Result<std::vector<IdeaFolder>> read_folders(App& app) {
  // "parent_id IS NOT NULL" is 0 for top-level folders and 1 for the rest, which sorts the top
  // level first. The id as last key keeps the order fixed when sort_order and created_at are
  // equal.
  static constexpr std::string_view kList =
      "SELECT id, name, parent_id, sort_order, created_at, updated_at FROM idea_folders "
      "ORDER BY parent_id IS NOT NULL, sort_order ASC, created_at ASC, id ASC";
  auto list = TRY(app.db->prepare(kList));
  std::vector<IdeaFolder> folders;
  while (TRY(list.step())) folders.push_back(TRY(idea_folder_from_row(list)));
  return folders;
}

Result<int64_t> folder_depth(App& app, const IdeaFolderId& id) {
  ParentMap parents = TRY(read_parent_map(app));
  // Counting starts at the folder itself: for A > B > C, C counts 1, B makes it 2 and A 3. An id
  // that names no folder also gives 1, so create_folder and move_folder look the parent up before
  // they ask for its depth.
  int64_t depth = 1;
  std::unordered_set<std::string> seen;
  std::optional<std::string> current = parent_in(parents, id.str());
  while (current) {
    if (!seen.insert(*current).second) return folder_validation("folder parent cycle detected");
    ++depth;
    current = parent_in(parents, *current);
  }
  return depth;
}

Result<FolderIdeaCounts> count_ideas_by_folder(App& app) {
  // GROUP BY gathers all NULL folder ids into one group, which becomes the uncategorized count. A
  // folder without ideas outside the trash yields no row, so a reader of the map must take a
  // missing entry as 0.
  static constexpr std::string_view kGrouped =
      "SELECT folder_id, COUNT(*) FROM ideas WHERE deleted_at IS NULL GROUP BY folder_id";
  auto grouped = TRY(app.db->prepare(kGrouped));
  FolderIdeaCounts counts;
  while (TRY(grouped.step())) {
    std::optional<std::string> folder = TRY(grouped.optional_text(0));
    auto count = static_cast<uint32_t>(TRY(grouped.integer(1)));
    if (folder) {
      counts.direct[*folder] = count;
    } else {
      counts.uncategorized = count;
    }
  }
  return counts;
}

Result<std::string> create_folder(App& app, std::string_view name, const std::optional<IdeaFolderId>& parent) {
  TRY(validate_title(name));
  if (parent) {
    // Called only for its error: an unknown parent has to fail here, because the depth check would
    // take it for a top-level folder.
    TRY(get_folder(app, *parent));
    TRY(check_parent_depth(app, *parent));
  }
  std::string stored_name(trim_unicode_whitespace(name));
  // The folder row and its log entry are written in the same transaction, so the log does not
  // drift from the table.
  return run_in_transaction(*app.db, [&]() -> Result<std::string> {
    std::string id = new_prefixed_id("idea_folder");
    int64_t now = TRY(now_ms());
    TRY(insert_folder_row(app, id, stored_name, parent, now));
    TRY(log_operation(app, "idea_folder", id, "idea_folder.create",
                      Json{{"name", stored_name}, {"parent_id", json_or_null(parent)}}));
    return id;
  });
}

Result<IdeaFolder> rename_folder(App& app, const IdeaFolderId& id, std::string_view name) {
  static constexpr std::string_view kRename = "UPDATE idea_folders SET name = ?1, updated_at = ?2 WHERE id = ?3";
  TRY(validate_title(name));
  std::string stored_name(trim_unicode_whitespace(name));
  return run_in_transaction(*app.db, [&]() -> Result<IdeaFolder> {
    // Supplies the old name for the log and stops on an unknown id, for which the UPDATE would
    // match no row and still succeed.
    IdeaFolder folder = TRY(get_folder(app, id));
    int64_t now = TRY(now_ms());
    auto rename = TRY(app.db->prepare(kRename));
    rename.bind(1, stored_name).bind(2, now).bind(3, id.str());
    TRY(rename.run());
    TRY(log_operation(app, "idea_folder", id.str(), "idea_folder.rename",
                      Json{{"old", {{"name", folder.name}}}, {"new", {{"name", stored_name}}}}));
    // Reads the row again so that the caller gets the stored name and the new updated_at.
    return get_folder(app, id);
  });
}

Result<IdeaFolder> move_folder(App& app, const IdeaFolderId& id, const std::optional<IdeaFolderId>& parent) {
  // A move to the top level skips these checks: a folder without a parent cannot close a loop, and
  // it lands at depth 1. Otherwise the self test must come first, since check_not_descendant
  // begins one step above the parent.
  if (parent) {
    if (*parent == id) return folder_validation("folder cannot be its own parent");
    IdeaFolder parent_folder = TRY(get_folder(app, *parent));
    TRY(check_not_descendant(app, id, parent_folder));
    TRY(check_parent_depth(app, *parent));
  }
  return run_in_transaction(*app.db, [&]() -> Result<IdeaFolder> {
    // Read before the update, because the log entry needs the parent the folder is about to leave.
    IdeaFolder folder = TRY(get_folder(app, id));
    int64_t now = TRY(now_ms());
    TRY(move_folder_row(app, id, parent, now));
    TRY(log_operation(app, "idea_folder", id.str(), "idea_folder.move",
                      Json{{"old_parent_id", json_or_null(folder.parent_id)}, {"new_parent_id", json_or_null(parent)}}));
    return get_folder(app, id);
  });
}

Status reorder_folders(App& app, const std::vector<IdeaFolderId>& ids) {
  static constexpr std::string_view kSetOrder = "UPDATE idea_folders SET sort_order = ?1, updated_at = ?2 WHERE id = ?3";
  // An empty list succeeds without a log entry, and the return also keeps ids.front() below from
  // being called on an empty vector.
  if (ids.empty()) return {};
  std::vector<IdeaFolder> folders = TRY(read_folders(app));
  std::unordered_map<std::string, std::optional<IdeaFolderId>> parents;
  for (const IdeaFolder& folder : folders) parents.emplace(folder.id.str(), folder.parent_id);

  auto first = parents.find(ids.front().str());
  if (first == parents.end()) return CoreError::not_found("idea_folder", ids.front().str());
  // Taken from the first id and required of all the others. It may be empty, and two empty
  // optionals compare equal, so top-level folders can be reordered among themselves.
  const std::optional<IdeaFolderId> common_parent = first->second;
  for (const IdeaFolderId& id : ids) {
    auto found = parents.find(id.str());
    if (found == parents.end()) return CoreError::not_found("idea_folder", id.str());
    if (found->second != common_parent) return folder_validation("reorder ids must share the same parent");
  }

  return run_in_transaction(*app.db, [&]() -> Status {
    Json listed = TRY(write_manual_order(app, kSetOrder, ids));
    // One entry covers the whole list, so the entity id is the fixed text "batch" and the folder
    // ids go into the payload.
    TRY(log_operation(app, "idea_folder", "batch", "idea_folder.reorder",
                      Json{{"ids", std::move(listed)}, {"parent_id", json_or_null(common_parent)}}));
    return {};
  });
}

Status delete_folder(App& app, const IdeaFolderId& id, FolderDeleteMode mode) {
  std::vector<std::string> ids;
  if (mode == FolderDeleteMode::EmptyOnly) {
    // Ideas are counted before subfolders, so a folder that holds both is refused with the message
    // about ideas.
    int64_t ideas = TRY(count_folder_ideas(app, id));
    if (ideas > 0) {
      return folder_validation("folder still contains " + std::to_string(ideas) + " ideas; move or clear them first");
    }
    int64_t subfolders = TRY(count_child_folders(app, id));
    if (subfolders > 0) return folder_validation("folder still contains " + std::to_string(subfolders) + " subfolders");
    ids.push_back(id.str());
  } else {
    ids = TRY(subtree_deletion_order(app, id));
  }
  return run_in_transaction(*app.db, [&]() { return apply_folder_delete(app, ids, mode); });
}

Status set_idea_folder(App& app, const IdeaId& idea_id, const std::optional<IdeaFolderId>& folder) {
  static constexpr std::string_view kFile = "UPDATE ideas SET folder_id = ?1, updated_at = ?2 WHERE id = ?3";
  // Only a real target is looked up; no folder means the idea is to be unfiled, which needs no
  // check.
  if (folder) TRY(get_folder(app, *folder));
  return run_in_transaction(*app.db, [&]() -> Status {
    // Loaded before the update so that the log can name the folder the idea was in.
    Idea idea = TRY(find_idea(app, idea_id));
    int64_t now = TRY(now_ms());
    auto file = TRY(app.db->prepare(kFile));
    file.bind(1, optional_id_text(folder)).bind(2, now).bind(3, idea_id.str());
    TRY(file.run());
    // Logged under the entity "idea", as it is the idea's row that changes and not the folder's.
    TRY(log_operation(app, "idea", idea_id.str(), "idea.set_folder",
                      Json{{"old_folder_id", json_or_null(idea.folder_id)}, {"new_folder_id", json_or_null(folder)}}));
    return {};
  });
}

}  // namespace lumeno::core
