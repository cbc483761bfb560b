/*
 * Checks the JSON form of the core records against exact text, so a renamed, missing or extra key
 * fails a case just as a wrong value does. The record tests pair a Json value made by one of the
 * writers with the compact text it must print, and expect_texts compares the pairs. Records are
 * built as positional aggregates, so the small numbers in them help to show which field ended up
 * under which key. The last test compares the status writer's values directly, without printing
 * them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "api_dto/agent_proposal_records.h"
#include "api_dto/calendar_records.h"
#include "api_dto/decision_records.h"
#include "api_dto/folder_records.h"
#include "api_dto/idea_records.h"
#include "api_dto/todo_records.h"
#include "api_dto/vote_records.h"
#include "core/json_text.h"

namespace lumeno::core {
namespace {

// One comparison. The label names the case in a failure message, written is already converted when
// the table is built, and expected is the whole text, down to key order and the lack of spaces.
struct WrittenCase {
  std::string label;
  Json written;
  std::string expected;
};

// The non-fatal EXPECT_EQ lets the remaining cases run after a mismatch. Every mismatch is
// reported at the same source line, so the traced label is what tells the cases apart.
void expect_texts(const std::vector<WrittenCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(compact_json(c.written), c.expected);
  }
}

TEST(RecordJson, KeysSortedAbsentValuesNullLeftOutFieldsMissing) {
  Idea idea{IdeaId{"idea_1"}, "T", "B", "wfstate_inbox", 0, std::nullopt, 0, std::nullopt, 1, 2, std::nullopt,
            std::nullopt};
  // The copy sets the optional fields and a new priority and keeps the rest. The negative stamp
  // and priority show that numbers are written as they are, not clamped to zero.
  Idea filed = idea;
  filed.folder_id = IdeaFolderId{"idea_folder_1"};
  filed.source = "desktop";
  filed.archived_at = -5;
  filed.deleted_at = 7;
  filed.priority = -2;

  // The 9 has no key in the expected text, while 3, 4, 5 and 6 come out as completed_at,
  // sort_order, created_at and updated_at. A writer that began to add the left-out field would
  // fail here.
  Todo todo{TodoId{"todo_1"}, "Do", std::nullopt, TodoStatus::Completed, 9, std::nullopt, 3, std::nullopt,
            std::nullopt, 4, 5, 6, std::nullopt};
  Todo linked = todo;
  // Status and stamps are written independently: the deleted status goes out beside a null
  // deleted_at, and the completed_at of 3 stays.
  linked.status = TodoStatus::Deleted;
  linked.description = "";
  linked.linked_idea_id = IdeaId{"idea_1"};
  linked.linked_event_id = EventId{"event_1"};

  CalendarEvent event{EventId{"event_1"}, "E", std::nullopt, 100, std::nullopt, false, std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, 1, 2, std::nullopt};

  Perspective perspective{"persp_1", "Value", std::nullopt, 1.5, false, 3};
  Perspective infinite = perspective;
  // JSON has no notation for infinity or NaN, so both weights must come out as null, while the
  // finite 1.5 prints as a number. They are separate cases because a check for one need not catch
  // the other.
  infinite.weight = std::numeric_limits<double>::infinity();
  Perspective not_a_number = perspective;
  not_a_number.weight = std::numeric_limits<double>::quiet_NaN();

  // Adjacent raw strings are joined by the compiler, so no line break enters an expected text. In
  // the decision case the metadata with its member m is passed in but must not show up, and the
  // empty rationale stays an empty string.
  expect_texts({
      {"idea without folder, stamps or source", idea_to_json(idea),
       R"({"archived_at":null,"body":"B","created_at":1,"deleted_at":null,"folder_id":null,"id":"idea_1",)"
       R"("priority":0,"sort_order":0,"source":null,"title":"T","updated_at":2,"workflow_state_id":"wfstate_inbox"})"},
      {"idea with everything", idea_to_json(filed),
       R"({"archived_at":-5,"body":"B","created_at":1,"deleted_at":7,"folder_id":"idea_folder_1","id":"idea_1",)"
       R"("priority":-2,"sort_order":0,"source":"desktop","title":"T","updated_at":2,)"
       R"("workflow_state_id":"wfstate_inbox"})"},
      {"idea summary", idea_summary_to_json({IdeaId{"idea_1"}, "T", "wfstate_review", std::nullopt, 3, 1, 2}),
       R"({"created_at":1,"folder_id":null,"id":"idea_1","sort_order":3,"title":"T","updated_at":2,)"
       R"("workflow_state_id":"wfstate_review"})"},
      {"trash entry with a previous state", trash_entry_to_json({IdeaId{"idea_1"}, "T", "B", 9, "wfstate_voted", 1, 2}),
       R"({"body":"B","created_at":1,"deleted_at":9,"id":"idea_1","previous_workflow_state_id":"wfstate_voted",)"
       R"("title":"T","updated_at":2})"},
      {"completed todo without priority key", todo_to_json(todo),
       R"({"completed_at":3,"created_at":5,"deleted_at":null,"description":null,"due_at":null,"id":"todo_1",)"
       R"("linked_event_id":null,"linked_idea_id":null,"sort_order":4,"status":"completed","title":"Do",)"
       R"("updated_at":6})"},
      {"deleted todo with links", todo_to_json(linked),
       R"({"completed_at":3,"created_at":5,"deleted_at":null,"description":"","due_at":null,"id":"todo_1",)"
       R"("linked_event_id":"event_1","linked_idea_id":"idea_1","sort_order":4,"status":"deleted","title":"Do",)"
       R"("updated_at":6})"},
      {"todo summary", todo_summary_to_json({TodoId{"todo_2"}, "X", TodoStatus::Open, 8, std::nullopt, 0, 1}),
       R"({"due_at":8,"id":"todo_2","linked_idea_id":null,"sort_order":0,"status":"open","title":"X","updated_at":1})"},
      {"event without end", calendar_event_to_json(event),
       R"({"all_day":false,"created_at":1,"deleted_at":null,"description":null,"emoji":null,"end_at":null,)"
       R"("id":"event_1","linked_idea_id":null,"linked_todo_id":null,"repeat_rule":null,"start_at":100,"title":"E",)"
       R"("updated_at":2})"},
      {"event summary", calendar_event_summary_to_json({EventId{"event_1"}, "E", 100, "x", "weekly", 2}),
       R"({"emoji":"x","id":"event_1","repeat_rule":"weekly","start_at":100,"title":"E","updated_at":2})"},
      {"top-level folder", idea_folder_to_json({IdeaFolderId{"idea_folder_1"}, "F", std::nullopt, 0, 1, 2}),
       R"({"created_at":1,"id":"idea_folder_1","name":"F","parent_id":null,"sort_order":0,"updated_at":2})"},
      {"decision record without metadata key",
       decision_record_to_json({"decision_1", "todo", "todo_1", "op_1", "complete", "S", "", R"({"m":1})", "user",
                                "agent", 5}),
       R"({"actor_id":"agent","actor_type":"user","created_at":5,"decision_type":"complete","entity_id":"todo_1",)"
       R"("entity_type":"todo","id":"decision_1","operation_log_id":"op_1","rationale":"","summary":"S"})"},
      {"perspective", perspective_to_json(perspective),
       R"({"created_at":3,"description":null,"id":"persp_1","is_active":false,"name":"Value","weight":1.5})"},
      {"perspective with an infinite weight", perspective_to_json(infinite),
       R"({"created_at":3,"description":null,"id":"persp_1","is_active":false,"name":"Value","weight":null})"},
      {"perspective with a NaN weight", perspective_to_json(not_a_number),
       R"({"created_at":3,"description":null,"id":"persp_1","is_active":false,"name":"Value","weight":null})"},
      {"vote", vote_to_json({"vote_1", IdeaId{"idea_1"}, "persp_1", "Value", -2, "meh", "local-user", 4}),
       R"({"created_at":4,"id":"vote_1","idea_id":"idea_1","perspective_id":"persp_1","perspective_name":"Value",)"
       R"("reason":"meh","score":-2,"voter":"local-user"})"},
  });
  // A printer may write a non-finite number as null, so the text alone does not prove that the
  // value is null. This looks at the value itself.
  EXPECT_TRUE(perspective_to_json(infinite)["weight"].is_null());
}

// The writer picks type, title, body and requires_review out of a document of any shape and keeps
// the whole document under raw. A picked text that is missing or of the wrong type becomes null,
// and requires_review is true unless the document holds a boolean false. In c.json the title 5
// becomes null and "no" becomes true, yet raw still shows both as they came.
TEST(RecordJson, AgentProposalItems) {
  const std::string not_json = "invalid proposal json: syntax error";
  // The array in d.json holds title and T as elements, not as a member, so the title stays null.
  // The last case goes through the overload that takes a record, which must give the same keys as
  // the one with separate arguments.
  expect_texts({
      {"a full proposal",
       agent_proposal_to_json("a.json",
                              Json::parse(R"({"type":"idea","title":"T","body":"B","requires_review":false,"x":1})"),
                              std::nullopt),
       R"({"body":"B","error":null,"file":"a.json","raw":{"body":"B","requires_review":false,"title":"T",)"
       R"("type":"idea","x":1},"requires_review":false,"title":"T","type":"idea"})"},
      {"a file that is not JSON", agent_proposal_to_json("b.json", Json::object(), not_json),
       R"({"body":null,"error":"invalid proposal json: syntax error","file":"b.json","raw":{},)"
       R"("requires_review":true,"title":null,"type":null})"},
      {"members of the wrong type",
       agent_proposal_to_json("c.json", Json::parse(R"({"title":5,"type":null,"requires_review":"no"})"),
                              std::nullopt),
       R"({"body":null,"error":null,"file":"c.json","raw":{"requires_review":"no","title":5,"type":null},)"
       R"("requires_review":true,"title":null,"type":null})"},
      {"a document that is not an object",
       agent_proposal_to_json("d.json", Json::parse(R"(["title","T"])"), std::nullopt),
       R"({"body":null,"error":null,"file":"d.json","raw":["title","T"],"requires_review":true,"title":null,)"
       R"("type":null})"},
      {"from the record", agent_proposal_to_json(AgentProposalItem{"e.json", Json::parse(R"({"requires_review":true})"), "x"}),
       R"({"body":null,"error":"x","file":"e.json","raw":{"requires_review":true},"requires_review":true,)"
       R"("title":null,"type":null})"},
  });
}

// Comparing with Json strings also pins the type: a status written as a number would fail.
TEST(RecordJson, TodoStatusTexts) {
  EXPECT_EQ(todo_status_to_json(TodoStatus::Open), Json("open"));
  EXPECT_EQ(todo_status_to_json(TodoStatus::Completed), Json("completed"));
  EXPECT_EQ(todo_status_to_json(TodoStatus::Deleted), Json("deleted"));
}

}  // namespace
}  // namespace lumeno::core
