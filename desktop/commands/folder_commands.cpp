/*
 * Decodes the folder commands and returns plans that parse the ids, call the core and turn its
 * answer into JSON. Within a plan each step runs only if the one before it succeeded, and ids are
 * parsed before the core is asked to change anything, so a malformed id leaves the tree as it was.
 * An absent folder or parent is a valid choice with its own meaning, not an error.
 */
#include "desktop/commands/folder_commands.h"

#include <optional>
#include <string>

#include "core/folder.h"
#include "desktop/runtime/command_json.h"
#include "desktop/runtime/id_lists.h"

namespace lumeno::desktop {

namespace {

using core::Json;

// A parent given as text must be a folder id; only its absence means the top level.
core::Result<std::optional<core::IdeaFolderId>> parse_parent(const std::optional<std::string>& text) {
  if (!text) return std::optional<core::IdeaFolderId>();
  // An empty text or "none" goes to the parser like any other text and is not taken for the top
  // level.
  auto parent = TRY(core::parse_idea_folder_id(*text));
  return std::optional<core::IdeaFolderId>(parent);
}

}  // namespace

core::Result<CommandPlan> idea_folder_list(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto folders = TRY(core::read_folders(app));
    return json_array(folders, core::idea_folder_to_json);
  }});
}

core::Result<CommandPlan> idea_folder_idea_counts(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> core::Result<Json> {
    auto counts = TRY(core::count_ideas_by_folder(app));
    // Starts as an object, so that with no counts "direct" is {} and not null.
    Json direct = Json::object();
    // Counts of 2 for folder A and 1 for B, with 3 ideas unfiled, answer
    // {"direct":{"A":2,"B":1},"uncategorized":3}.
    for (const auto& [folder, count] : counts.direct) direct[folder] = count;
    return Json{{"direct", std::move(direct)}, {"uncategorized", counts.uncategorized}};
  }});
}

core::Result<CommandPlan> idea_folder_create(const CommandArgs& args) {
  auto name = TRY(args.text("name"));
  auto parent_text = TRY(args.optional_text("parentId"));
  return CommandPlan(UsesApp{[name, parent_text](core::App& app) -> core::Result<Json> {
    auto parent = TRY(parse_parent(parent_text));
    auto id = TRY(core::create_folder(app, name, parent));
    return Json{{"id", id}};
  }});
}

core::Result<CommandPlan> idea_folder_rename(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto name = TRY(args.text("name"));
  return CommandPlan(UsesApp{[text, name](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_folder_id(text));
    auto folder = TRY(core::rename_folder(app, id, name));
    return core::idea_folder_to_json(folder);
  }});
}

core::Result<CommandPlan> idea_folder_move(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto parent_text = TRY(args.optional_text("parentId"));
  return CommandPlan(UsesApp{[text, parent_text](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_folder_id(text));
    // Leaving parentId out moves the folder to the top level; it does not mean "keep the present
    // parent".
    auto parent = TRY(parse_parent(parent_text));
    auto folder = TRY(core::move_folder(app, id, parent));
    return core::idea_folder_to_json(folder);
  }});
}

core::Result<CommandPlan> idea_folder_reorder(const CommandArgs& args) {
  auto texts = TRY(args.text_list("ids"));
  return CommandPlan(UsesApp{[texts](core::App& app) -> core::Result<Json> {
    // The whole list is parsed first, so one malformed id stops the command before any folder
    // changes place.
    auto ids = TRY(parse_idea_folder_ids(texts));
    TRY(core::reorder_folders(app, ids));
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> idea_folder_delete(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto mode_text = TRY(args.optional_text("mode"));
  return CommandPlan(UsesApp{[text, mode_text](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_folder_id(text));
    // Handed over even when absent, which leaves the meaning of a missing mode to the core's
    // parser.
    auto mode = TRY(core::parse_folder_delete_mode(mode_text));
    TRY(core::delete_folder(app, id, mode));
    return Json(nullptr);
  }});
}

core::Result<CommandPlan> idea_set_folder(const CommandArgs& args) {
  auto idea_text = TRY(args.text("ideaId"));
  auto folder_text = TRY(args.optional_text("folderId"));
  return CommandPlan(UsesApp{[idea_text, folder_text](core::App& app) -> core::Result<Json> {
    auto idea = TRY(core::parse_idea_id(idea_text));
    // Filing takes "none" for "out of every folder", as absence does.
    std::optional<core::IdeaFolderId> folder;
    // Both an absent folderId and "none" leave the folder empty, while "" is still parsed as an
    // id. This differs from parse_parent, where "none" gets no special treatment.
    if (folder_text && *folder_text != "none") folder = TRY(core::parse_idea_folder_id(*folder_text));
    // An empty folder here takes the idea out of its folder.
    TRY(core::set_idea_folder(app, idea, folder));
    return Json(nullptr);
  }});
}

}  // namespace lumeno::desktop
