#include "desktop/commands/idea_commands.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/decision.h"
#include "core/idea_operations.h"
#include "core/idea_queries.h"
#include "core/todo.h"
#include "desktop/runtime/command_json.h"
#include "desktop/runtime/id_lists.h"

namespace lumeno::desktop {

namespace {

using core::Json;

constexpr std::string_view kArchiveOrder = "archived_desc";
// About 20,000 ideas' summaries.
constexpr size_t kFirstListingRoom = size_t{4} << 20;

// A filter holding a comma is a list of references, cut and trimmed; without one it is a
// single reference taken exactly as sent (an empty text included).
std::optional<std::vector<std::string>> state_list(const std::optional<std::string>& filter) {
  if (!filter) return std::nullopt;
  if (filter->find(',') != std::string::npos) return split_state_ids(*filter);
  return std::vector<std::string>{*filter};
}


}  // namespace

core::Result<CommandPlan> idea_list(const CommandArgs& args) {
  auto filter = TRY(args.optional_text("workflowStateId"));
  auto folder = TRY(args.optional_text("folderId"));
  auto sort = TRY(args.optional_text("sort"));
  return CommandPlan(UsesApp{[filter, folder, sort](core::App& app) -> core::Result<core::JsonText> {
    auto states = state_list(filter);
    auto folders = TRY(core::parse_folder_filter(folder));
    bool archive_order = sort.has_value() && *sort == kArchiveOrder;
    // Thousands of rows on every map refresh: each written straight to the answer's text as
    // it is read, with no list of records or tree in between. A vault's listings are about as
    // long as its last one, so that much room is taken at the start; the first takes room for
    // a large vault's map, since a block that large is mapped on its own and the pages it
    // never writes are never touched (growing by doubling wrote every size on the way).
    static std::atomic<size_t> last_size{kFirstListingRoom};
    core::IdeaSummariesText text(last_size.load(std::memory_order_relaxed));
    TRY(core::list_ideas_each(app, states, folders, archive_order,
                              [&text](const core::IdeaSummaryView& summary) { text.add(summary); }));
    core::JsonText written = std::move(text).finish();
    last_size.store(written.text.size() + written.text.size() / 8, std::memory_order_relaxed);
    return written;
  }});
}

core::Result<CommandPlan> idea_search(const CommandArgs& args) {
  auto query = TRY(args.text("query"));
  auto state = TRY(args.optional_text("workflowStateId"));
  auto limit = TRY(args.unsigned32("limit"));
  return CommandPlan(UsesApp{[query, state, limit](core::App& app) -> core::Result<core::JsonText> {
    core::IdeaSummariesText text;
    TRY(core::search_ideas_each(app, query, state, limit,
                                [&text](const core::IdeaSummaryView& summary) { text.add(summary); }));
    return std::move(text).finish();
  }});
}

// Four reads under the one guard, so the parts agree with each other; the first failure
// ends the command and nothing read before it is answered.
core::Result<CommandPlan> idea_get(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  return CommandPlan(UsesApp{[text](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    auto idea = TRY(core::get_idea(app, id));
    auto decisions = TRY(core::list_decision_records(app, "idea", id.str()));
    auto todos = TRY(core::list_todos(app, std::nullopt, id.str()));
    auto events = TRY(core::list_events_for_idea(app, id));
    Json answer = core::idea_to_json(idea);
    answer["decisions"] = json_array(decisions, core::decision_record_to_json);
    answer["linked_todos"] = json_array(todos, core::todo_summary_to_json);
    answer["linked_events"] = json_array(events, core::calendar_event_summary_to_json);
    return answer;
  }});
}

core::Result<CommandPlan> idea_add(const CommandArgs& args) {
  auto title = TRY(args.text("title"));
  auto body = TRY(args.text("body"));
  auto folder_text = TRY(args.optional_text("folderId"));
  auto state = TRY(args.optional_text("workflowStateId"));
  return CommandPlan(UsesApp{[title, body, folder_text, state](core::App& app) -> core::Result<Json> {
    // Here no text stands for "no folder": "" and "none" are malformed ids.
    std::optional<core::IdeaFolderId> folder;
    if (folder_text) folder = TRY(core::parse_idea_folder_id(*folder_text));
    auto id = TRY(core::create_idea(app, title, body, std::string(core::kDesktopSource), folder, state));
    return Json(id);
  }});
}

core::Result<CommandPlan> idea_edit(const CommandArgs& args) {
  auto text = TRY(args.text("id"));
  auto title = TRY(args.text("title"));
  auto body = TRY(args.text("body"));
  return CommandPlan(UsesApp{[text, title, body](core::App& app) -> core::Result<Json> {
    auto id = TRY(core::parse_idea_id(text));
    auto idea = TRY(core::update_idea(app, id, title, body, std::nullopt, std::nullopt));
    return core::idea_to_json(idea);
  }});
}

core::Result<CommandPlan> idea_reorder(const CommandArgs& args) {
  auto texts = TRY(args.text_list("ids"));
  return CommandPlan(UsesApp{[texts](core::App& app) -> core::Result<Json> {
    auto ids = TRY(parse_idea_ids(texts));
    TRY(core::reorder_ideas(app, ids));
    return Json(nullptr);
  }});
}

}  // namespace lumeno::desktop
