/*
 * Changes to ideas go through two layers. The public functions check their arguments, resolve
 * state references to ids, and then hand a lambda to run_in_transaction. The apply_ functions
 * called there read the current row where they need it, change it and log the operation, so a row
 * change and its log entry succeed or fail together. A bulk move goes through the single-idea move
 * once per id, and the export log function works in a transaction its caller has opened. The
 * apply_ functions do not repeat the argument checks, so reach them through the public ones.
 */
#include "core/idea_operations.h"

#include "core/backup.h"
#include "core/db.h"
#include "core/decision.h"
#include "core/folder.h"
#include "core/idea_queries.h"
#include "core/manual_order.h"
#include "core/operation_log.h"
#include "core/text.h"
#include "core/title.h"
#include "core/workflow.h"

namespace lumeno::core {

namespace {

// An absent value becomes an explicit JSON null, so the key is still present in the logged
// payload.
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

Status check_body(std::string_view body) {
  // The limit counts Unicode scalars, not bytes, and is inclusive: 10000 two-byte letters take
  // 20000 bytes and still pass, while 10001 letters of any width fail. The message spells the
  // number out, so change it together with the constant.
  if (scalar_count(body) > kMaxIdeaBodyChars) return CoreError::validation("body", "body exceeds 10000 characters");
  return {};
}

Status check_source(const std::optional<std::string>& source) {
  // An absent source passes, which lets callers hand over the optional without testing it first.
  if (source && scalar_count(*source) > kMaxIdeaSourceChars) {
    return CoreError::validation("source", "source exceeds 500 characters");
  }
  return {};
}

// Inserts the idea one sort position above every existing idea, the trash included.
Status insert_idea_row(App& app, const std::string& id, std::string_view title, std::string_view body,
                       const std::string& state_id, const std::optional<std::string>& source,
                       const std::optional<IdeaFolderId>& folder_id, int64_t now) {
  // MAX over an empty table is NULL, so COALESCE turns it into -1 and the first idea gets position
  // 0. With a highest position of 7 the new idea gets 8.
  static constexpr std::string_view kNextSortOrder = "SELECT COALESCE(MAX(sort_order), -1) + 1 FROM ideas";
  static constexpr std::string_view kInsert =
      "INSERT INTO ideas(id, title, body, workflow_state_id, source, sort_order, folder_id, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
  auto next = TRY(app.db->prepare(kNextSortOrder));
  TRY(next.step());
  int64_t sort_order = TRY(next.integer(0));

  auto insert = TRY(app.db->prepare(kInsert));
  insert.bind(1, id).bind(2, title).bind(3, body).bind(4, state_id).bind(5, source).bind(6, sort_order);
  if (folder_id) {
    insert.bind(7, folder_id->str());
  } else {
    insert.bind_null(7);
  }
  insert.bind(8, now).bind(9, now);
  return insert.run();
}

// Both stamp columns are overwritten on every move, so whatever an earlier state left there is
// replaced by the values in stamps, null included.
Status update_idea_state_row(App& app, const IdeaId& id, const std::string& state_id, int64_t now,
                             const ArchiveDeleteStamps& stamps) {
  static constexpr std::string_view kUpdate =
      "UPDATE ideas SET workflow_state_id = ?1, updated_at = ?2, archived_at = ?3, deleted_at = ?4 WHERE id = ?5";
  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, state_id).bind(2, now).bind(3, stamps.archived_at).bind(4, stamps.deleted_at).bind(5, id.str());
  return update.run();
}

Result<std::string> apply_idea_create(App& app, std::string_view title, std::string_view body,
                                      const std::optional<std::string>& source,
                                      const std::optional<IdeaFolderId>& folder_id, const std::string& state_id) {
  std::string id = new_prefixed_id("idea");
  int64_t now = TRY(now_ms());
  // The insert and the log entry below belong to the transaction opened by create_idea_checked; if
  // logging fails, the new row must not remain without its entry.
  TRY(insert_idea_row(app, id, title, body, state_id, source, folder_id, now));
  // Written as text, keys in byte order: the one operation made most often, with a payload
  // that would otherwise be built as a tree only to be written out.
  JsonText payload;
  std::string& text = payload.text;
  text += "{\"body\":";
  append_json_string(text, body);
  text += ",\"folder_id\":";
  append_json_string_or_null(text, folder_id ? std::optional<std::string_view>(folder_id->str()) : std::nullopt);
  text += ",\"source\":";
  append_json_string_or_null(text, source);
  text += ",\"title\":";
  append_json_string(text, title);
  text += ",\"workflow_state_id\":";
  append_json_string(text, state_id);
  text += "}";
  TRY(log_operation(app, "idea", id, "idea.create", std::move(payload)));
  return id;
}

// Works as read, merge, write: fields that were not given are filled from the stored row, and all
// four columns are then written back. With a stored priority of 3 and only a title given, 3 is
// written again and appears under both "old" and "new" in the log.
Result<Idea> apply_idea_update(App& app, const IdeaId& id, const std::optional<std::string>& title,
                               const std::optional<std::string>& body, const std::optional<std::string>& source,
                               const std::optional<int64_t>& priority) {
  static constexpr std::string_view kUpdate =
      "UPDATE ideas SET title = ?1, body = ?2, source = ?3, priority = ?4, updated_at = ?5 WHERE id = ?6";
  // Reading inside the transaction keeps the logged "old" values equal to the ones this update
  // replaces. A missing idea ends the call here, before any write.
  Idea stored = TRY(find_idea(app, id));
  std::string new_title = title.value_or(stored.title);
  std::string new_body = body.value_or(stored.body);
  // Absent means keep, so this path can replace a source, even with an empty string, but cannot
  // set it back to null.
  std::optional<std::string> new_source = source ? source : stored.source;
  int64_t new_priority = priority.value_or(stored.priority);
  int64_t now = TRY(now_ms());

  auto update = TRY(app.db->prepare(kUpdate));
  update.bind(1, new_title).bind(2, new_body).bind(3, new_source).bind(4, new_priority).bind(5, now).bind(6, id.str());
  TRY(update.run());

  Json payload = {
      {"old",
       {{"title", stored.title},
        {"body", stored.body},
        {"source", optional_json(stored.source)},
        {"priority", stored.priority}}},
      {"new",
       {{"title", new_title}, {"body", new_body}, {"source", optional_json(new_source)}, {"priority", new_priority}}},
  };
  TRY(log_operation(app, "idea", id.str(), "idea.update", payload));
  // Read again so that the caller gets the row as the database now holds it, including the new
  // updated_at.
  return find_idea(app, id);
}

// The checks run in a fixed order: the idea must exist, the workflow must allow the move from its
// current state, and the reason must suit that move. The row is touched only after all three.
Status apply_idea_status(App& app, const IdeaId& id, const std::string& to, std::string_view reason) {
  Idea idea = TRY(find_idea(app, id));
  // The starting state comes from the row read in this transaction, so the transition is judged
  // against the state the idea is really leaving.
  const std::string from = idea.workflow_state_id;
  if (!TRY(is_transition_allowed(*app.db, from, to))) return CoreError::state_transition(from, to);
  WorkflowState target = TRY(get_workflow_state(*app.db, to));
  TRY(check_transition_reason(*app.db, from, to, reason));

  int64_t now = TRY(now_ms());
  // The stamps are worked out from the target state and the time alone; the idea's earlier stamps
  // are not passed in. The same now goes to the decision record below, so their times agree.
  TRY(update_idea_state_row(app, id, to, now, archive_delete_stamps(target, now)));
  // Logged before the decision, because the decision record needs the id of this operation.
  std::string operation_id = TRY(log_state_operation(app, "idea", id.str(), "idea.status",
                                                     Json{{"from", from}, {"to", to}, {"reason", reason}}, from, to));

  // A permitted move may have no rule, and a rule may have no decision type; in both cases no
  // decision record is written.
  auto rule = TRY(transition_rule(*app.db, from, to));
  if (rule && rule->decision_type) {
    TRY(record_operation_decision(app, "idea", id.str(), operation_id, *rule->decision_type, reason, now));
  }
  return {};
}

// Needs a non-empty list, since the log entry is filed under the first id; reorder_ideas
// guarantees that.
Status apply_idea_reorder(App& app, const std::vector<IdeaId>& ids) {
  static constexpr std::string_view kSetOrder = "UPDATE ideas SET sort_order = ?1, updated_at = ?2 WHERE id = ?3";
  static constexpr std::string_view kExists = "SELECT 1 FROM ideas WHERE id = ?1";
  auto exists = TRY(app.db->prepare(kExists));
  // Every id is looked up before the first position is written, so an unknown id is reported by
  // name as not found. One prepared statement serves the whole list and is reset before each new
  // bind.
  for (const auto& id : ids) {
    TRY(exists.reset());
    exists.bind(1, id.str());
    if (!TRY(exists.step())) return CoreError::not_found("idea", id.str());
  }
  TRY(exists.reset());  // no read may stay open across the writes
  Json listed = TRY(write_manual_order(app, kSetOrder, ids));
  TRY(log_operation(app, "idea", ids.front().str(), "idea.reorder", Json{{"ids", std::move(listed)}}));
  return {};
}

}  // namespace

Result<std::string> create_idea_checked(App& app, std::string_view title, std::string_view body,
                                        const std::optional<std::string>& source,
                                        const std::optional<IdeaFolderId>& folder_id,
                                        const std::optional<std::string>& state_ref) {
  // Only the folder's existence matters here; the folder itself is not used. The order of these
  // checks decides which error is reported when several inputs are wrong.
  if (folder_id) TRY(get_folder(app, *folder_id));
  TRY(validate_title(title));
  TRY(check_body(body));
  TRY(check_source(source));
  WorkflowState state;
  if (state_ref) {
    std::string id = TRY(resolve_state_ref(*app.db, *state_ref));
    // The id alone is not enough: the full state is loaded because its role flags are tested
    // below.
    state = TRY(get_workflow_state(*app.db, id));
  } else {
    state = TRY(entry_state(*app.db));
  }
  const std::string& state_id = state.id;
  // The test covers the workflow's own entry state as well as one the caller named.
  if (!has_role_flag(state, kFlagMapVisible)) {
    return CoreError::validation("workflow_state_id", "initial state must be map-visible");
  }
  return run_in_transaction(*app.db,
                            [&]() { return apply_idea_create(app, title, body, source, folder_id, state_id); });
}

Result<std::string> create_idea(App& app, std::string_view title, std::string_view body,
                                const std::optional<std::string>& source, const std::optional<IdeaFolderId>& folder_id,
                                const std::optional<std::string>& state_ref) {
  return create_idea_checked(app, title, body, source, folder_id, state_ref);
}

Result<Idea> update_idea(App& app, const IdeaId& id, const std::optional<std::string>& title,
                         const std::optional<std::string>& body, const std::optional<std::string>& source,
                         const std::optional<int64_t>& priority) {
  if (title) {
    TRY(validate_title(*title));
  } else if (!body && !source && !priority) {
    return CoreError::validation("edit", "requires at least one field: --title, --body, --source, or --priority");
  }
  if (body) TRY(check_body(*body));
  TRY(check_source(source));
  // Both bounds are allowed: 0 and 10 pass, -1 and 11 are refused.
  if (priority && (*priority < kMinIdeaPriority || *priority > kMaxIdeaPriority)) {
    return CoreError::validation("priority", "priority must be between 0 and 10");
  }
  return run_in_transaction(*app.db, [&]() { return apply_idea_update(app, id, title, body, source, priority); });
}

Status set_idea_status(App& app, const IdeaId& id, std::string_view state_ref, std::string_view reason) {
  TRY(check_reason(reason));
  std::string to = TRY(resolve_state_ref(*app.db, state_ref));
  // Loaded before the transaction because the target decides whether a backup is due. If the
  // backup fails, the move is not attempted.
  WorkflowState target = TRY(get_workflow_state(*app.db, to));
  // Taken before the move is judged: a refused move into the trash keeps its backup.
  if (is_system_state(target)) TRY(create_backup(app, BackupKind::BeforeDelete));
  return run_in_transaction(*app.db, [&]() { return apply_idea_status(app, id, to, reason); });
}

Result<uint32_t> bulk_set_idea_status(App& app, const std::vector<IdeaId>& ids, std::string_view state_ref,
                                      std::string_view reason) {
  // Checking the reason and the state once up front makes a bad one fail the whole call. Inside
  // the loop the same error would count as a skipped idea and the result would be 0.
  TRY(check_reason(reason));
  std::string to = TRY(resolve_state_ref(*app.db, state_ref));
  uint32_t moved = 0;
  for (const auto& id : ids) {
    // Not atomic: one idea's failure is skipped and the ideas moved before it stay moved.
    if (set_idea_status(app, id, to, reason).ok()) ++moved;
  }
  return moved;
}

Status reorder_ideas(App& app, const std::vector<IdeaId>& ids) {
  // Keeps the first-id access in apply_idea_reorder valid.
  if (ids.empty()) return CoreError::validation("ids", "requires at least one idea id");
  return run_in_transaction(*app.db, [&]() { return apply_idea_reorder(app, ids); });
}

Status log_obsidian_export_tx(App& app, const IdeaId& id, const std::filesystem::path& note_path) {
  // A native path need not be valid UTF-8, while JSON text must be, hence the lossy conversion.
  // The operation id is dropped because callers only learn success or failure.
  TRY(log_operation(app, "idea", id.str(), "export.obsidian", Json{{"path", utf8_lossy(note_path.native())}}));
  return {};
}

}  // namespace lumeno::core
