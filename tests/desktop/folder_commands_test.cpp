/*
 * Drives the idea folder commands through a CommandHarness, where value gives a command's result
 * and rejection its error text. Each test starts with its own harness, builds a small folder tree
 * with the helpers, and reads the state back through the list, get or count commands. Refusals are
 * checked together with the state they must leave behind. Malformed ids give the fixed internal
 * error, while well-formed ids that match nothing give a not_found payload.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::expect_refusals;
using testing::Refusal;
using testing::CommandHarness;
using testing::add_idea;
using testing::kInternalError;
using testing::payload;

// Returns the new folder's id, or an empty string if the answer has none. A null parent puts the
// folder at the top level.
std::string create(CommandHarness& h, const std::string& name, Json parent = nullptr) {
  Json made = h.value("idea_folder_create", {{"name", name}, {"parentId", parent}});
  return made.contains("id") ? made["id"].get<std::string>() : std::string();
}

// Keeps the order of idea_folder_list, because several tests compare that order.
std::vector<std::string> names(CommandHarness& h) {
  std::vector<std::string> out;
  for (const Json& f : h.value("idea_folder_list")) out.push_back(f["name"].get<std::string>());
  return out;
}

// Returned as Json rather than a string because an unfiled idea has null here.
Json folder_of(CommandHarness& h, const std::string& idea) { return h.value("idea_get", {{"id", idea}})["folder_id"]; }

TEST(FolderCommands, create_list_rename_and_move) {
  CommandHarness h;
  EXPECT_EQ(h.value("idea_folder_list"), Json::array());
  Json made = h.value("idea_folder_create", {{"name", "Garden"}});
  // The answer to a create holds the id and nothing else; names and parents have to be read from
  // the list.
  ASSERT_EQ(made.size(), 1u);
  std::string garden = made["id"];
  EXPECT_TRUE(std::regex_match(garden, std::regex("idea_folder_[0-9a-f]{32}"))) << garden;
  std::string herbs = create(h, "Herbs", garden);
  std::string tools = create(h, "Tools");

  Json list = h.value("idea_folder_list");
  ASSERT_EQ(list.size(), 3u);
  // Herbs was created before Tools but comes last, as it sits inside Garden.
  EXPECT_EQ(names(h), (std::vector<std::string>{"Garden", "Tools", "Herbs"}));  // top level first
  // Matching the compact text fixes the set of keys and their order, with only the two timestamps
  // left open. Herbs has sort_order 0 as the first child of Garden.
  std::string text = core::compact_json(list[2]);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"created_at":\d+,"id":")" + herbs + R"(","name":"Herbs",)"
                                                R"("parent_id":")" + garden + R"(","sort_order":0,"updated_at":\d+\})")))
      << text;

  Json renamed = h.value("idea_folder_rename", {{"id", herbs}, {"name", "Spices"}});
  EXPECT_EQ(renamed["name"], "Spices");
  EXPECT_EQ(renamed["parent_id"], garden);

  Json moved = h.value("idea_folder_move", {{"id", herbs}, {"parentId", tools}});
  EXPECT_EQ(moved["parent_id"], tools);
  // Leaving parentId out moves the folder to the top level, where Garden and Tools already stand,
  // hence position 2 below.
  moved = h.value("idea_folder_move", {{"id", herbs}});
  EXPECT_TRUE(moved["parent_id"].is_null());
  EXPECT_EQ(moved["sort_order"], 2);  // last among the top-level folders
}

TEST(FolderCommands, edit_refusals_change_nothing) {
  CommandHarness h;
  std::string garden = create(h, "Garden");
  std::string herbs = create(h, "Herbs", garden);
  struct Case {
    const char* label;
    const char* command;
    Json args;
    std::string error;
  };
  // Garden holds Herbs, so moving Garden into Herbs would close a loop. The word "none" is no
  // valid parent here, although idea_set_folder accepts it as a folder. The name of 201 characters
  // is one over the limit. A missing key is reported as plain text instead of a JSON payload.
  const std::vector<Case> cases = {
      {"create under none", "idea_folder_create", {{"name", "x"}, {"parentId", "none"}}, kInternalError},
      {"create under empty", "idea_folder_create", {{"name", "x"}, {"parentId", ""}}, kInternalError},
      {"create under unknown", "idea_folder_create", {{"name", "x"}, {"parentId", "idea_folder_nope"}},
       payload("idea_folder not found: idea_folder_nope", "not_found")},
      {"create blank", "idea_folder_create", {{"name", "   "}}, payload("title cannot be empty", "validation_error")},
      {"create long", "idea_folder_create", {{"name", std::string(201, 'n')}},
       payload("title exceeds 200 characters", "validation_error")},
      {"create nameless", "idea_folder_create", Json::object(),
       "invalid args `name` for command `idea_folder_create`: command idea_folder_create missing required key name"},
      {"rename blank", "idea_folder_rename", {{"id", herbs}, {"name", "  "}},
       payload("title cannot be empty", "validation_error")},
      {"rename unknown", "idea_folder_rename", {{"id", "idea_folder_nope"}, {"name", "x"}},
       payload("idea_folder not found: idea_folder_nope", "not_found")},
      {"rename idea id", "idea_folder_rename", {{"id", "idea_1"}, {"name", "x"}}, kInternalError},
      {"move into itself", "idea_folder_move", {{"id", garden}, {"parentId", garden}},
       payload("folder cannot be its own parent", "validation_error")},
      {"move into a descendant", "idea_folder_move", {{"id", garden}, {"parentId", herbs}},
       payload("folder cannot be moved into its own descendant", "validation_error")},
      {"move under none", "idea_folder_move", {{"id", herbs}, {"parentId", "none"}}, kInternalError},
      {"move malformed", "idea_folder_move", {{"id", "folder_1"}}, kInternalError},
      {"move unknown", "idea_folder_move", {{"id", "idea_folder_nope"}},
       payload("idea_folder not found: idea_folder_nope", "not_found")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection(c.command, c.args), c.error);
  }
  // No refused create may have added a folder, and Herbs must keep both its name and its parent.
  Json list = h.value("idea_folder_list");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["name"], "Herbs");
  EXPECT_EQ(list[1]["parent_id"], garden);
}

TEST(FolderCommands, create_refuses_the_eleventh_level) {
  CommandHarness h;
  Json parent = nullptr;
  // Each folder becomes the parent of the next, down to level 10. If one of these creates failed,
  // parent would be an empty string and the last call would give the internal error, so the depth
  // message also shows that all ten were accepted.
  for (int depth = 1; depth <= 10; ++depth) parent = create(h, "level " + std::to_string(depth), parent);
  EXPECT_EQ(h.rejection("idea_folder_create", {{"name", "level 11"}, {"parentId", parent}}),
            payload("folder depth cannot exceed 10", "validation_error"));
}

TEST(FolderCommands, reorder_numbers_siblings_or_changes_nothing) {
  CommandHarness h;
  std::string a = create(h, "A");
  std::string b = create(h, "B");
  std::string c = create(h, "C");
  std::string child = create(h, "child", a);
  // Each list starts with C, a valid id that would move to the front. If ids were applied one by
  // one before the rest were checked, the order A, B, C would be lost.
  const std::vector<Refusal> refusals = {
      {"second id malformed", {{"ids", Json::array({c, "idea_x"})}}, kInternalError},
      {"not siblings", {{"ids", Json::array({c, child})}}, payload("reorder ids must share the same parent", "validation_error")},
      {"unknown", {{"ids", Json::array({c, "idea_folder_nope"})}}, payload("idea_folder not found: idea_folder_nope", "not_found")},
  };
  expect_refusals(h, "idea_folder_reorder", refusals, [&] {
    EXPECT_EQ(names(h), (std::vector<std::string>{"A", "B", "C", "child"}));
  });
  // An empty list is accepted and leaves the order alone.
  EXPECT_TRUE(h.value("idea_folder_reorder", {{"ids", Json::array()}}).is_null());
  EXPECT_EQ(names(h), (std::vector<std::string>{"A", "B", "C", "child"}));
  // Only the three siblings are renumbered. The child of A stays last because top-level folders
  // are listed first, wherever A stands among them.
  EXPECT_TRUE(h.value("idea_folder_reorder", {{"ids", {c, a, b}}}).is_null());
  EXPECT_EQ(names(h), (std::vector<std::string>{"C", "A", "B", "child"}));
}

TEST(FolderCommands, delete_modes) {
  CommandHarness h;
  std::string garden = create(h, "Garden");
  std::string herbs = create(h, "Herbs", garden);
  std::string idea = add_idea(h, "basil", {.folder = herbs});
  std::string empty = create(h, "Empty");
  // A missing mode, a null mode and "empty_only" all refuse a folder that still holds something.
  // Herbs is blocked by its idea and Garden by its subfolder. Modes must match exactly, so a
  // capital or a blank is refused even for the folder that could be deleted. A number fails
  // earlier, while the arguments are read, and so has a different text.
  const std::vector<Refusal> refusals = {
      {"holds an idea", {{"id", herbs}}, payload("folder still contains 1 ideas; move or clear them first", "validation_error")},
      {"holds a subfolder", {{"id", garden}, {"mode", nullptr}}, payload("folder still contains 1 subfolders", "validation_error")},
      {"explicit empty_only", {{"id", garden}, {"mode", "empty_only"}},
       payload("folder still contains 1 subfolders", "validation_error")},
      {"capitalised mode", {{"id", empty}, {"mode", "Empty_only"}}, kInternalError},
      {"leading blank", {{"id", empty}, {"mode", " empty_only"}}, kInternalError},
      {"trailing blank", {{"id", empty}, {"mode", "empty_only "}}, kInternalError},
      {"empty mode", {{"id", empty}, {"mode", ""}}, kInternalError},
      {"malformed id before mode", {{"id", "idea_1"}, {"mode", "bogus"}}, kInternalError},
      {"number mode", {{"id", empty}, {"mode", 1}},
       "invalid args `mode` for command `idea_folder_delete`: invalid type: integer `1`, expected a string"},
  };
  expect_refusals(h, "idea_folder_delete", refusals);
  // Garden, Herbs and Empty are all still there.
  EXPECT_EQ(h.value("idea_folder_list").size(), 3u);

  EXPECT_TRUE(h.value("idea_folder_delete", {{"id", empty}}).is_null());
  // Takes Garden and Herbs away together. The idea inside Herbs survives and becomes unfiled, as
  // the last check shows.
  EXPECT_TRUE(h.value("idea_folder_delete", {{"id", garden}, {"mode", "delete_subtree"}}).is_null());
  EXPECT_EQ(h.value("idea_folder_list"), Json::array());
  EXPECT_TRUE(folder_of(h, idea).is_null());
}

TEST(FolderCommands, set_folder_files_and_unfiles_an_idea) {
  CommandHarness h;
  std::string garden = create(h, "Garden");
  std::string idea = add_idea(h, "basil");
  EXPECT_TRUE(h.value("idea_set_folder", {{"ideaId", idea}, {"folderId", garden}}).is_null());
  EXPECT_EQ(folder_of(h, idea), garden);

  // Only the lower-case word "none" unfiles an idea; "None" and an empty string count as malformed
  // ids.
  const std::vector<Refusal> refusals = {
      {"unknown folder", {{"ideaId", idea}, {"folderId", "idea_folder_nope"}},
       payload("idea_folder not found: idea_folder_nope", "not_found")},
      {"unknown idea", {{"ideaId", "idea_nope"}, {"folderId", garden}}, payload("idea not found: idea_nope", "not_found")},
      {"malformed idea", {{"ideaId", "folder"}, {"folderId", garden}}, kInternalError},
      {"empty folder text", {{"ideaId", idea}, {"folderId", ""}}, kInternalError},
      {"capitalised none", {{"ideaId", idea}, {"folderId", "None"}}, kInternalError},
      {"no idea key", {{"folderId", garden}},
       "invalid args `ideaId` for command `idea_set_folder`: command idea_set_folder missing required key ideaId"},
  };
  expect_refusals(h, "idea_set_folder", refusals, [&] {
      EXPECT_EQ(folder_of(h, idea), garden);
  });

  // Three ways to say no folder: the word "none", a null, and leaving the key out.
  const std::vector<Json> unfiling = {{{"ideaId", idea}, {"folderId", "none"}},
                                      {{"ideaId", idea}, {"folderId", nullptr}},
                                      {{"ideaId", idea}}};
  for (const Json& args : unfiling) {
    SCOPED_TRACE(core::compact_json(args));
    // Files the idea again before each round; otherwise the later rounds would pass on an idea
    // that was already unfiled.
    h.value("idea_set_folder", {{"ideaId", idea}, {"folderId", garden}});
    EXPECT_TRUE(h.value("idea_set_folder", args).is_null());
    EXPECT_TRUE(folder_of(h, idea).is_null());
  }
}

TEST(FolderCommands, counts_leave_out_the_trash_and_keep_archived_ideas) {
  CommandHarness h;
  h.value("idea_add", {{"title", "loose"}, {"body", ""}});
  h.value("idea_add", {{"title", "loose too"}, {"body", ""}});
  EXPECT_EQ(core::compact_json(h.value("idea_folder_idea_counts")), R"({"direct":{},"uncategorized":2})");

  std::string garden = create(h, "Garden");
  std::string herbs = create(h, "Herbs", garden);
  add_idea(h, "basil", {.folder = herbs});
  std::string archived = add_idea(h, "mint", {.folder = herbs});
  // Takes the idea through the workflow states in turn until it is archived.
  for (const char* state : {"active", "review", "voted", "archived"}) {
    h.value("idea_status", {{"id", archived}, {"workflowStateId", state}, {"reason", "on"}});
  }
  std::string trashed = add_idea(h, "weed", {.folder = garden});
  h.value("idea_delete", {{"id", trashed}, {"reason", "pulled"}});
  // Trashes an idea that was in no folder, to test the uncategorized count as well.
  h.value("idea_delete", {{"id", add_idea(h, "litter")}, {"reason", "pulled"}});

  Json counts = h.value("idea_folder_idea_counts");
  // Herbs counts 2, for basil and the archived mint. Garden has no entry: its one direct idea is
  // in the trash, and ideas of subfolders are not added to the parent. Uncategorized stays at 2
  // for the two loose ideas, without the trashed litter.
  EXPECT_EQ(counts, (Json{{"direct", {{herbs, 2}}}, {"uncategorized", 2}}));
}

TEST(FolderCommands, edits_need_write_safe_and_reads_need_nothing) {
  CommandHarness h(core::Role::ReadOnly);
  // The arguments are well formed, so the refusal comes from the role. An empty reorder list
  // succeeds for a writer, and an unknown folder id would otherwise give not_found.
  const std::vector<std::pair<const char*, Json>> edits = {
      {"idea_folder_create", {{"name", "x"}}},
      {"idea_folder_rename", {{"id", "idea_folder_x"}, {"name", "x"}}},
      {"idea_folder_move", {{"id", "idea_folder_x"}}},
      {"idea_folder_reorder", {{"ids", Json::array()}}},
      {"idea_folder_delete", {{"id", "idea_folder_x"}}},
      {"idea_set_folder", {{"ideaId", "idea_x"}}},
  };
  for (const auto& [command, args] : edits) {
    SCOPED_TRACE(command);
    EXPECT_EQ(h.rejection(command, args), kInternalError);
  }
  // Reading still works for this role, and the empty list also shows that the refused create
  // stored nothing.
  EXPECT_EQ(h.value("idea_folder_list"), Json::array());
  EXPECT_EQ(h.value("idea_folder_idea_counts")["uncategorized"], 0);
}

}  // namespace
}  // namespace lumeno::desktop
