/*
 * Sends ideas into the trash, back out of it and out of the vault for good, then checks the idea
 * rows, decision records, log rows, journal lines and backups that result. Each test builds its
 * own TestVault, calls the core functions through its App and reads the outcome back with
 * fetch_idea or plain SQL. SQL also sets up situations directly, such as an idea trashed without a
 * log row. The operation log is more than an audit trail here: the state an idea was deleted from
 * is found in it, and restore_idea returns there when it gets no target.
 */
#include "core/trash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/decision.h"
#include "core/idea_operations.h"
#include "core/idea_queries.h"
#include "core/workflow.h"
#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_validation;
using testing::fetch_idea;
using testing::TestVault;

// An idea with an empty body and no source.
IdeaId new_bare_idea(App& app, const std::string& title, const std::optional<std::string>& state = std::nullopt) {
  // Omitting the state leaves the choice to create_idea, which puts the idea in the inbox. A
  // failed creation is reported here and yields an empty id, so the value is not read from a
  // failed result.
  auto id = create_idea(app, title, "", std::nullopt, std::nullopt, state);
  EXPECT_TRUE(id.ok()) << id.error().text();
  return IdeaId{id.ok() ? *id : ""};
}

// Puts a regular file where the backups folder was, so no backup can be created below that path.
// Existing backups are deleted too, so a test has to count them before calling this.
void block_backups(const TestVault& vault) {
  std::filesystem::remove_all(vault.root() / "backups");
  std::ofstream blocker(vault.root() / "backups");
}

// Flattens the log rows into one string each, in insertion order, with the creation rows left out.
// The state columns go through quote() because joining a plain NULL with || would turn the whole
// row into NULL; quoted, a missing state reads NULL and a present one 'wfstate_review'.
std::vector<std::string> log_lines(TestVault& vault) {
  return vault.column("SELECT operation_type || '|' || entity_type || '|' || entity_id || '|' || payload_json || "
                      "'|' || quote(old_workflow_state_id) || '|' || quote(new_workflow_state_id) FROM "
                      "operation_logs WHERE operation_type != 'idea.create' ORDER BY rowid");
}

TEST(Trash, DeleteListAndRestoreRoundTrip) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_bare_idea(app, "round trip", "review");
  // The archive time is planted by SQL so that the test can show that neither the deletion nor the
  // restore touches it.
  vault.column("UPDATE ideas SET archived_at = 5 WHERE id = '" + id.str() + "'");

  // The blanks around the reason are deliberate: the decision summary and the log payload below
  // must both hold it untrimmed.
  ASSERT_TRUE(delete_idea(app, id, "  not now ").ok());
  EXPECT_EQ(backups_taken(vault), 1u);
  Idea trashed = fetch_idea(app, id);
  EXPECT_EQ(trashed.workflow_state_id, "wfstate_deleted");
  ASSERT_TRUE(trashed.deleted_at.has_value());
  // The deletion stamps both columns with one clock reading. The decision record further down must
  // carry the same time, which ties the three together.
  EXPECT_EQ(*trashed.deleted_at, trashed.updated_at);
  EXPECT_EQ(trashed.archived_at, 5);

  auto listed = list_trash(app);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, id);
  EXPECT_EQ(listed->front().title, "round trip");
  EXPECT_EQ(listed->front().deleted_at, *trashed.deleted_at);
  EXPECT_EQ(listed->front().previous_workflow_state_id, "wfstate_review");

  auto restored = restore_idea(app, id, std::nullopt);
  ASSERT_TRUE(restored.ok()) << restored.error().text();
  EXPECT_EQ(*restored, "wfstate_review");
  Idea back = fetch_idea(app, id);
  EXPECT_EQ(back.workflow_state_id, "wfstate_review");
  EXPECT_FALSE(back.deleted_at.has_value());
  EXPECT_EQ(back.archived_at, 5);
  EXPECT_EQ(backups_taken(vault), 1u);  // a restore takes none

  auto records = list_decision_records(app, "idea", id.str());
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 2u);
  const auto& deleted = (*records)[0];
  const auto& revived = (*records)[1];
  EXPECT_EQ(deleted.decision_type, "delete");
  EXPECT_EQ(deleted.summary, "  not now ");
  EXPECT_EQ(revived.decision_type, "restore");
  EXPECT_EQ(revived.summary, "restored from trash");
  EXPECT_EQ(deleted.created_at, *trashed.deleted_at);

  const std::string i = id.str();
  // Four rows in a fixed order: the operation on the idea comes first, then the decision record it
  // caused. The decision rows have NULL in both state columns, as the transition is recorded on
  // the idea row alone.
  EXPECT_EQ(log_lines(vault),
            (std::vector<std::string>{
                "idea.delete|idea|" + i + "|{\"reason\":\"  not now \"}|'wfstate_review'|'wfstate_deleted'",
                "decision.create|decision_record|" + deleted.id + "|{\"idea_id\":\"" + i +
                    "\",\"kind\":\"delete\",\"rationale\":\"\",\"summary\":\"  not now \"}|NULL|NULL",
                "idea.restore|idea|" + i +
                    "|{\"from\":\"wfstate_deleted\",\"to\":\"wfstate_review\"}|'wfstate_deleted'|'wfstate_review'",
                "decision.create|decision_record|" + revived.id + "|{\"idea_id\":\"" + i +
                    "\",\"kind\":\"restore\",\"rationale\":\"\",\"summary\":\"restored from trash\"}|NULL|NULL",
            }));
  // A decision record points at the idea.delete or idea.restore row that caused it, not at its own
  // decision.create row.
  auto op_ids = vault.column("SELECT id FROM operation_logs WHERE operation_type IN ('idea.delete', 'idea.restore') "
                             "ORDER BY rowid");
  ASSERT_EQ(op_ids.size(), 2u);
  EXPECT_EQ(deleted.operation_log_id, op_ids[0]);
  EXPECT_EQ(revived.operation_log_id, op_ids[1]);
  // The four rows checked above plus the creation, which log_lines filters out, make five journal
  // lines.
  EXPECT_EQ(vault.journal_line_count(), 5);
}

// Without a target, restore_idea goes back to the state before the deletion if that state can
// still be used, and otherwise to active. The five ideas cover an entry state, an ordinary state,
// a state removed in the meantime, the archive and a missing log row.
TEST(Trash, RestoreWithoutTargetGoesBackOrFallsBackToActive) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId from_inbox = new_bare_idea(app, "from inbox");
  IdeaId from_paused = new_bare_idea(app, "from paused", "paused");
  IdeaId from_removed = new_bare_idea(app, "from removed", "wfstate_review");
  IdeaId archived = new_bare_idea(app, "archived", "voted");
  ASSERT_TRUE(set_idea_status(app, archived, "archived", "").ok());
  IdeaId never_logged = new_bare_idea(app, "never logged");

  ASSERT_TRUE(delete_idea(app, from_inbox, "").ok());
  ASSERT_TRUE(set_idea_status(app, from_paused, "deleted", "").ok());  // via a status change
  ASSERT_TRUE(delete_idea(app, from_removed, "").ok());
  ASSERT_TRUE(delete_idea(app, archived, "").ok());  // the trash ignores the workflow's transitions
  // Trashing by SQL leaves no log row, so there is no previous state to find. The deletion time 1
  // is older than the real stamps of the others, which puts this idea last in the list.
  vault.column("UPDATE ideas SET workflow_state_id = 'wfstate_deleted', deleted_at = 1 WHERE id = '" +
               never_logged.str() + "'");

  auto listed = list_trash(app);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  std::map<std::string, std::string> previous;
  // The dash stands for an absent previous state, so the map can tell it from a state id.
  for (const auto& e : *listed) previous[e.title] = e.previous_workflow_state_id.value_or("-");
  EXPECT_EQ(previous, (std::map<std::string, std::string>{{"from inbox", "wfstate_inbox"},
                                                           {"from paused", "wfstate_paused"},
                                                           {"from removed", "wfstate_review"},
                                                           {"archived", "wfstate_archived"},
                                                           {"never logged", "-"}}));
  EXPECT_EQ(listed->back().title, "never logged");  // newest deletion first

  // The review state goes away while its idea is in the trash.
  ASSERT_TRUE(remove_workflow_state(*app.db, "wfstate_review").ok());

  struct Case {
    IdeaId id;
    std::string target;
  };
  // The inbox idea lands in active although its previous state is known and still exists, because
  // an entry state is not a valid restore target. The review idea lands there because its state
  // was just removed, and the unlogged one because nothing was recorded.
  const std::vector<Case> cases = {
      {from_inbox, "wfstate_active"},
      {from_paused, "wfstate_paused"},
      {from_removed, "wfstate_active"},
      {archived, "wfstate_archived"},
      {never_logged, "wfstate_active"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.str());
    auto restored = restore_idea(app, c.id, std::nullopt);
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    EXPECT_EQ(*restored, c.target);
    EXPECT_EQ(fetch_idea(app, c.id).workflow_state_id, c.target);
  }
  // Restoring all five must also take them off the trash list, not just change their state.
  auto empty = list_trash(app);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// An explicit target is checked rather than replaced by the fallback: entry states, the deleted
// state and unknown names are refused with a message, whereas a missing target that cannot be used
// falls back to active.
TEST(Trash, RestoreTargetsAndRefusals) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId live = new_bare_idea(app, "live");
  IdeaId id = new_bare_idea(app, "trashed", "active");
  ASSERT_TRUE(delete_idea(app, id, "").ok());

  struct Refusal {
    IdeaId id;
    std::optional<std::string> target;
    std::string field, message;
  };
  // The last two rows use a live idea, with and without a target, and expect the same message.
  // Being in the trash is therefore required however the target is chosen.
  const std::vector<Refusal> refusals = {
      {id, "inbox", "workflow_state_id", "restore target cannot be an entry state"},
      {id, "deleted", "workflow_state_id", "restore target must be a non-deleted state"},
      {id, "nowhere", "workflow_state_id", "unknown state: nowhere"},
      {live, "active", "workflow_state_id", "idea is not deleted: " + live.str()},
      {live, std::nullopt, "workflow_state_id", "idea is not deleted: " + live.str()},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    auto restored = restore_idea(app, r.id, r.target);
    ASSERT_FALSE(restored.ok());
    expect_validation(restored.error(), r.field, r.message);
  }
  // Both the idea and the target are unknown here. The error names the idea, so the idea is looked
  // up before the target is resolved.
  auto missing = restore_idea(app, IdeaId{"idea_missing"}, std::string("nowhere"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "idea not found: idea_missing");
  // After all the refusals the idea is still in the trash and no restore was logged.
  EXPECT_EQ(fetch_idea(app, id).workflow_state_id, "wfstate_deleted");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.restore'"), 0);

  // Archived is accepted as an explicit target even though this idea was deleted from active.
  auto to_sink = restore_idea(app, id, std::string("archived"));
  ASSERT_TRUE(to_sink.ok()) << to_sink.error().text();
  EXPECT_EQ(*to_sink, "wfstate_archived");
}

TEST(Trash, SoftDeleteRefusals) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_bare_idea(app, "twice");
  ASSERT_TRUE(delete_idea(app, id, "").ok());

  Status again = delete_idea(app, id, "");
  ASSERT_FALSE(again.ok());
  expect_validation(again.error(), "status", "idea is already deleted: " + id.str());

  // The idea does not exist either, yet the reason is what gets refused, so the length check comes
  // before the lookup. The next call uses 1000 characters, the longest allowed, and gets as far as
  // the missing idea.
  Status long_reason = delete_idea(app, IdeaId{"idea_missing"}, std::string(1001, 'r'));
  ASSERT_FALSE(long_reason.ok());
  expect_validation(long_reason.error(), "reason", "reason exceeds 1000 characters");

  Status missing = delete_idea(app, IdeaId{"idea_missing"}, std::string(1000, 'r'));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "idea not found: idea_missing");
  // Only the first deletion made a backup. The three refused calls stopped before that step, so
  // they cost no disk space.
  EXPECT_EQ(backups_taken(vault), 1u);

  IdeaId kept = new_bare_idea(app, "kept");
  // The deletion must not go ahead without its backup. The idea stays in the inbox, and the single
  // idea.delete row belongs to the first idea.
  block_backups(vault);
  Status no_backup = delete_idea(app, kept, "");
  ASSERT_FALSE(no_backup.ok());
  EXPECT_FALSE(no_backup.error().is_core());
  EXPECT_EQ(fetch_idea(app, kept).workflow_state_id, "wfstate_inbox");
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.delete'"), 1);
}

// With equal time stamps the insertion order has to decide which deletion is the latest. The ids
// are chosen to mislead: sorted by id, op_z1 would come last and give active, while op_a3 was
// written last and gives paused.
TEST(Trash, RestoreTargetPrefersTheLaterOfTwoLogRowsInOneMillisecond) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_bare_idea(app, "quick", "active");
  // delete from active, restore to paused, delete again: all stamped the same millisecond.
  vault.column("INSERT INTO operation_logs(id, device_id, actor_type, entity_type, entity_id, operation_type, "
               "payload_json, old_workflow_state_id, new_workflow_state_id, created_at) VALUES "
               "('op_z1', 'd', 'user', 'idea', '" + id.str() + "', 'idea.delete', '{}', 'wfstate_active', "
               "'wfstate_deleted', 1000),"
               "('op_a2', 'd', 'user', 'idea', '" + id.str() + "', 'idea.restore', '{}', 'wfstate_deleted', "
               "'wfstate_paused', 1000),"
               "('op_a3', 'd', 'user', 'idea', '" + id.str() + "', 'idea.delete', '{}', 'wfstate_paused', "
               "'wfstate_deleted', 1000)");
  vault.column("UPDATE ideas SET workflow_state_id = 'wfstate_deleted', deleted_at = 1000 WHERE id = '" +
               id.str() + "'");
  // The lookup is tested by itself first, then through restore_idea, which has to reach the same
  // state.
  auto target = find_restore_target(app, id.str());
  ASSERT_TRUE(target.ok()) << target.error().text();
  EXPECT_EQ(*target, "wfstate_paused");
  auto restored = restore_idea(app, id, std::nullopt);
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ(*restored, "wfstate_paused");
}

// hard_delete_idea does not require the idea to be in the trash first. It removes the votes along
// with the idea and takes a backup beforehand.
TEST(Trash, HardDeleteRemovesTheIdeaAndItsVotesWhateverItsState) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId id = new_bare_idea(app, "live and voted");
  // Selecting from perspectives gives the vote the id of an existing perspective, so the reference
  // is valid.
  vault.column("INSERT INTO votes(id, idea_id, perspective_id, score, voter, created_at) SELECT 'vote_1', '" +
               id.str() + "', id, 1, 'local-user', 1 FROM perspectives LIMIT 1");
  ASSERT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 1);

  ASSERT_TRUE(hard_delete_idea(app, id).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 0);
  EXPECT_EQ(backups_taken(vault), 1u);

  // An unknown id is not an error. The call still succeeds, takes a second backup and writes a log
  // row, unlike delete_idea, which reports a missing idea.
  ASSERT_TRUE(hard_delete_idea(app, IdeaId{"idea_never"}).ok());
  EXPECT_EQ(backups_taken(vault), 2u);
  EXPECT_EQ(log_lines(vault), (std::vector<std::string>{"idea.hard_delete|idea|" + id.str() + "|{}|NULL|NULL",
                                                        "idea.hard_delete|idea|idea_never|{}|NULL|NULL"}));

  block_backups(vault);
  // Creating an idea works while backups are blocked, since creation does not depend on one. The
  // hard delete after it does, so the idea survives.
  IdeaId kept = new_bare_idea(app, "kept");
  ASSERT_FALSE(hard_delete_idea(app, kept).ok());
  EXPECT_EQ(fetch_idea(app, kept).title, "kept");
}

TEST(Trash, EmptyTrashDeletesOnlyTrashedIdeas) {
  TestVault vault;
  auto& app = vault.app();
  // Emptying an empty trash succeeds with a count of 0, and it still takes a backup and is logged.
  auto count = empty_trash(app);
  ASSERT_TRUE(count.ok()) << count.error().text();
  EXPECT_EQ(*count, 0u);
  EXPECT_EQ(backups_taken(vault), 1u);

  IdeaId a = new_bare_idea(app, "a");
  IdeaId b = new_bare_idea(app, "b", "active");
  IdeaId live = new_bare_idea(app, "live");
  ASSERT_TRUE(delete_idea(app, a, "").ok());
  // The second idea reaches the trash through a status change. It must be swept up just like the
  // one that delete_idea put there.
  ASSERT_TRUE(set_idea_status(app, b, "deleted", "").ok());
  vault.column("INSERT INTO votes(id, idea_id, perspective_id, score, voter, created_at) SELECT 'vote_1', '" +
               a.str() + "', id, 1, 'local-user', 1 FROM perspectives LIMIT 1");

  count = empty_trash(app);
  ASSERT_TRUE(count.ok()) << count.error().text();
  // The count covers ideas only: two were trashed, and the vote removed with them does not add to
  // it.
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(vault.column("SELECT title FROM ideas"), std::vector<std::string>{"live"});
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 0);
  EXPECT_EQ(vault.column("SELECT entity_type || '|' || entity_id || '|' || payload_json FROM operation_logs WHERE "
                         "operation_type = 'trash.empty' ORDER BY rowid"),
            (std::vector<std::string>{"trash||{\"count\":0,\"entity_type\":\"idea\"}",
                                      "trash||{\"count\":2,\"entity_type\":\"idea\"}"}));
  // Decision records outlive their ideas.
  auto records = list_decision_records(app, "idea", a.str());
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->front().summary, "");
  // Empty reasons are stored as empty texts, not NULL.
  EXPECT_EQ(vault.column("SELECT quote(summary) FROM decision_records ORDER BY rowid"),
            (std::vector<std::string>{"''", "''"}));
}

TEST(Trash, EmptyTrashWithALinkedTodoFailsAndRollsBack) {
  TestVault vault;
  auto& app = vault.app();
  std::vector<IdeaId> ids = {new_bare_idea(app, "one"), new_bare_idea(app, "two"), new_bare_idea(app, "three")};
  for (const auto& id : ids) ASSERT_TRUE(delete_idea(app, id, "").ok());
  vault.column("INSERT INTO votes(id, idea_id, perspective_id, score, voter, created_at) SELECT 'vote_1', '" +
               ids[0].str() + "', id, 1, 'local-user', 1 FROM perspectives LIMIT 1");
  vault.column("INSERT INTO todos(id, title, status, linked_idea_id, created_at, updated_at) "
               "VALUES('todo_1', 'follow up', 'open', '" + ids[1].str() + "', 1, 1)");
  // The three deletions already wrote journal lines and backups, so both are compared with a count
  // taken just before the failing call.
  int64_t journal_before = vault.journal_line_count();
  size_t backups_before = backups_taken(vault);

  auto count = empty_trash(app);
  ASSERT_FALSE(count.ok());
  EXPECT_FALSE(count.error().is_core());
  EXPECT_NE(count.error().text().find("FOREIGN KEY constraint failed"), std::string::npos) << count.error().text();
  // All three ideas remain, although only one is linked. The log row is gone with the transaction,
  // and the journal gained no line for work that was not committed.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM ideas WHERE workflow_state_id = 'wfstate_deleted'"), 3);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 1);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'trash.empty'"), 0);
  EXPECT_EQ(vault.journal_line_count(), journal_before);
  EXPECT_EQ(backups_taken(vault), backups_before + 1);  // the backup stays

  // Deleting the linked idea directly hits the same constraint and leaves no log row either.
  Status hard = hard_delete_idea(app, ids[1]);
  ASSERT_FALSE(hard.ok());
  EXPECT_NE(hard.error().text().find("FOREIGN KEY constraint failed"), std::string::npos) << hard.error().text();
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'idea.hard_delete'"), 0);
}

}  // namespace
}  // namespace lumeno::core
