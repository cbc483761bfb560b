/*
 * Exercises the write operations on ideas: creating, updating, changing status singly and in bulk,
 * reordering, and logging an export. Each test builds its own vault, calls an operation through
 * the vault's app, then compares the returned value or error with what the database holds. The
 * operation_logs rows are checked as closely as the idea itself, often as exact text, because
 * payload, order and linked ids are part of the expected behaviour. Raw SQL through the vault both
 * reads those rows and bends the workflow tables into shapes a test needs. Within a test the steps
 * share one vault, so sort positions, log rows and backup counts build up from step to step.
 */
#include "core/idea_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/decision.h"
#include "core/folder.h"
#include "core/idea_queries.h"
#include "core/text.h"
#include "support/core_fixtures.h"
#include "support/repeat.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_validation;
using testing::fetch_idea;
using testing::repeat;
using testing::TestVault;

// An idea from the desktop, with a body of its own.
IdeaId new_desktop_idea(App& app, const std::string& title, const std::optional<std::string>& state = std::nullopt) {
  auto id = create_idea(app, title, "body of " + title, std::string(kDesktopSource), std::nullopt, state);
  // ASSERT_ macros return without a value and so cannot be used in a function that returns an
  // IdeaId. A failed creation is therefore recorded with EXPECT_ and the caller goes on with an
  // empty id.
  EXPECT_TRUE(id.ok()) << id.error().text();
  return IdeaId{id.ok() ? *id : ""};
}

TEST(CreateIdea, StoresTheIdeaInTheEntryStateAndLogsIt) {
  TestVault vault;
  auto& app = vault.app();
  auto id = create_idea(app, "  First  ", "some body", std::string("desktop"), std::nullopt, std::nullopt);
  ASSERT_TRUE(id.ok()) << id.error().text();
  EXPECT_TRUE(id->starts_with("idea_")) << *id;
  // Five characters for the "idea_" prefix and 32 for the part after it.
  EXPECT_EQ(id->size(), 5u + 32u);

  Idea idea = fetch_idea(app, IdeaId{*id});
  // The title is stored with its surrounding spaces; nothing on the way to the row trims it.
  EXPECT_EQ(idea.title, "  First  ");
  EXPECT_EQ(idea.body, "some body");
  // No state was passed, so the idea lands in the workflow's entry state, which is the inbox in a
  // fresh vault.
  EXPECT_EQ(idea.workflow_state_id, "wfstate_inbox");
  EXPECT_EQ(idea.source, "desktop");
  EXPECT_EQ(idea.priority, 0);
  EXPECT_EQ(idea.sort_order, 0);
  EXPECT_EQ(idea.created_at, idea.updated_at);
  EXPECT_FALSE(idea.folder_id || idea.archived_at || idea.deleted_at);

  // In SQLite, joining NULL with || makes the whole result NULL, so the two state columns go
  // through quote(), which turns NULL into the text "NULL". A creation leaves both columns empty
  // and names its state only in the payload.
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || payload_json || '|' || "
                         "quote(old_workflow_state_id) || '|' || quote(new_workflow_state_id) FROM operation_logs "
                         "WHERE operation_type = 'idea.create'"),
            std::vector<std::string>{"idea|" + *id +
                                     "|{\"body\":\"some body\",\"folder_id\":null,\"source\":\"desktop\","
                                     "\"title\":\"  First  \",\"workflow_state_id\":\"wfstate_inbox\"}|NULL|NULL"});
  EXPECT_EQ(vault.journal_line_count(), 1);
}

// The creation's payload is written as text: the row and the journal line must hold exactly
// what the payload object gives, whatever the texts hold.
TEST(CreateIdea, PayloadTextIsThePayloadObjectsText) {
  TestVault vault;
  auto& app = vault.app();
  auto folder = create_folder(app, "Shelf", std::nullopt);
  ASSERT_TRUE(folder.ok()) << folder.error().text();
  struct Case {
    const char* label;
    std::string title;
    std::string body;
    std::optional<std::string> source;
    std::optional<IdeaFolderId> folder;
  };
  // The second row mixes what JSON has to escape (quotes, a backslash, newline, tab, the control
  // character 0x01) with what may stay as it is (0x7f and UTF-8 sequences of three and four
  // bytes). The third covers an empty body and a null source.
  const std::vector<Case> cases = {
      {"plain, no folder", "Plain", "body", std::string("desktop"), std::nullopt},
      {"escapes and non-ASCII", "say \"hi\" \\ \xe4\xb8\xad\xe6\x96\x87", "line\nbreak\ttab\x01\x7f \xf0\x9f\x98\x80",
       std::string("agent \"x\""), IdeaFolderId{*folder}},
      {"no source", "Quiet", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto id = create_idea(app, c.title, c.body, c.source, c.folder, std::nullopt);
    ASSERT_TRUE(id.ok()) << id.error().text();
    // The expected payload is built as an object, so its key order is the one Json gives when
    // writing, not the order listed here. That is why the exact text seen in the log starts with
    // "body" although "title" is listed first.
    Json payload = {
        {"title", c.title},
        {"body", c.body},
        {"source", c.source ? Json(*c.source) : Json(nullptr)},
        {"folder_id", c.folder ? Json(c.folder->str()) : Json(nullptr)},
        {"workflow_state_id", "wfstate_inbox"},
    };
    // The row is compared as text, byte for byte, while the journal line below is parsed first and
    // compared as a value.
    EXPECT_EQ(vault.column("SELECT payload_json FROM operation_logs WHERE entity_id = '" + *id + "'"),
              std::vector<std::string>{compact_json(payload)});
    std::string journal = vault.journal();
    // Finds the start of the last journal line. The search begins at size - 2 to step over the
    // newline that ends the file: for "a\nbc\n" (5 characters) it starts at 3, finds the newline
    // at 1 and yields 2. If there is no earlier newline, rfind returns npos, and adding 1 wraps it
    // to 0, the start of the text.
    size_t line_start = journal.rfind('\n', journal.size() - 2) + 1;
    Json line = Json::parse(journal.substr(line_start));
    EXPECT_EQ(line["entity_id"], *id);
    EXPECT_EQ(line["payload"], payload);
  }
}

TEST(CreateIdea, SortsAfterEveryIdeaTheTrashIncluded) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId a = new_desktop_idea(app, "a");
  // States are accepted by short name, as "active" here, as well as by full id, as
  // "wfstate_review" further down.
  IdeaId b = new_desktop_idea(app, "b", "active");
  EXPECT_EQ(fetch_idea(app, a).sort_order, 0);
  EXPECT_EQ(fetch_idea(app, b).sort_order, 1);
  ASSERT_TRUE(set_idea_status(app, a, "deleted", "").ok());
  ASSERT_TRUE(set_idea_status(app, b, "deleted", "").ok());
  // Lifts the trashed idea far above the others. A new idea then gets 42 only if the highest
  // position is taken over all rows, trash included; counting rows would give 2, and leaving out
  // the trash would give 0.
  vault.column("UPDATE ideas SET sort_order = 41 WHERE id = '" + b.str() + "'");

  IdeaId c = new_desktop_idea(app, "c", "wfstate_review");
  EXPECT_EQ(fetch_idea(app, c).sort_order, 42);
  EXPECT_EQ(fetch_idea(app, c).workflow_state_id, "wfstate_review");

  auto no_source = create_idea(app, "d", "", std::nullopt, std::nullopt, "voted");
  ASSERT_TRUE(no_source.ok()) << no_source.error().text();
  EXPECT_EQ(fetch_idea(app, IdeaId{*no_source}).source, std::nullopt);
  // json_extract turns a JSON null into SQL NULL, so the test yields 1. A missing key would give
  // the same result; that the key is present with null is pinned by the exact payload comparison
  // in the test above.
  EXPECT_EQ(vault.column("SELECT json_extract(payload_json, '$.source') IS NULL FROM operation_logs WHERE entity_id "
                         "= '" + *no_source + "'"),
            std::vector<std::string>{"1"});
}

TEST(CreateIdea, RefusesInTheOrderOfItsChecks) {
  TestVault vault;
  auto& app = vault.app();
  // 205 characters in all, but 190 once the trailing spaces are gone. The refusal shows that the
  // limit of 200 applies to the title as given.
  std::string long_title = repeat("x", 190) + repeat(" ", 15);
  // Each of these characters takes three bytes in UTF-8, so the title is 600 bytes but exactly 200
  // characters. It passes only because the limit counts characters.
  std::string cjk_title = repeat("灵", 200);
  struct Case {
    const char* label;
    std::string title;
    std::string body;
    std::optional<std::string> source;
    std::optional<IdeaFolderId> folder;
    std::optional<std::string> state;
    std::string field;
    std::string message;
  };
  // Several rows break two rules at once, so the error tells which check runs first. Together they
  // pin the order folder, title, body, source, state: the "body" row, for instance, also has a
  // source of 501 characters, and the "source" row also names an unknown state. The blank title
  // includes U+3000, the ideographic space, which counts as white space too.
  const std::vector<Case> cases = {
      {"unknown folder before the title", "", "", std::nullopt, IdeaFolderId{"idea_folder_missing"}, std::nullopt,
       "", "idea_folder not found: idea_folder_missing"},
      {"blank title", " \t\u3000", "", std::nullopt, std::nullopt, std::nullopt, "title", "title cannot be empty"},
      {"title counted untrimmed", long_title, "", std::nullopt, std::nullopt, std::nullopt, "title",
       "title exceeds 200 characters"},
      {"title before body", "", repeat("b", 10001), std::nullopt, std::nullopt, std::nullopt, "title",
       "title cannot be empty"},
      {"body", cjk_title, repeat("é", 10001), repeat("s", 501), std::nullopt, std::nullopt, "body",
       "body exceeds 10000 characters"},
      {"source", cjk_title, repeat("é", 10000), repeat("s", 501), std::nullopt, "nowhere", "source",
       "source exceeds 500 characters"},
      {"unknown state", cjk_title, "", repeat("s", 500), std::nullopt, "nowhere", "workflow_state_id",
       "unknown state: nowhere"},
      {"trash is not map-visible", "t", "", std::nullopt, std::nullopt, "deleted", "workflow_state_id",
       "initial state must be map-visible"},
      {"archive is not map-visible", "t", "", std::nullopt, std::nullopt, "wfstate_archived", "workflow_state_id",
       "initial state must be map-visible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto made = create_idea(app, c.title, c.body, c.source, c.folder, c.state);
    ASSERT_FALSE(made.ok());
    // An empty field marks the row that expects a NotFound core error; the others expect a
    // validation error tied to a field.
    if (c.field.empty()) {
      ASSERT_TRUE(made.error().is_core());
      EXPECT_EQ(made.error().core()->kind(), CoreError::Kind::NotFound);
      EXPECT_EQ(made.error().text(), c.message);
    } else {
      expect_validation(made.error(), c.field, c.message);
    }
  }
  // A refused creation leaves neither an idea nor a log row behind, whichever check stopped it.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);

  // The limits themselves pass.
  auto at_limits = create_idea(app, cjk_title, repeat("é", 10000), repeat("s", 500), std::nullopt, std::nullopt);
  EXPECT_TRUE(at_limits.ok()) << at_limits.error().text();
}

TEST(CreateIdea, FilesIntoAnExistingFolderAndNeedsAnEntryStateWithoutOne) {
  TestVault vault;
  auto& app = vault.app();
  // The folder is inserted directly so that its id is fixed and known to the test.
  vault.column("INSERT INTO idea_folders(id, name, parent_id, sort_order, created_at, updated_at) "
               "VALUES('idea_folder_f', 'F', NULL, 0, 1, 1)");
  auto filed = create_idea(app, "t", "", std::nullopt, IdeaFolderId{"idea_folder_f"}, std::nullopt);
  ASSERT_TRUE(filed.ok()) << filed.error().text();
  EXPECT_EQ(fetch_idea(app, IdeaId{*filed}).folder_id, IdeaFolderId{"idea_folder_f"});

  // Leaves the inbox map-visible but without any other role, so no state is left to serve as the
  // default. The same call without a state that worked above must now fail.
  vault.column("UPDATE idea_workflow_states SET role_flags = '[\"map_visible\"]' WHERE id = 'wfstate_inbox'");
  auto made = create_idea(app, "t", "", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(made.ok());
  expect_validation(made.error(), "workflow", "no entry state configured");
}

TEST(UpdateIdea, ChecksComeBeforeTheLookup) {
  TestVault vault;
  auto& app = vault.app();
  // No idea has this id, so a validation error in the cases below proves that the arguments were
  // judged before the idea was looked up.
  IdeaId missing{"idea_missing"};
  struct Case {
    const char* label;
    std::optional<std::string> title, body, source;
    std::optional<int64_t> priority;
    std::string field, message;
  };
  const std::vector<Case> cases = {
      {"nothing given", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "edit",
       "requires at least one field: --title, --body, --source, or --priority"},
      {"blank title", "  ", std::nullopt, std::nullopt, std::nullopt, "title", "title cannot be empty"},
      {"long body", std::nullopt, repeat("b", 10001), std::nullopt, std::nullopt, "body",
       "body exceeds 10000 characters"},
      {"long source", std::nullopt, std::nullopt, repeat("s", 501), std::nullopt, "source",
       "source exceeds 500 characters"},
      {"negative priority", std::nullopt, std::nullopt, std::nullopt, -1, "priority",
       "priority must be between 0 and 10"},
      {"priority 11", "ok", "ok", std::nullopt, 11, "priority", "priority must be between 0 and 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto updated = update_idea(app, missing, c.title, c.body, c.source, c.priority);
    ASSERT_FALSE(updated.ok());
    expect_validation(updated.error(), c.field, c.message);
  }
  // Priority 10 is the upper end of the range and passes, so the call gets as far as the lookup
  // and fails there instead.
  auto updated = update_idea(app, missing, std::nullopt, std::nullopt, std::nullopt, 10);
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error().text(), "idea not found: idea_missing");
}

TEST(UpdateIdea, MergesGivenFieldsAndLogsOldAndNew) {
  TestVault vault;
  auto& app = vault.app();
  auto id = create_idea(app, "Title", "Body", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(id.ok());
  IdeaId idea_id{*id};
  Idea before = fetch_idea(app, idea_id);

  // Priority 0 equals the stored value, yet it counts as a given field. The title and body are
  // left out and must come back as stored.
  auto first = update_idea(app, idea_id, std::nullopt, std::nullopt, std::string("web"), 0);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first->title, "Title");
  EXPECT_EQ(first->source, "web");

  // An empty string is a value and clears the body, whereas nullopt means that the field is left
  // alone.
  auto second = update_idea(app, idea_id, std::string("New"), std::string(""), std::nullopt, 10);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(second->title, "New");
  EXPECT_EQ(second->body, "");
  EXPECT_EQ(second->source, "web");  // an absent source keeps the stored one
  EXPECT_EQ(second->priority, 10);
  EXPECT_EQ(second->workflow_state_id, before.workflow_state_id);
  EXPECT_EQ(second->sort_order, before.sort_order);
  EXPECT_EQ(second->created_at, before.created_at);
  // Not a strict comparison, because the creation and the updates may carry the same timestamp.
  EXPECT_GE(second->updated_at, before.updated_at);

  // Both sides of the payload hold all four editable fields, including those the caller left out.
  // The "old" side of the second row equals the "new" side of the first, since each update starts
  // from the stored idea.
  EXPECT_EQ(vault.column("SELECT payload_json FROM operation_logs WHERE operation_type = 'idea.update' ORDER BY rowid"),
            (std::vector<std::string>{
                "{\"new\":{\"body\":\"Body\",\"priority\":0,\"source\":\"web\",\"title\":\"Title\"},"
                "\"old\":{\"body\":\"Body\",\"priority\":0,\"source\":null,\"title\":\"Title\"}}",
                "{\"new\":{\"body\":\"\",\"priority\":10,\"source\":\"web\",\"title\":\"New\"},"
                "\"old\":{\"body\":\"Body\",\"priority\":0,\"source\":\"web\",\"title\":\"Title\"}}",
            }));

  // The full-text index follows the edit.
  auto found = search_ideas(app, "New", std::nullopt, 10);
  ASSERT_TRUE(found.ok()) << found.error().text();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().id, idea_id);
}

TEST(SetIdeaStatus, MovesAlongTheWorkflowWithDecisionRecordsWhereTheTransitionHasAType) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_desktop_idea(app, "moving");

  ASSERT_TRUE(set_idea_status(app, id, "active", "").ok());
  EXPECT_EQ(fetch_idea(app, id).workflow_state_id, "wfstate_active");
  // The transition from inbox to active has no decision type, so the move is logged without a
  // decision record.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM decision_records"), 0);

  // The reason keeps its spaces in the log payload and also becomes the summary of the decision
  // record, as checked below.
  ASSERT_TRUE(set_idea_status(app, id, "wfstate_paused", "  waiting  ").ok());
  EXPECT_EQ(vault.column("SELECT payload_json || '|' || old_workflow_state_id || '|' || new_workflow_state_id FROM "
                         "operation_logs WHERE operation_type = 'idea.status' ORDER BY rowid"),
            (std::vector<std::string>{
                "{\"from\":\"wfstate_inbox\",\"reason\":\"\",\"to\":\"wfstate_active\"}|wfstate_inbox|wfstate_active",
                "{\"from\":\"wfstate_active\",\"reason\":\"  waiting  \",\"to\":\"wfstate_paused\"}|wfstate_active|"
                "wfstate_paused",
            }));

  auto records = list_decision_records(app, "idea", id.str());
  ASSERT_TRUE(records.ok()) << records.error().text();
  ASSERT_EQ(records->size(), 1u);
  const DecisionRecord& record = records->front();
  EXPECT_EQ(record.decision_type, "pause");
  EXPECT_EQ(record.summary, "  waiting  ");
  EXPECT_EQ(record.rationale, "");
  EXPECT_EQ(record.actor_type, "user");
  // The record and the idea's update carry the same time.
  EXPECT_EQ(record.created_at, fetch_idea(app, id).updated_at);
  // Linked to the status row, which precedes the record's own log row.
  EXPECT_EQ(vault.column("SELECT operation_type FROM operation_logs ORDER BY rowid"),
            (std::vector<std::string>{"idea.create", "idea.status", "idea.status", "decision.create"}));
  // The record must point to the newest status row, the one for the pause, and not to the earlier
  // move to active. With value_or, a missing link shows up as a plain mismatch instead of a read
  // from an empty optional.
  EXPECT_EQ(vault.column("SELECT id FROM operation_logs WHERE operation_type = 'idea.status' ORDER BY rowid DESC "
                         "LIMIT 1"),
            std::vector<std::string>{record.operation_log_id.value_or("")});
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || payload_json FROM operation_logs WHERE "
                         "operation_type = 'decision.create'"),
            std::vector<std::string>{"decision_record|" + record.id + "|{\"idea_id\":\"" + id.str() +
                                     "\",\"kind\":\"pause\",\"rationale\":\"\",\"summary\":\"  waiting  \"}"});
  // One journal line for each log row: the creation, two status changes and the decision.
  EXPECT_EQ(vault.journal_line_count(), 4);
}

TEST(SetIdeaStatus, RefusesMovesTheWorkflowDoesNotAllow) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_desktop_idea(app, "stuck", "review");

  Status refused = set_idea_status(app, id, "inbox", "why");
  ASSERT_FALSE(refused.ok());
  ASSERT_TRUE(refused.error().is_core());
  EXPECT_EQ(refused.error().core()->kind(), CoreError::Kind::StateTransition);
  EXPECT_EQ(refused.error().text(), "invalid status transition: wfstate_review -> wfstate_inbox");

  // The next three calls peel off one problem at a time. This one has an overlong reason, an
  // unknown state and an unknown idea; the second shortens the reason to exactly 1000 characters;
  // the third also names a real state. The errors thus pin the order reason length, state, idea.
  Status too_long = set_idea_status(app, IdeaId{"idea_missing"}, "nowhere", repeat("r", 1001));
  ASSERT_FALSE(too_long.ok());
  expect_validation(too_long.error(), "reason", "reason exceeds 1000 characters");
  Status unknown_state = set_idea_status(app, IdeaId{"idea_missing"}, "nowhere", repeat("r", 1000));
  ASSERT_FALSE(unknown_state.ok());
  expect_validation(unknown_state.error(), "workflow_state_id", "unknown state: nowhere");
  Status unknown_idea = set_idea_status(app, IdeaId{"idea_missing"}, "active", "");
  ASSERT_FALSE(unknown_idea.ok());
  EXPECT_EQ(unknown_idea.error().text(), "idea not found: idea_missing");

  EXPECT_EQ(fetch_idea(app, id).workflow_state_id, "wfstate_review");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.status'"), 0);
}

TEST(SetIdeaStatus, DemandsAReasonWhereTheTransitionRequiresOne) {
  TestVault vault;
  auto& app = vault.app();
  // Two settings make a reason compulsory, and each transition gets one of them: active to review
  // through the requires_reason flag, review to voted through the tier "decision".
  vault.column("UPDATE idea_workflow_transitions SET requires_reason = 1 WHERE from_state_id = 'wfstate_active' AND "
               "to_state_id = 'wfstate_review'");
  vault.column("UPDATE idea_workflow_transitions SET tier = 'decision' WHERE from_state_id = 'wfstate_review' AND "
               "to_state_id = 'wfstate_voted'");
  IdeaId id = new_desktop_idea(app, "r", "active");
  struct Case {
    const char* to;
    const char* reason;
    bool moves;
  };
  // The rows run in order on a single idea and depend on each other: it has to reach review in the
  // third row before the two voted rows can test the second transition. A reason made only of
  // spaces, U+3000 included, counts as none.
  const std::vector<Case> cases = {
      {"review", "", false},     {"review", " \u3000 ", false}, {"review", "checked", true},
      {"voted", "", false},      {"voted", "yes", true},        {"voted", "", true},  // same state needs none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to) + " / '" + c.reason + "'");
    Status moved = set_idea_status(app, id, c.to, c.reason);
    EXPECT_EQ(moved.ok(), c.moves);
    if (!moved.ok()) expect_validation(moved.error(), "reason", "reason is required for this transition");
  }
  EXPECT_EQ(fetch_idea(app, id).workflow_state_id, "wfstate_voted");
}

TEST(SetIdeaStatus, StampsSinkAndSystemStatesAndClearsThemOnTheWayOut) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_desktop_idea(app, "stamps", "voted");

  ASSERT_TRUE(set_idea_status(app, id, "archived", "done").ok());
  Idea archived = fetch_idea(app, id);
  ASSERT_TRUE(archived.archived_at.has_value());
  // The archive stamp is the time of the move itself, so it equals updated_at.
  EXPECT_EQ(*archived.archived_at, archived.updated_at);
  EXPECT_FALSE(archived.deleted_at.has_value());
  // Archiving takes no backup; the count starts to rise with the first move to the trash.
  EXPECT_EQ(backups_taken(vault), 0u);

  // Into the trash from the archive: allowed without a transition row, so no decision record.
  ASSERT_TRUE(set_idea_status(app, id, "deleted", "").ok());
  Idea trashed = fetch_idea(app, id);
  // Leaving the archive clears its stamp even though the idea goes to the trash and not back into
  // use.
  EXPECT_FALSE(trashed.archived_at.has_value());
  ASSERT_TRUE(trashed.deleted_at.has_value());
  EXPECT_EQ(*trashed.deleted_at, trashed.updated_at);
  EXPECT_EQ(backups_taken(vault), 1u);

  // Same state: carried out, stamp renewed, no decision record.
  ASSERT_TRUE(set_idea_status(app, id, "deleted", "again").ok());
  EXPECT_EQ(backups_taken(vault), 2u);
  EXPECT_TRUE(fetch_idea(app, id).deleted_at.has_value());

  ASSERT_TRUE(set_idea_status(app, id, "active", "").ok());
  Idea restored = fetch_idea(app, id);
  EXPECT_FALSE(restored.archived_at || restored.deleted_at);

  // Four status changes but only two records: voted to archived and deleted to active have a
  // decision type, while the move from the archive to the trash and the repeated delete add none.
  auto kinds = vault.column("SELECT decision_type FROM decision_records ORDER BY rowid");
  EXPECT_EQ(kinds, (std::vector<std::string>{"archive", "restore"}));
  EXPECT_EQ(vault.column("SELECT old_workflow_state_id || '>' || new_workflow_state_id FROM operation_logs WHERE "
                         "operation_type = 'idea.status' ORDER BY rowid"),
            (std::vector<std::string>{"wfstate_voted>wfstate_archived", "wfstate_archived>wfstate_deleted",
                                      "wfstate_deleted>wfstate_deleted", "wfstate_deleted>wfstate_active"}));
}

TEST(SetIdeaStatus, IntoTheTrashRecordsTheTransitionsDeleteDecision) {
  TestVault vault;
  auto& app = vault.app();
  // Unlike the archive in the test above, paused has a transition of its own into the trash, with
  // the type "delete", so this move does leave a record.
  IdeaId id = new_desktop_idea(app, "bye", "paused");
  ASSERT_TRUE(set_idea_status(app, id, "wfstate_deleted", "no longer").ok());
  EXPECT_EQ(backups_taken(vault), 1u);
  EXPECT_EQ(vault.column("SELECT decision_type || '|' || summary FROM decision_records"),
            std::vector<std::string>{"delete|no longer"});
}

TEST(SetIdeaStatus, BackupComesBeforeTheMoveIsJudgedAndItsFailureStopsTheMove) {
  TestVault vault;
  auto& app = vault.app();
  // A second system state: a move between two system states is refused.
  vault.column("INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, x, y, width, height, role_flags, "
               "sort_order, created_at, updated_at) VALUES('wfstate_bin', 'default', 'bin', 'Bin', '#000000', 0, 0, 0, "
               "0, '[\"system\"]', 9, 1, 1)");
  IdeaId id = new_desktop_idea(app, "x", "active");
  ASSERT_TRUE(set_idea_status(app, id, "deleted", "").ok());
  Status refused = set_idea_status(app, id, "bin", "");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "invalid status transition: wfstate_deleted -> wfstate_bin");
  // One backup from the delete and one from the refused move, which shows that the backup is taken
  // before the transition is checked.
  EXPECT_EQ(backups_taken(vault), 2u);  // the refused move keeps its backup

  IdeaId other = new_desktop_idea(app, "y", "active");
  // Puts a plain file where the backup directory was, so the directory cannot be created and the
  // backup fails. The inner block closes the stream before the next call.
  std::filesystem::remove_all(vault.root() / "backups");
  { std::ofstream blocker(vault.root() / "backups"); }
  Status no_backup = set_idea_status(app, other, "deleted", "");
  ASSERT_FALSE(no_backup.ok());
  // The failed backup is reported as something other than a core error, unlike the refused
  // transition above.
  EXPECT_FALSE(no_backup.error().is_core());
  EXPECT_EQ(fetch_idea(app, other).workflow_state_id, "wfstate_active");
  // Other moves need no backup.
  EXPECT_TRUE(set_idea_status(app, other, "paused", "").ok());
}

TEST(BulkSetIdeaStatus, CountsTheIdeasMovedAndSkipsFailures) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId a = new_desktop_idea(app, "a", "active");
  IdeaId b = new_desktop_idea(app, "b", "review");
  IdeaId c = new_desktop_idea(app, "c", "active");

  // The unknown id in the middle is passed over and the idea after it still moves, so the count is
  // 2 out of 3.
  auto moved = bulk_set_idea_status(app, {a, IdeaId{"idea_missing"}, c}, "paused", "batch");
  ASSERT_TRUE(moved.ok()) << moved.error().text();
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(fetch_idea(app, a).workflow_state_id, "wfstate_paused");
  EXPECT_EQ(fetch_idea(app, c).workflow_state_id, "wfstate_paused");

  // review -> paused is refused; a same-state request counts.
  moved = bulk_set_idea_status(app, {b, a}, "wfstate_paused", "");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(*moved, 1u);
  EXPECT_EQ(fetch_idea(app, b).workflow_state_id, "wfstate_review");

  // Into the trash: one backup per idea, the unknown one included.
  moved = bulk_set_idea_status(app, {a, IdeaId{"idea_missing"}, b}, "deleted", "");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(*moved, 2u);
  EXPECT_EQ(backups_taken(vault), 3u);

  // An unknown state or an overlong reason does not depend on any single idea, so it fails the
  // whole call instead of being skipped and counted as zero.
  auto refused = bulk_set_idea_status(app, {c}, "nowhere", "");
  ASSERT_FALSE(refused.ok());
  expect_validation(refused.error(), "workflow_state_id", "unknown state: nowhere");
  refused = bulk_set_idea_status(app, {c}, "active", repeat("r", 1001));
  ASSERT_FALSE(refused.ok());
  expect_validation(refused.error(), "reason", "reason exceeds 1000 characters");
  EXPECT_EQ(fetch_idea(app, c).workflow_state_id, "wfstate_paused");
}

TEST(ReorderIdeas, GivesListPositionsWithTheLastDuplicateWinning) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId a = new_desktop_idea(app, "a");
  IdeaId b = new_desktop_idea(app, "b");
  IdeaId c = new_desktop_idea(app, "c");

  // The positions are 0, 1 and 2, so b first gets 0 and then 2, while a gets 1. Since c keeps its
  // 2, two ideas now share a position: a partial list does not keep positions unique.
  ASSERT_TRUE(reorder_ideas(app, {b, a, b}).ok());
  EXPECT_EQ(fetch_idea(app, a).sort_order, 1);
  EXPECT_EQ(fetch_idea(app, b).sort_order, 2);
  EXPECT_EQ(fetch_idea(app, c).sort_order, 2);  // unlisted ideas keep theirs
  // A single log row covers the whole call. It is filed under the first id in the list, and its
  // payload keeps the list as given, duplicate included.
  EXPECT_EQ(vault.column("SELECT entity_id || '|' || payload_json FROM operation_logs WHERE operation_type = "
                         "'idea.reorder'"),
            std::vector<std::string>{b.str() + "|{\"ids\":[\"" + b.str() + "\",\"" + a.str() + "\",\"" + b.str() +
                                     "\"]}"});

  Status unknown = reorder_ideas(app, {c, IdeaId{"idea_missing"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().text(), "idea not found: idea_missing");
  // As first in the list, c would have moved to 0. It is still at 2, so an unknown id anywhere in
  // the list undoes or prevents the whole reorder.
  EXPECT_EQ(fetch_idea(app, c).sort_order, 2);

  Status empty = reorder_ideas(app, {});
  ASSERT_FALSE(empty.ok());
  expect_validation(empty.error(), "ids", "requires at least one idea id");
  // Only the first call succeeded, so the two refused ones added no log row.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.reorder'"), 1);
}

TEST(LogObsidianExport, WritesThePathInsideTheCallersTransaction) {
  TestVault vault;
  auto& app = vault.app();
  // The byte 0xff never occurs in valid UTF-8, which makes this a file name that cannot go into
  // JSON text unchanged.
  std::filesystem::path note = vault.root() / "exports" / "obsidian" / std::string("bad\xff" "name.md");
  // The function expects an open transaction, so the test supplies one and leaves the commit to
  // run_in_transaction. No idea called idea_x was created; the log row is written without one.
  auto ran = run_in_transaction(*app.db, [&]() { return log_obsidian_export_tx(app, IdeaId{"idea_x"}, note); });
  ASSERT_TRUE(ran.ok()) << ran.error().text();
  // The invalid byte is expected as U+FFFD, the replacement character, with the rest of the path
  // unchanged.
  Json expected = {{"path", (vault.root() / "exports" / "obsidian").string() + "/bad\uFFFDname.md"}};
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || payload_json FROM operation_logs WHERE "
                         "operation_type = 'export.obsidian'"),
            std::vector<std::string>{"idea|idea_x|" + compact_json(expected)});
}

}  // namespace
}  // namespace lumeno::core
