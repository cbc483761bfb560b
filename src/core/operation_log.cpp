/*
 * Records a change twice from one OperationLogEntry: as an operation_logs row and as a line of the
 * vault's "ops.jsonl". The log functions take device, actor and vault root from the App and all
 * end in insert_operation_log, which stamps the entry, inserts the row and queues the line for
 * after the commit. Callers are expected to be inside a transaction, so that the row stands or
 * falls with the change it describes.
 */
#include "core/operation_log.h"

#include "api_dto/json_writer.h"
#include "core/ids.h"

namespace lumeno::core {

// Written as text around the payload's compact text, which the row already holds: building
// the line as a tree would copy the whole payload once more on every logged change. The keys
// are in byte order, "payload" last, so this is what compact_json writes for the same object.
std::string ops_journal_line(const OperationLogEntry& entry) {
  std::string line;
  line.reserve(entry.payload_json.size() + 256);
  // A new key must go in at its sorted place. The old and new workflow state ids are not written
  // here; only the table row carries them.
  line += "{\"actor_id\":";
  append_json_string_or_null(line, entry.actor_id);
  line += ",\"actor_type\":";
  append_json_string(line, entry.actor_type);
  line += ",\"created_at\":";
  append_json_integer(line, entry.created_at);
  line += ",\"device_id\":";
  append_json_string(line, entry.device_id);
  line += ",\"entity_id\":";
  append_json_string(line, entry.entity_id);
  line += ",\"entity_type\":";
  append_json_string(line, entry.entity_type);
  line += ",\"id\":";
  append_json_string(line, entry.id);
  line += ",\"operation_type\":";
  append_json_string(line, entry.operation_type);
  line += ",\"payload\":";
  // Goes in unquoted and unchecked, so it must be one complete JSON value without raw line feeds:
  // {"a":1} ends the line as "payload":{"a":1}}, while an empty text would leave the line invalid.
  line += entry.payload_json;
  line += "}\n";
  return line;
}

Result<std::string> insert_operation_log(Database& db, std::string_view device_id, std::string_view actor_type,
                                         const std::filesystem::path& vault_root,
                                         const std::optional<std::string>& actor_id, std::string_view entity_type,
                                         std::string_view entity_id, std::string_view operation_type,
                                         std::string payload_json, const std::optional<std::string>& old_state_id,
                                         const std::optional<std::string>& new_state_id) {
  static constexpr std::string_view kInsert =
      "INSERT INTO operation_logs(id, device_id, actor_type, actor_id, entity_type, entity_id, operation_type, "
      "payload_json, old_workflow_state_id, new_workflow_state_id, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

  OperationLogEntry entry;
  // The underscore is added by new_prefixed_id, so the id is "op_" and 32 hex digits, 35
  // characters in all.
  entry.id = new_prefixed_id("op");
  entry.created_at = TRY(now_ms());
  entry.payload_json = std::move(payload_json);
  entry.device_id = device_id;
  entry.actor_type = actor_type;
  entry.actor_id = actor_id;
  entry.entity_type = entity_type;
  entry.entity_id = entity_id;
  entry.operation_type = operation_type;
  entry.old_workflow_state_id = old_state_id;
  entry.new_workflow_state_id = new_state_id;

  auto insert = TRY(db.prepare(kInsert));
  // The numbers follow the column list of kInsert, so a new column needs its place in both. An
  // absent actor or state id is stored as NULL.
  insert.bind(1, entry.id)
      .bind(2, entry.device_id)
      .bind(3, entry.actor_type)
      .bind(4, entry.actor_id)
      .bind(5, entry.entity_type)
      .bind(6, entry.entity_id)
      .bind(7, entry.operation_type)
      .bind(8, entry.payload_json)
      .bind(9, entry.old_workflow_state_id)
      .bind(10, entry.new_workflow_state_id)
      .bind(11, entry.created_at);
  TRY(insert.run());

  std::filesystem::path journal = vault_root / "ops.jsonl";
  std::string line = ops_journal_line(entry);
  // The closure owns its path and text because it runs after this function has returned. It is
  // queued only once the insert has succeeded; if queueing itself fails, the row is already in the
  // open transaction, and the caller must pass the failure on so that it is rolled back.
  TRY(after_commit(db, [journal = std::move(journal), line = std::move(line)]() {
    return append_ops_journal_line(journal, line);
  }));
  return entry.id;
}

// Serialising with compact_json gives the sorted, single-line text that the journal line relies
// on. Both state ids are left absent.
Result<std::string> log_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                  std::string_view operation_type, const Json& payload) {
  return insert_operation_log(*app.db, app.device_id, app.actor_type, app.root, app.actor_id, entity_type,
                              entity_id, operation_type, compact_json(payload), std::nullopt, std::nullopt);
}

// The text is moved through to the entry without being parsed or rewritten, so the caller answers
// for its being compact and having sorted keys.
Result<std::string> log_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                  std::string_view operation_type, JsonText payload) {
  return insert_operation_log(*app.db, app.device_id, app.actor_type, app.root, app.actor_id, entity_type,
                              entity_id, operation_type, std::move(payload.text), std::nullopt, std::nullopt);
}

// For changes that move an entity between workflow states; either id may be absent.
Result<std::string> log_state_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                        std::string_view operation_type, const Json& payload,
                                        const std::optional<std::string>& old_state_id,
                                        const std::optional<std::string>& new_state_id) {
  return insert_operation_log(*app.db, app.device_id, app.actor_type, app.root, app.actor_id, entity_type,
                              entity_id, operation_type, compact_json(payload), old_state_id, new_state_id);
}

}  // namespace lumeno::core
