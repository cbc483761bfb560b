/*
 * Exercises the folder tree through its public calls: creating, moving, renaming, reordering and
 * deleting folders, filing ideas in them and counting the ideas. Small helpers build folders with
 * create_folder and read the rows back with SQL, so a test can compare what a call returned with
 * what was stored and logged. Successful changes leave operation log rows, and refused calls are
 * expected to leave both tree and log as they were. Positions are kept per parent, with new or
 * moved folders placed after the highest one in use.
 */
#include "core/folder.h"

#include <gtest/gtest.h>

#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_plain;
using testing::expect_validation;
using testing::insert_idea_row;
using testing::log_payloads;
using testing::TestVault;

// Uses EXPECT because GoogleTest's ASSERT macros work just in functions that return void. A failed
// create therefore marks the test as failed and carries on with an empty id.
IdeaFolderId make_folder(App& app, const std::string& name, const std::optional<IdeaFolderId>& parent = std::nullopt) {
  auto id = create_folder(app, name, parent);
  EXPECT_TRUE(id.ok()) << id.error().text();
  return IdeaFolderId{id.ok() ? *id : ""};
}

// A chain of folders, the first at the top level, each the child of the one before.
std::vector<IdeaFolderId> make_chain(App& app, int length) {
  // Each folder needs its parent's id, so the chain grows from the top down: chain[0] is at depth
  // 1 and chain[i] at depth i + 1.
  std::vector<IdeaFolderId> chain;
  for (int i = 0; i < length; ++i) {
    chain.push_back(make_folder(app, "level " + std::to_string(i + 1),
                                chain.empty() ? std::nullopt : std::optional<IdeaFolderId>(chain.back())));
  }
  return chain;
}

// Depth counts from 1 at the top level, so -1 cannot be mistaken for a real depth.
int64_t depth_of(App& app, const IdeaFolderId& id) {
  auto depth = folder_depth(app, id);
  EXPECT_TRUE(depth.ok()) << depth.error().text();
  return depth.ok() ? *depth : -1;
}

// Gives name, parent and position as one string, such as "mover|top|1", with "top" for a NULL
// parent. A folder that is gone gives "missing", so a comparison fails with a readable text.
std::string folder_row(TestVault& vault, const IdeaFolderId& id) {
  auto rows = vault.column("SELECT name || '|' || IFNULL(parent_id, 'top') || '|' || sort_order FROM idea_folders "
                           "WHERE id = '" + id.str() + "'");
  return rows.empty() ? "missing" : rows.front();
}

TEST(FolderTree, TenLevelsCanBeCreatedAndTheEleventhIsRefused) {
  TestVault vault;
  auto& app = vault.app();
  auto chain = make_chain(app, 10);
  EXPECT_EQ(depth_of(app, chain.front()), 1);
  EXPECT_EQ(depth_of(app, chain.back()), 10);

  // The parent lies at depth 10, so the child would be at 11.
  auto eleventh = create_folder(app, "too deep", chain.back());
  ASSERT_FALSE(eleventh.ok());
  expect_validation(eleventh.error(), "idea_folder", "folder depth cannot exceed 10");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_folders"), 10);
  // One log row for each of the ten creates and none for the refused one.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 10);

  // An unknown parent is a not-found error that carries the id, unlike the validation error for
  // the depth.
  auto missing_parent = create_folder(app, "orphan", IdeaFolderId{"idea_folder_missing"});
  ASSERT_FALSE(missing_parent.ok());
  testing::expect_core_error(missing_parent.error(), CoreError::Kind::NotFound, "idea_folder", "idea_folder_missing");
}

TEST(FolderTree, MoveRefusalsLeaveTheTreeAsItWas) {
  TestVault vault;
  auto& app = vault.app();
  auto chain = make_chain(app, 10);  // chain[9] lies at depth 10
  // mover becomes the second top-level folder after chain[0], which is why its position is 1 in
  // the check at the end.
  auto mover = make_folder(app, "mover");
  auto child = make_folder(app, "child", mover);
  auto grandchild = make_folder(app, "grandchild", child);

  struct Case {
    const char* label;
    IdeaFolderId folder;
    IdeaFolderId parent;
    std::string message;
  };
  // A folder as its own parent has a message of its own. The child and grandchild rows show that
  // the target's ancestors are walked all the way up, not just one step. In the last row mover
  // would land at depth 11.
  const std::vector<Case> cases = {
      {"own parent", mover, mover, "folder cannot be its own parent"},
      {"into its grandchild", mover, grandchild, "folder cannot be moved into its own descendant"},
      {"into its child", mover, child, "folder cannot be moved into its own descendant"},
      {"under the tenth level", mover, chain[9], "folder depth cannot exceed 10"},
  };
  // Taken after the thirteen creates of the setup, so any difference at the end comes from a
  // refused move.
  int64_t logged = vault.count("SELECT COUNT(*) FROM operation_logs");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto moved = move_folder(app, c.folder, c.parent);
    ASSERT_FALSE(moved.ok());
    expect_validation(moved.error(), "idea_folder", c.message);
  }
  auto unknown_parent = move_folder(app, mover, IdeaFolderId{"idea_folder_gone"});
  ASSERT_FALSE(unknown_parent.ok());
  testing::expect_core_error(unknown_parent.error(), CoreError::Kind::NotFound, "idea_folder", "idea_folder_gone");
  // Moving to the top level needs no parent lookup, but the folder itself must still exist.
  auto unknown_folder = move_folder(app, IdeaFolderId{"idea_folder_gone"}, std::nullopt);
  ASSERT_FALSE(unknown_folder.ok());
  testing::expect_core_error(unknown_folder.error(), CoreError::Kind::NotFound, "idea_folder", "idea_folder_gone");

  EXPECT_EQ(folder_row(vault, mover), "mover|top|1");
  EXPECT_EQ(folder_row(vault, grandchild), "grandchild|" + child.str() + "|0");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), logged);
}

TEST(FolderTree, MovesCarryTheSubtreeAndPlaceTheFolderLast) {
  TestVault vault;
  auto& app = vault.app();
  auto chain = make_chain(app, 9);
  // deep[0] is the second top-level folder, next to chain[0].
  auto deep = make_chain(app, 3);  // a top-level folder with two levels below it

  // Under a parent of depth 9 the moved folder lands at 10 and its subtree goes deeper.
  auto moved = move_folder(app, deep[0], chain[8]);
  ASSERT_TRUE(moved.ok()) << moved.error().text();
  ASSERT_TRUE(moved->parent_id.has_value());
  EXPECT_EQ(*moved->parent_id, chain[8]);
  // chain[8] had no children, so the first one to arrive gets position 0.
  EXPECT_EQ(moved->sort_order, 0);
  EXPECT_EQ(depth_of(app, deep[0]), 10);
  // The limit is applied to the moved folder alone. deep[0] lands exactly at 10, and its two lower
  // levels follow to 11 and 12 without a check.
  EXPECT_EQ(depth_of(app, deep[2]), 12);
  // Creating is still held to the limit: a child of deep[2] would be at depth 13.
  auto beyond = create_folder(app, "below the limit", deep[2]);
  ASSERT_FALSE(beyond.ok());
  expect_validation(beyond.error(), "idea_folder", "folder depth cannot exceed 10");

  // Under its current parent a folder becomes the last sibling.
  auto first = make_folder(app, "first", chain[0]);
  // chain[1] already holds position 0 under chain[0], so first gets 1 and second gets 2.
  auto second = make_folder(app, "second", chain[0]);
  EXPECT_EQ(folder_row(vault, first), "first|" + chain[0].str() + "|1");
  auto again = move_folder(app, first, chain[0]);
  ASSERT_TRUE(again.ok()) << again.error().text();
  // The new position is one past the highest among the siblings, 2 + 1 = 3. Position 1 is left as
  // a gap, and second is not renumbered.
  EXPECT_EQ(again->sort_order, 3);
  EXPECT_EQ(folder_row(vault, second), "second|" + chain[0].str() + "|2");

  // To the top level nothing is checked but the folder's existence.
  auto top = move_folder(app, deep[0], std::nullopt);
  ASSERT_TRUE(top.ok()) << top.error().text();
  EXPECT_FALSE(top->parent_id.has_value());
  EXPECT_EQ(top->sort_order, 1);  // after chain[0], the one other top-level folder

  // The move within the same parent is logged too, which makes three rows. A null id in a payload
  // stands for the top level.
  auto moves = log_payloads(vault, "idea_folder.move");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0], Json({{"old_parent_id", nullptr}, {"new_parent_id", chain[8].str()}}));
  EXPECT_EQ(moves[2], Json({{"old_parent_id", chain[8].str()}, {"new_parent_id", nullptr}}));
}

TEST(FolderTree, ParentCyclesAreDetected) {
  TestVault vault;
  auto& app = vault.app();
  auto chain = make_chain(app, 3);
  // Only other software could write such a loop; the walk must still end.
  ASSERT_TRUE(app.db->exec("UPDATE idea_folders SET parent_id = '" + chain[2].str() + "' WHERE id = '" +
                           chain[0].str() + "'")
                  .ok());
  // Going up from chain[1] leads to chain[0], then chain[2], then chain[1] again. The walk has to
  // notice the repeat, since no folder in the loop has a NULL parent to stop at.
  auto depth = folder_depth(app, chain[1]);
  ASSERT_FALSE(depth.ok());
  expect_validation(depth.error(), "idea_folder", "folder parent cycle detected");
  auto created = create_folder(app, "inside a loop", chain[1]);
  ASSERT_FALSE(created.ok());
  expect_validation(created.error(), "idea_folder", "folder parent cycle detected");
  // This folder lies outside the loop, so the error below comes from the ancestors of the target
  // and not from those of the folder being moved.
  auto other = make_folder(app, "other");
  auto moved = move_folder(app, other, chain[1]);
  ASSERT_FALSE(moved.ok());
  expect_validation(moved.error(), "idea_folder", "folder parent cycle detected");
}

TEST(FolderTree, SiblingOrderAndNames) {
  TestVault vault;
  auto& app = vault.app();
  // Trimming covers the ideographic space U+3000 as well as the ASCII blank, and the trimmed name
  // is what gets both stored and logged.
  auto parent = make_folder(app, "  Projects \u3000");
  EXPECT_EQ(folder_row(vault, parent), "Projects|top|0");
  auto creates = log_payloads(vault, "idea_folder.create");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0], Json({{"name", "Projects"}, {"parent_id", nullptr}}));

  std::vector<IdeaFolderId> siblings;
  for (int i = 0; i < 5; ++i) siblings.push_back(make_folder(app, "s" + std::to_string(i), parent));
  EXPECT_EQ(folder_row(vault, siblings[0]), "s0|" + parent.str() + "|0");
  // Leaves s0 at 0 and s4 at 4. The next folder gets 5, one past the highest position; counting
  // the two remaining siblings would have given 2.
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(delete_folder(app, siblings[i], FolderDeleteMode::EmptyOnly).ok());
  auto next = make_folder(app, "s5", parent);
  EXPECT_EQ(folder_row(vault, next), "s5|" + parent.str() + "|5");
  EXPECT_EQ(log_payloads(vault, "idea_folder.create").back(),
            Json({{"name", "s5"}, {"parent_id", parent.str()}}));

  struct Case {
    const char* label;
    std::string name;
    std::string message;
  };
  // The length is checked before trimming: 195 letters plus 6 blanks make 201 characters and are
  // refused, although 195 would remain. Blanks include the tab and the no-break space U+00A0.
  const std::vector<Case> refused = {
      {"empty", "", "title cannot be empty"},
      {"blanks only", " \t\u00a0 ", "title cannot be empty"},
      {"201 characters though trimming would shorten it", std::string(195, 'x') + std::string(6, ' '),
       "title exceeds 200 characters"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    auto created = create_folder(app, c.name, std::nullopt);
    ASSERT_FALSE(created.ok());
    expect_validation(created.error(), "title", c.message);
    // Renaming applies the same rules as creating, and reports them under the same "title" field.
    auto renamed = rename_folder(app, parent, c.name);
    ASSERT_FALSE(renamed.ok());
    expect_validation(renamed.error(), "title", c.message);
  }

  auto renamed = rename_folder(app, parent, " Archive ");
  ASSERT_TRUE(renamed.ok()) << renamed.error().text();
  EXPECT_EQ(renamed->name, "Archive");
  // The single row, with "Projects" as the old name, also proves that the three refused renames
  // neither changed the folder nor logged anything.
  EXPECT_EQ(log_payloads(vault, "idea_folder.rename"),
            std::vector<Json>{Json({{"old", {{"name", "Projects"}}}, {"new", {{"name", "Archive"}}}})});
  auto missing = rename_folder(app, IdeaFolderId{"idea_folder_x"}, "name");
  ASSERT_FALSE(missing.ok());
  testing::expect_core_error(missing.error(), CoreError::Kind::NotFound, "idea_folder", "idea_folder_x");
}

TEST(FolderTree, ReorderRenumbersSiblingsAndRefusesMixedParents) {
  TestVault vault;
  auto& app = vault.app();
  auto a = make_folder(app, "a");
  auto b = make_folder(app, "b");
  auto c = make_folder(app, "c");
  auto child = make_folder(app, "child", a);

  // An empty list succeeds as a no-op and writes no log row.
  ASSERT_TRUE(reorder_folders(app, {}).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea_folder.reorder'"), 0);

  // text holds the missing id when not_found is set, and the validation message otherwise.
  struct Case {
    const char* label;
    std::vector<IdeaFolderId> ids;
    bool not_found;
    std::string text;
  };
  // The first id sets the parent, and the others are checked in list order, so the earliest
  // problem is the one reported. In the first row child has another parent and is hit before the
  // unknown third id; in the last row the unknown id comes before child.
  const std::vector<Case> refused = {
      {"two parents", {b, child, IdeaFolderId{"idea_folder_none"}}, false, "reorder ids must share the same parent"},
      {"unknown first id", {IdeaFolderId{"idea_folder_none"}, a}, true, "idea_folder_none"},
      {"unknown later id", {a, IdeaFolderId{"idea_folder_none"}, child}, true, "idea_folder_none"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.label);
    Status s = reorder_folders(app, r.ids);
    ASSERT_FALSE(s.ok());
    if (r.not_found) {
      testing::expect_core_error(s.error(), CoreError::Kind::NotFound, "idea_folder", r.text);
    } else {
      expect_validation(s.error(), "idea_folder", r.text);
    }
  }

  // A repeated id keeps its last position; siblings left out keep theirs.
  ASSERT_TRUE(reorder_folders(app, {c, a, c}).ok());
  // The positions are list indexes written in turn: c gets 0, a gets 1, then c gets 2. b was not
  // in the list and keeps its 1, so a and b now share a position.
  EXPECT_EQ(folder_row(vault, c), "c|top|2");
  EXPECT_EQ(folder_row(vault, a), "a|top|1");
  EXPECT_EQ(folder_row(vault, b), "b|top|1");
  ASSERT_TRUE(reorder_folders(app, {child}).ok());
  // Naming all three top-level folders ends the tie: b is 0, a is 1 and c is 2, the order that the
  // listing below relies on.
  ASSERT_TRUE(reorder_folders(app, {b, a, c}).ok());

  auto rows = vault.column(
      "SELECT entity_id FROM operation_logs WHERE operation_type = 'idea_folder.reorder' ORDER BY rowid");
  // A reorder touches several folders but logs one row, with "batch" in place of a folder id. The
  // refused and the empty calls left none.
  EXPECT_EQ(rows, (std::vector<std::string>{"batch", "batch", "batch"}));
  auto payloads = log_payloads(vault, "idea_folder.reorder");
  // The ids are logged just as they were passed, including the repeated one.
  EXPECT_EQ(payloads[0], Json({{"ids", {c.str(), a.str(), c.str()}}, {"parent_id", nullptr}}));
  EXPECT_EQ(payloads[1], Json({{"ids", {child.str()}}, {"parent_id", a.str()}}));

  // child holds position 0 under a and is still listed after c at 2, so the position counts just
  // within one parent.
  auto listed = read_folders(app);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  std::vector<std::string> names;
  for (const auto& f : *listed) names.push_back(f.name);
  // The top level first, in sibling order; then the rest.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "child"}));
}

TEST(FolderTree, EmptyOnlyDeleteRefusesFoldersWithIdeasOrSubfolders) {
  TestVault vault;
  auto& app = vault.app();
  // Holds one live idea, one trashed idea and one subfolder, so both reasons for a refusal apply
  // at once.
  auto both = make_folder(app, "ideas and a subfolder");
  make_folder(app, "sub", both);
  insert_idea_row(vault, both.str());
  insert_idea_row(vault, both.str(), /*trashed=*/true);
  auto trash_only = make_folder(app, "only trashed ideas");
  insert_idea_row(vault, trash_only.str(), /*trashed=*/true);
  auto parent = make_folder(app, "two subfolders");
  make_folder(app, "x", parent);
  make_folder(app, "y", parent);

  struct Case {
    const char* label;
    IdeaFolderId id;
    std::string message;
  };
  // Ideas are checked before subfolders, so the first folder reports its 2 ideas and does not
  // mention the subfolder. Trashed ideas block the delete as well, because they still point to the
  // folder.
  const std::vector<Case> cases = {
      {"ideas win over subfolders, trashed ones counted", both,
       "folder still contains 2 ideas; move or clear them first"},
      {"trashed ideas only", trash_only, "folder still contains 1 ideas; move or clear them first"},
      {"subfolders", parent, "folder still contains 2 subfolders"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Status s = delete_folder(app, c.id, FolderDeleteMode::EmptyOnly);
    ASSERT_FALSE(s.ok());
    expect_validation(s.error(), "idea_folder", c.message);
  }
  // All six folders survive: the three refused ones and their three subfolders.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_folders"), 6);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea_folder.delete'"), 0);

  // The counts leave the trash out, so the folder that refused above shows no ideas.
  auto counts = count_ideas_by_folder(app);
  ASSERT_TRUE(counts.ok()) << counts.error().text();
  // Folders without live ideas are absent from the map instead of being listed with 0, so a caller
  // must treat a missing key as none.
  EXPECT_EQ(counts->direct, (std::map<std::string, uint32_t>{{both.str(), 1}}));
  EXPECT_EQ(counts->uncategorized, 0u);
}

TEST(FolderTree, DeleteSubtreeRemovesDescendantsFirstAndUnfilesTheirIdeas) {
  TestVault vault;
  auto& app = vault.app();
  // The tree is root with a and b, a1 and a2 under a, and b1 under b. keep stands apart to show
  // that the delete stays within the subtree.
  auto root = make_folder(app, "root");
  auto a = make_folder(app, "a", root);
  auto b = make_folder(app, "b", root);
  auto a1 = make_folder(app, "a1", a);
  auto a2 = make_folder(app, "a2", a);
  auto b1 = make_folder(app, "b1", b);
  auto keep = make_folder(app, "keep");
  auto in_root = insert_idea_row(vault, root.str());
  auto in_a2 = insert_idea_row(vault, a2.str());
  auto in_b1_trashed = insert_idea_row(vault, b1.str(), /*trashed=*/true);
  auto kept = insert_idea_row(vault, keep.str());

  ASSERT_TRUE(delete_folder(app, root, FolderDeleteMode::DeleteSubtree).ok());

  EXPECT_EQ(vault.column("SELECT id FROM idea_folders"), std::vector<std::string>{keep.str()});
  // Three ideas lose their folder, the trashed one among them, and updated_at must have moved past
  // 1 on each. The ideas survive the delete; just their filing goes.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas WHERE folder_id IS NULL AND updated_at > 1"), 3);
  EXPECT_EQ(vault.column("SELECT folder_id FROM ideas WHERE id = '" + kept + "'"), std::vector<std::string>{keep.str()});
  auto order = vault.column(
      "SELECT entity_id FROM operation_logs WHERE operation_type = 'idea_folder.delete' ORDER BY rowid");
  // Children go before their parent, and siblings in position order: a1 and a2 before a, then b1
  // before b, and root last. At no point does a folder remain whose parent is already gone.
  EXPECT_EQ(order, (std::vector<std::string>{a1.str(), a2.str(), a.str(), b1.str(), b.str(), root.str()}));
  for (const Json& payload : log_payloads(vault, "idea_folder.delete")) {
    EXPECT_EQ(payload, Json({{"mode", "delete_subtree"}}));
  }
  // Seven creates and six deletes, one journal line each. The idea rows came in through the
  // fixture and add no lines.
  EXPECT_EQ(vault.journal_line_count(), 7 + 6);

  auto counts = count_ideas_by_folder(app);
  ASSERT_TRUE(counts.ok());
  EXPECT_EQ(counts->direct, (std::map<std::string, uint32_t>{{keep.str(), 1}}));
  // Three ideas were unfiled, but one of them is in the trash and is not counted.
  EXPECT_EQ(counts->uncategorized, 2u);
  (void)in_root;
  (void)in_a2;
  (void)in_b1_trashed;
}

TEST(FolderTree, EmptyOnlyDeleteLogsOneRowAndUnknownIdsStillLog) {
  TestVault vault;
  auto& app = vault.app();
  auto empty = make_folder(app, "empty");
  ASSERT_TRUE(delete_folder(app, empty, FolderDeleteMode::EmptyOnly).ok());
  // Deleting an unknown id succeeds and is logged in either mode, so a successful result does not
  // prove that the folder existed.
  ASSERT_TRUE(delete_folder(app, IdeaFolderId{"idea_folder_never"}, FolderDeleteMode::EmptyOnly).ok());
  ASSERT_TRUE(delete_folder(app, IdeaFolderId{"idea_folder_never"}, FolderDeleteMode::DeleteSubtree).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_folders"), 0);
  EXPECT_EQ(vault.column("SELECT entity_id || ' ' || payload_json FROM operation_logs WHERE operation_type = "
                         "'idea_folder.delete' ORDER BY rowid"),
            (std::vector<std::string>{empty.str() + " {\"mode\":\"empty_only\"}",
                                      "idea_folder_never {\"mode\":\"empty_only\"}",
                                      "idea_folder_never {\"mode\":\"delete_subtree\"}"}));
}

TEST(FolderTree, IdeasAreFiledEvenFromTheTrash) {
  TestVault vault;
  auto& app = vault.app();
  auto first = make_folder(app, "first");
  auto second = make_folder(app, "second");
  // Everything below acts on an idea in the trash, which can be filed and unfiled like a live one.
  IdeaId trashed{insert_idea_row(vault, first.str(), /*trashed=*/true)};

  ASSERT_TRUE(set_idea_folder(app, trashed, second).ok());
  // Filing into the folder the idea is already in is not skipped. It logs a second row whose old
  // and new ids are equal.
  ASSERT_TRUE(set_idea_folder(app, trashed, second).ok());
  ASSERT_TRUE(set_idea_folder(app, trashed, std::nullopt).ok());
  EXPECT_EQ(vault.column("SELECT IFNULL(folder_id, 'none') FROM ideas"), std::vector<std::string>{"none"});
  auto rows = vault.column("SELECT entity_type || ' ' || entity_id FROM operation_logs WHERE operation_type = "
                           "'idea.set_folder'");
  // The parentheses matter: they call the constructor that repeats one value three times.
  EXPECT_EQ(rows, std::vector<std::string>(3, "idea " + trashed.str()));
  EXPECT_EQ(log_payloads(vault, "idea.set_folder"),
            (std::vector<Json>{Json({{"old_folder_id", first.str()}, {"new_folder_id", second.str()}}),
                               Json({{"old_folder_id", second.str()}, {"new_folder_id", second.str()}}),
                               Json({{"old_folder_id", second.str()}, {"new_folder_id", nullptr}})}));

  Status unknown_folder = set_idea_folder(app, trashed, IdeaFolderId{"idea_folder_nope"});
  ASSERT_FALSE(unknown_folder.ok());
  testing::expect_core_error(unknown_folder.error(), CoreError::Kind::NotFound, "idea_folder", "idea_folder_nope");
  // The folder is valid here, so the error must name the idea.
  Status unknown_idea = set_idea_folder(app, IdeaId{"idea_nope"}, first);
  ASSERT_FALSE(unknown_idea.ok());
  testing::expect_core_error(unknown_idea.error(), CoreError::Kind::NotFound, "idea", "idea_nope");
  // Still the three rows from before, so neither refused call was logged.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.set_folder'"), 3);
}

TEST(FolderTree, CountsOnAnEmptyVault) {
  TestVault vault;
  auto counts = count_ideas_by_folder(vault.app());
  // With nothing stored the count still succeeds, giving an empty map and 0, so callers need no
  // special case for a new vault.
  ASSERT_TRUE(counts.ok()) << counts.error().text();
  EXPECT_TRUE(counts->direct.empty());
  EXPECT_EQ(counts->uncategorized, 0u);
}

TEST(FolderTree, DeleteModesParseOnlyTheirExactTexts) {
  // The two optionals mean different things: no text is a caller that gave no mode, and no mode is
  // a text that must be refused.
  struct Case {
    const char* label;
    std::optional<std::string> text;
    std::optional<FolderDeleteMode> mode;
  };
  // An absent mode falls back to EmptyOnly, the choice that refuses to delete a folder with
  // contents. Empty text does not count as absent and is refused, as are other casing and added
  // blanks.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, FolderDeleteMode::EmptyOnly},
      {"empty_only", "empty_only", FolderDeleteMode::EmptyOnly},
      {"delete_subtree", "delete_subtree", FolderDeleteMode::DeleteSubtree},
      {"empty text", "", std::nullopt},
      {"upper case", "DELETE_SUBTREE", std::nullopt},
      {"blank around", " empty_only", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto mode = parse_folder_delete_mode(c.text);
    if (c.mode) {
      ASSERT_TRUE(mode.ok()) << mode.error().text();
      EXPECT_EQ(*mode, *c.mode);
    } else {
      ASSERT_FALSE(mode.ok());
      // Reading c.text is valid because the one case without a text expects a mode and takes the
      // other branch. A new refused case has to supply a text.
      expect_plain(mode.error(), "invalid folder delete mode: " + *c.text);
    }
  }
}

}  // namespace
}  // namespace lumeno::core
