/*
 * Stores perspectives and votes in SQLite through the App's connection. Reads run as plain
 * statements, while each change runs inside run_in_transaction together with its log_operation
 * entry, so a change and its log record succeed or fail as one. Casting a vote checks the score
 * first, then the idea and the perspective, then writes with an upsert and looks up the id of the
 * row that remained. That upsert relies on the unique index over idea, perspective and voter,
 * which must exist before the first cast.
 */
#include "core/vote.h"

#include "core/db.h"
#include "core/idea_queries.h"
#include "api_dto/json_values.h"
#include "core/json_text.h"
#include "core/operation_log.h"
#include "core/row_readers.h"
#include "core/statement.h"
#include "core/title.h"

namespace lumeno::core {

namespace {


// COUNT yields one row even when nothing matches, so the result of step needs no test. An unknown
// id and a deactivated perspective both give 0, and the caller reports them with one message.
Result<int64_t> count_active_perspective(App& app, std::string_view perspective_id) {
  static constexpr std::string_view kCount = "SELECT COUNT(*) FROM perspectives WHERE id = ?1 AND is_active = 1";
  auto count = TRY(app.db->prepare(kCount));
  count.bind(1, perspective_id);
  TRY(count.step());
  return count.integer(0);
}

Result<std::string> find_vote_id(App& app, const IdeaId& idea_id, std::string_view perspective_id,
                                 std::string_view voter) {
  static constexpr std::string_view kFind =
      "SELECT id FROM votes WHERE idea_id = ?1 AND perspective_id = ?2 AND voter = ?3";
  auto find = TRY(app.db->prepare(kFind));
  find.bind(1, idea_id.str()).bind(2, perspective_id).bind(3, voter);
  if (!TRY(find.step())) return plain("vote just written was not found: " + idea_id.str());
  return find.text(0);
}

// Must run inside the caller's transaction, since the vote and its log entry are two writes. For
// example, a first cast of 1 inserts a row; a second cast of -2 by the same voter conflicts, and
// that row now holds -2 and the new time.
Result<std::string> upsert_vote_tx(App& app, const IdeaId& idea_id, std::string_view perspective_id, int64_t score,
                                   const std::optional<std::string>& reason) {
  // SQLite rejects this conflict target unless a unique index covers exactly these three columns.
  // The id is missing from the SET list, which is why a repeat cast keeps the old one.
  static constexpr std::string_view kUpsert =
      "INSERT INTO votes(id, idea_id, perspective_id, score, reason, voter, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT(idea_id, perspective_id, voter) DO UPDATE SET score = excluded.score, "
      "reason = excluded.reason, created_at = excluded.created_at";
  TRY(find_idea(app, idea_id));
  if (TRY(count_active_perspective(app, perspective_id)) == 0) {
    return plain("perspective not found or inactive: " + std::string(perspective_id));
  }
  // Apps without an actor id share one voter, so they replace each other's vote for the same idea
  // and perspective.
  std::string voter = app.actor_id ? *app.actor_id : std::string(kLocalVoter);
  // Used only if the row is new; on a conflict this id is dropped.
  std::string id = new_prefixed_id("vote");
  int64_t now = TRY(now_ms());
  auto upsert = TRY(app.db->prepare(kUpsert));
  upsert.bind(1, id)
      .bind(2, idea_id.str())
      .bind(3, perspective_id)
      .bind(4, score)
      .bind(5, reason)
      .bind(6, voter)
      .bind(7, now);
  TRY(upsert.run());
  // A repeat cast updated the existing row, whose id is the one that stays.
  std::string stored_id = TRY(find_vote_id(app, idea_id, perspective_id, voter));
  Json payload{
      {"idea_id", idea_id.str()},
      {"perspective_id", perspective_id},
      {"reason", json_or_null(reason)},
      {"score", score},
  };
  // Logged under the stored id and as "vote.create" for a repeat cast too.
  TRY(log_operation(app, "vote", stored_id, "vote.create", payload));
  return stored_id;
}

}  // namespace

Result<std::vector<Perspective>> list_perspectives(App& app, bool active_only) {
  // Rowid settles the order of perspectives created in the same millisecond.
  static constexpr std::string_view kActive =
      "SELECT id, name, description, weight, is_active, created_at FROM perspectives WHERE is_active = 1 "
      "ORDER BY created_at ASC, rowid ASC";
  static constexpr std::string_view kAll =
      "SELECT id, name, description, weight, is_active, created_at FROM perspectives "
      "ORDER BY created_at ASC, rowid ASC";
  auto list = TRY(app.db->prepare(active_only ? kActive : kAll));
  std::vector<Perspective> perspectives;
  while (TRY(list.step())) perspectives.push_back(TRY(perspective_from_row(list)));
  return perspectives;
}

Result<std::string> create_perspective(App& app, std::string_view name, const std::optional<std::string>& description,
                                       double weight) {
  static constexpr std::string_view kInsert =
      "INSERT INTO perspectives(id, name, description, weight, is_active, created_at) VALUES(?1, ?2, ?3, ?4, 1, ?5)";
  // Checked before the transaction starts, so a rejected name touches no table.
  TRY(validate_title(name));
  return run_in_transaction(*app.db, [&]() -> Result<std::string> {
    std::string id = new_prefixed_id("persp");
    int64_t now = TRY(now_ms());
    auto insert = TRY(app.db->prepare(kInsert));
    insert.bind(1, id).bind(2, name).bind(3, description).bind(4, weight).bind(5, now);
    TRY(insert.run());
    TRY(log_operation(app, "perspective", id, "perspective.create",
                      Json{{"description", json_or_null(description)}, {"name", name}, {"weight", weight}}));
    return id;
  });
}

Status deactivate_perspective(App& app, std::string_view id) {
  // The is_active condition makes a second deactivation change no row, which the check below turns
  // into an error.
  static constexpr std::string_view kDeactivate = "UPDATE perspectives SET is_active = 0 WHERE id = ?1 AND is_active = 1";
  return run_in_transaction(*app.db, [&]() -> Status {
    auto deactivate = TRY(app.db->prepare(kDeactivate));
    deactivate.bind(1, id);
    TRY(deactivate.run());
    // Has to be read before log_operation, whose own insert would replace the count.
    if (sqlite3_changes(app.db->conn()) == 0) {
      return plain("perspective not found or already inactive: " + std::string(id));
    }
    TRY(log_operation(app, "perspective", id, "perspective.deactivate", Json::object()));
    return {};
  });
}

Result<std::string> cast_vote(App& app, const IdeaId& idea_id, std::string_view perspective_id, int64_t score,
                              const std::optional<std::string>& reason) {
  // Both limits are allowed. The message spells them out, so it has to change along with the
  // constants.
  if (score < kMinVoteScore || score > kMaxVoteScore) {
    return CoreError::validation("score", "vote score must be between -2 and 2");
  }
  return run_in_transaction(*app.db, [&]() { return upsert_vote_tx(app, idea_id, perspective_id, score, reason); });
}

Result<std::vector<Vote>> list_votes(App& app, const IdeaId& idea_id) {
  // No filter on is_active: votes under a deactivated perspective are still listed. A repeat cast
  // renews created_at, so that vote moves to the end.
  static constexpr std::string_view kList =
      "SELECT v.id, v.idea_id, v.perspective_id, p.name, v.score, v.reason, v.voter, v.created_at FROM votes v "
      "JOIN perspectives p ON p.id = v.perspective_id WHERE v.idea_id = ?1 ORDER BY v.created_at ASC, v.rowid ASC";
  // Lets a failed idea lookup surface as an error, while an idea without votes gives an empty
  // list.
  TRY(find_idea(app, idea_id));
  auto list = TRY(app.db->prepare(kList));
  list.bind(1, idea_id.str());
  std::vector<Vote> votes;
  while (TRY(list.step())) votes.push_back(TRY(vote_from_row(list)));
  return votes;
}

Status delete_vote(App& app, std::string_view vote_id) {
  static constexpr std::string_view kDelete = "DELETE FROM votes WHERE id = ?1";
  return run_in_transaction(*app.db, [&]() -> Status {
    auto remove = TRY(app.db->prepare(kDelete));
    remove.bind(1, vote_id);
    TRY(remove.run());
    // A DELETE that matches nothing is no error to SQLite, so the change count is what reveals an
    // unknown id.
    if (sqlite3_changes(app.db->conn()) == 0) return plain("vote not found: " + std::string(vote_id));
    TRY(log_operation(app, "vote", vote_id, "vote.delete", Json::object()));
    return {};
  });
}

}  // namespace lumeno::core
