/*
 * Checks the commands that move ideas along the workflow, into the trash, out of it again and out
 * of the database for good. Each test creates ideas in a chosen state through add_idea_in, runs a
 * command by name and then reads the result back with state_of, idea_get, trash_list or a row
 * count. Deletions must be preceded by a database backup, so several tests also compare the number
 * of before-delete copies around a call. Refusals are listed as tables handed to expect_refusals,
 * some with a check that the idea has not moved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/backup.h"
#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::expect_refusals;
using testing::Refusal;
using testing::CommandHarness;
using testing::kInternalError;
using testing::payload;

// An idea in `state`, with the body "b" that an exported record below shows.
std::string add_idea_in(CommandHarness& h, const std::string& title, const std::string& state = "inbox") {
  return testing::add_idea(h, title, {.body = "b", .state = state});
}

// Answers the full id, such as "wfstate_active", even where the test passed the short form
// "active" to a command.
std::string state_of(CommandHarness& h, const std::string& idea) {
  return h.value("idea_get", {{"id", idea}})["workflow_state_id"].get<std::string>();
}

// Database copies among the before-delete backup sets.
size_t before_delete_backups(CommandHarness& h) {
  std::filesystem::path folder = h.vault() / "backups" / std::string(core::backup_kind_name(core::BackupKind::BeforeDelete));
  size_t n = 0;
  std::error_code ec;
  // The error_code overload makes a folder that cannot be opened an empty range, so a vault that
  // has had no such backup yet counts as 0 instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // Only the .sqlite files count, so anything else kept in the folder does not inflate the
    // number.
    if (entry.path().extension() == ".sqlite") ++n;
  }
  return n;
}

// Saves a primary transition between two states of the default workflow with requires_reason set.
// The states are passed as full ids. The transition id is fixed, and a test calls this once per
// vault.
void require_reason(CommandHarness& h, const std::string& from, const std::string& to) {
  h.value("workflow_transition_save",
          {{"transition",
            {{"id", "wftrans_aaaaaaaaaaaa"}, {"workflow_id", "default"}, {"from_state_id", from},
             {"to_state_id", to}, {"tier", "primary"}, {"decision_type", nullptr}, {"requires_reason", true},
             {"requires_review", false}, {"draggable", true}}}});
}

TEST(StatusCommands, status_moves_along_the_workflow) {
  CommandHarness h;
  std::string idea = add_idea_in(h, "plan");
  require_reason(h, "wfstate_active", "wfstate_review");

  // The short name "active" is accepted for wfstate_active. The empty reason passes because only
  // the step from active to review was set to require one.
  EXPECT_TRUE(h.value("idea_status", {{"id", idea}, {"workflowStateId", "active"}, {"reason", ""}}).is_null());
  EXPECT_EQ(state_of(h, idea), "wfstate_active");

  const std::string reason = "invalid args `reason` for command `idea_status`: ";
  // The idea now stands in active. The first four cases separate the ways a reason can be lacking:
  // null and a missing key fail while the arguments are decoded, whereas "" and a text of blanks
  // decode well and are refused by the transition that requires a reason. Both "review" and
  // "wfstate_review" name the same state.
  const std::vector<Refusal> refusals = {
      {"null reason", {{"id", idea}, {"workflowStateId", "review"}, {"reason", nullptr}},
       reason + "invalid type: null, expected a string"},
      {"no reason", {{"id", idea}, {"workflowStateId", "review"}},
       reason + "command idea_status missing required key reason"},
      {"empty reason where one is required", {{"id", idea}, {"workflowStateId", "review"}, {"reason", ""}},
       payload("reason is required for this transition", "validation_error")},
      {"blank reason where one is required", {{"id", idea}, {"workflowStateId", "wfstate_review"}, {"reason", " \n "}},
       payload("reason is required for this transition", "validation_error")},
      {"move not allowed", {{"id", idea}, {"workflowStateId", "voted"}, {"reason", "x"}},
       payload("invalid status transition: wfstate_active -> wfstate_voted", "invalid_state_transition")},
      {"unknown state", {{"id", idea}, {"workflowStateId", "nope"}, {"reason", "x"}},
       payload("unknown state: nope", "validation_error")},
      {"long reason", {{"id", idea}, {"workflowStateId", "review"}, {"reason", std::string(1001, 'r')}},
       payload("reason exceeds 1000 characters", "validation_error")},
      {"unknown idea", {{"id", "idea_nope"}, {"workflowStateId", "review"}, {"reason", "x"}},
       payload("idea not found: idea_nope", "not_found")},
      {"malformed idea", {{"id", "todo_1"}, {"workflowStateId", "review"}, {"reason", "x"}}, kInternalError},
  };
  // The check holds the idea to active, so a refused call must not have moved it.
  expect_refusals(h, "idea_status", refusals, [&] {
      EXPECT_EQ(state_of(h, idea), "wfstate_active");
  });
  // The same move that was refused above now passes with a reason, which shows that the reason
  // alone stood in its way.
  EXPECT_TRUE(h.value("idea_status", {{"id", idea}, {"workflowStateId", "review"}, {"reason", "ready"}}).is_null());
  EXPECT_EQ(state_of(h, idea), "wfstate_review");
}

TEST(StatusCommands, status_into_the_trash_takes_a_backup_first) {
  CommandHarness h;
  std::string idea = add_idea_in(h, "plan", "active");
  // Creating an idea takes no before-delete backup, so the count of 1 below comes from the move
  // alone.
  EXPECT_EQ(before_delete_backups(h), 0u);
  EXPECT_TRUE(h.value("idea_status", {{"id", idea}, {"workflowStateId", "deleted"}, {"reason", "no longer"}}).is_null());
  EXPECT_EQ(before_delete_backups(h), 1u);
  Json moved = h.value("idea_get", {{"id", idea}});
  EXPECT_EQ(moved["workflow_state_id"], "wfstate_deleted");
  // Reaching the deleted state through idea_status also stamps deleted_at, just as idea_delete
  // does.
  EXPECT_TRUE(moved["deleted_at"].is_number());
}

TEST(StatusCommands, bulk_status_counts_the_moves_it_made) {
  CommandHarness h;
  std::string a = add_idea_in(h, "a");
  std::string b = add_idea_in(h, "b");
  std::string c = add_idea_in(h, "c", "paused");  // paused -> review is no move of the workflow

  // An unknown but well-formed id is skipped, not reported: of three ids two move, and the answer
  // is 2.
  EXPECT_EQ(h.value("idea_bulk_status", {{"ids", {a, "idea_nope", b}}, {"workflowStateId", "active"}, {"reason", ""}}), 2);
  EXPECT_EQ(state_of(h, a), "wfstate_active");
  EXPECT_EQ(state_of(h, b), "wfstate_active");
  // Traces to 2 because a is counted for both of its places in the list, while c is skipped: it
  // stays paused, as the next check shows. The repeated id finds a already in review and still
  // counts.
  EXPECT_EQ(h.value("idea_bulk_status", {{"ids", {a, c, a}}, {"workflowStateId", "review"}, {"reason", ""}}), 2);
  EXPECT_EQ(state_of(h, c), "wfstate_paused");
  // An empty list is a valid call that moves nothing and answers 0.
  EXPECT_EQ(h.value("idea_bulk_status", {{"ids", Json::array()}, {"workflowStateId", "review"}, {"reason", ""}}), 0);

  const std::vector<Refusal> refusals = {
      {"malformed element", {{"ids", {b, "todo_1"}}, {"workflowStateId", "review"}, {"reason", ""}}, kInternalError},
      {"long reason on an empty list", {{"ids", Json::array()}, {"workflowStateId", "review"}, {"reason", std::string(1001, 'r')}},
       payload("reason exceeds 1000 characters", "validation_error")},
      {"unknown state", {{"ids", {b}}, {"workflowStateId", "nope"}, {"reason", ""}},
       payload("unknown state: nope", "validation_error")},
      {"ids not a list", {{"ids", b}, {"workflowStateId", "review"}, {"reason", ""}},
       "invalid args `ids` for command `idea_bulk_status`: invalid type: string \"" + b + "\", expected a sequence"},
  };
  expect_refusals(h, "idea_bulk_status", refusals, [&] {
      EXPECT_EQ(state_of(h, b), "wfstate_active");
  });
}

TEST(StatusCommands, delete_moves_into_the_trash_once) {
  CommandHarness h;
  std::string idea = add_idea_in(h, "plan");
  const std::vector<Refusal> before = {
      {"long reason", {{"id", idea}, {"reason", std::string(1001, 'r')}},
       payload("reason exceeds 1000 characters", "validation_error")},
      {"unknown idea", {{"id", "idea_nope"}, {"reason", "x"}}, payload("idea not found: idea_nope", "not_found")},
      {"malformed idea", {{"id", "idea"}, {"reason", "x"}}, kInternalError},
      {"null reason", {{"id", idea}, {"reason", nullptr}},
       "invalid args `reason` for command `idea_delete`: invalid type: null, expected a string"},
  };
  expect_refusals(h, "idea_delete", before);
  // None of the refused deletions above got as far as taking a backup.
  EXPECT_EQ(before_delete_backups(h), 0u);

  EXPECT_TRUE(h.value("idea_delete", {{"id", idea}, {"reason", "dropped"}}).is_null());
  EXPECT_EQ(before_delete_backups(h), 1u);
  Json trashed = h.value("idea_get", {{"id", idea}});
  EXPECT_EQ(trashed["workflow_state_id"], "wfstate_deleted");
  EXPECT_TRUE(trashed["deleted_at"].is_number());
  // The deletion also leaves one decision of type "delete" on the idea, without a call to
  // decision_add.
  ASSERT_EQ(trashed["decisions"].size(), 1u);
  EXPECT_EQ(trashed["decisions"][0]["decision_type"], "delete");

  // Deleting twice is an error and not a silent success. It is refused before a backup is taken,
  // so the count stays at 1.
  EXPECT_EQ(h.rejection("idea_delete", {{"id", idea}, {"reason", "again"}}),
            payload("idea is already deleted: " + idea, "validation_error"));
  EXPECT_EQ(before_delete_backups(h), 1u);
}

TEST(StatusCommands, hard_delete_and_empty_trash_remove_ideas_with_their_votes) {
  CommandHarness h;
  // Emptying a trash that holds nothing answers 0 but still takes a backup.
  EXPECT_EQ(h.value("idea_empty_trash"), 0);
  EXPECT_EQ(before_delete_backups(h), 1u);

  std::string perspective = h.value("perspective_list")[0]["id"];
  std::vector<std::string> trashed;
  // Three ideas go into the trash with one vote each. With the votes on kept and gone that makes
  // five votes in all.
  for (const char* title : {"a", "b", "c"}) {
    std::string idea = add_idea_in(h, title);
    h.value("vote_add", {{"idea", idea}, {"perspective", perspective}, {"score", 1}});
    h.value("idea_delete", {{"id", idea}, {"reason", "x"}});
    trashed.push_back(idea);
  }
  std::string kept = add_idea_in(h, "kept");
  h.value("vote_add", {{"idea", kept}, {"perspective", perspective}, {"score", 2}});
  std::string gone = add_idea_in(h, "gone");
  h.value("vote_add", {{"idea", gone}, {"perspective", perspective}, {"score", 2}});

  // A hard delete does not need the idea to be in the trash first: gone is still in its entry
  // state here.
  EXPECT_TRUE(h.value("idea_hard_delete", {{"id", gone}}).is_null());
  EXPECT_EQ(h.rejection("idea_get", {{"id", gone}}), payload("idea not found: " + gone, "not_found"));
  // An unknown but well-formed id succeeds quietly, unlike in idea_delete; only an id of the wrong
  // form is refused.
  EXPECT_TRUE(h.value("idea_hard_delete", {{"id", "idea_never_was"}}).is_null());
  EXPECT_EQ(h.rejection("idea_hard_delete", {{"id", "vote_1"}}), kInternalError);
  // Five votes less the one on gone leaves 4. Emptying the trash then removes three ideas and
  // their three votes, which leaves the one on kept.
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM votes"), 4);

  EXPECT_EQ(h.value("idea_empty_trash"), 3);
  EXPECT_EQ(h.value("trash_list"), Json::array());
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM votes"), 1);
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM ideas"), 1);
  EXPECT_EQ(state_of(h, kept), "wfstate_inbox");
}

TEST(StatusCommands, restore_picks_the_target) {
  CommandHarness h;
  // Creates an idea in the given state and deletes it, so that the state to return to is on
  // record.
  auto trashed_from = [&](const std::string& state) {
    std::string idea = add_idea_in(h, "from " + state, state);
    h.value("idea_delete", {{"id", idea}, {"reason", "x"}});
    return idea;
  };
  struct Case {
    const char* label;
    std::string from;
    Json target;
    std::string restored;
  };
  // A null target stands for leaving the key out, in which case the idea goes back to where it was
  // deleted from. An idea from inbox, an entry state, goes to active instead. A given target wins
  // over the previous state.
  const std::vector<Case> cases = {
      {"back to active", "active", nullptr, "wfstate_active"},
      {"entry state falls back to active", "inbox", nullptr, "wfstate_active"},
      {"back to paused", "paused", nullptr, "wfstate_paused"},
      {"given target", "paused", "review", "wfstate_review"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string idea = trashed_from(c.from);
    Json args = {{"id", idea}};
    // The key is added only for a real target, so the other cases exercise the missing key and not
    // an explicit null.
    if (!c.target.is_null()) args["workflowStateId"] = c.target;
    EXPECT_EQ(h.value("idea_restore", args), c.restored);
    Json idea_now = h.value("idea_get", {{"id", idea}});
    EXPECT_EQ(idea_now["workflow_state_id"], c.restored);
    EXPECT_TRUE(idea_now["deleted_at"].is_null());
  }

  std::string live = add_idea_in(h, "live");
  std::string trashed = trashed_from("active");
  // An empty target is not taken as "none given": it is looked up like a name, so the message ends
  // right after the colon. Inbox is refused when asked for outright, though an idea deleted from
  // there can be restored without a target.
  const std::vector<Refusal> refusals = {
      {"into the trash", {{"id", trashed}, {"workflowStateId", "deleted"}},
       payload("restore target must be a non-deleted state", "validation_error")},
      {"into the entry state", {{"id", trashed}, {"workflowStateId", "inbox"}},
       payload("restore target cannot be an entry state", "validation_error")},
      {"empty target is a reference", {{"id", trashed}, {"workflowStateId", ""}},
       payload("unknown state: ", "validation_error")},
      {"not in the trash", {{"id", live}}, payload("idea is not deleted: " + live, "validation_error")},
      {"unknown idea", {{"id", "idea_nope"}}, payload("idea not found: idea_nope", "not_found")},
      {"malformed idea", {{"id", "nope"}}, kInternalError},
  };
  expect_refusals(h, "idea_restore", refusals);
  EXPECT_EQ(state_of(h, trashed), "wfstate_deleted");
}

TEST(StatusCommands, trash_list_answers_entries_newest_first_with_their_previous_state) {
  CommandHarness h;
  EXPECT_EQ(h.value("trash_list"), Json::array());
  std::string first = add_idea_in(h, "first", "paused");
  std::string second = add_idea_in(h, "second");
  std::string unlogged = add_idea_in(h, "unlogged");
  h.value("idea_delete", {{"id", first}, {"reason", "x"}});
  h.value("idea_delete", {{"id", second}, {"reason", "x"}});
  {
    // Moved into the trash behind the log's back: no previous state is known.
    AppGuard guard = h.hold();
    // A deleted_at of 1 is far older than the stamps of the two real deletions, which places this
    // idea last in a list sorted newest first.
    std::string sql = "UPDATE ideas SET workflow_state_id = 'wfstate_deleted', deleted_at = 1 WHERE id = '" +
                      unlogged + "'";
    ASSERT_EQ(sqlite3_exec(guard.app().db->conn(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  Json trash = h.value("trash_list");
  ASSERT_EQ(trash.size(), 3u);
  EXPECT_EQ(trash[0]["id"], second);
  EXPECT_EQ(trash[0]["previous_workflow_state_id"], "wfstate_inbox");
  EXPECT_EQ(trash[1]["id"], first);
  EXPECT_EQ(trash[1]["previous_workflow_state_id"], "wfstate_paused");
  EXPECT_EQ(trash[2]["id"], unlogged);
  EXPECT_TRUE(trash[2]["previous_workflow_state_id"].is_null());
  std::string text = core::compact_json(trash[1]);
  // Matches the whole entry, so a key added, dropped or put in another place fails the test.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"body":"b","created_at":\d+,"deleted_at":\d+,"id":")" + first +
                                                R"(","previous_workflow_state_id":"wfstate_paused","title":"first",)"
                                                R"("updated_at":\d+\})")))
      << text;
}

TEST(StatusCommands, deleting_and_restoring_need_write_full) {
  CommandHarness h(core::Role::WriteSafe);
  std::string idea = add_idea_in(h, "plan");
  const std::vector<std::pair<const char*, Json>> full_only = {
      {"idea_delete", {{"id", idea}, {"reason", "x"}}},
      {"idea_hard_delete", {{"id", idea}}},
      {"idea_empty_trash", Json::object()},
      {"idea_restore", {{"id", idea}}},
  };
  // The idea is not in the trash, so idea_restore would otherwise answer "idea is not deleted";
  // the internal error shows that the role is checked first.
  for (const auto& [command, args] : full_only) {
    SCOPED_TRACE(command);
    EXPECT_EQ(h.rejection(command, args), kInternalError);
  }
  // The refusals come before the backup step too. Otherwise idea_empty_trash, which takes one even
  // for an empty trash, would have raised the count.
  EXPECT_EQ(before_delete_backups(h), 0u);
  // The role still allows ordinary moves, single and in bulk, and reading the trash.
  EXPECT_TRUE(h.value("idea_status", {{"id", idea}, {"workflowStateId", "active"}, {"reason", ""}}).is_null());
  EXPECT_EQ(h.value("idea_bulk_status", {{"ids", {idea}}, {"workflowStateId", "review"}, {"reason", ""}}), 1);
  EXPECT_EQ(h.value("trash_list"), Json::array());
}

TEST(StatusCommands, moves_need_write_safe) {
  CommandHarness h(core::Role::ProposeOnly);
  // "idea_x" does not exist, yet the answer is not "idea not found", so the role is checked before
  // the lookup. The empty bulk list is refused as well, although it would move nothing.
  EXPECT_EQ(h.rejection("idea_status", {{"id", "idea_x"}, {"workflowStateId", "active"}, {"reason", ""}}),
            kInternalError);
  EXPECT_EQ(h.rejection("idea_bulk_status", {{"ids", Json::array()}, {"workflowStateId", "active"}, {"reason", ""}}),
            kInternalError);
  EXPECT_EQ(h.value("trash_list"), Json::array());
}

}  // namespace
}  // namespace lumeno::desktop
