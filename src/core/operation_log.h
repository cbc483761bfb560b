// The operation-log writer: one operation_logs row per logged change, written inside the
// caller's transaction, and its "ops.jsonl" line queued to be appended after the outermost
// COMMIT.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/db.h"
#include "api_dto/json_writer.h"
#include "core/json_text.h"
#include "core/result.h"

namespace lumeno::core {

struct OperationLogEntry {
  std::string id;
  std::string device_id;
  std::string actor_type;
  std::optional<std::string> actor_id;
  std::string entity_type;
  std::string entity_id;
  std::string operation_type;
  std::string payload_json;
  std::optional<std::string> old_workflow_state_id;
  std::optional<std::string> new_workflow_state_id;
  int64_t created_at = 0;
};

// The "ops.jsonl" line (with its trailing line feed) of one logged change; the payload is
// taken from entry.payload_json, already compact.
std::string ops_journal_line(const OperationLogEntry& entry);

// The payload comes as its compact text (compact_json of the payload object).
Result<std::string> insert_operation_log(Database& db, std::string_view device_id, std::string_view actor_type,
                                         const std::filesystem::path& vault_root,
                                         const std::optional<std::string>& actor_id, std::string_view entity_type,
                                         std::string_view entity_id, std::string_view operation_type,
                                         std::string payload_json, const std::optional<std::string>& old_state_id,
                                         const std::optional<std::string>& new_state_id);

Result<std::string> log_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                  std::string_view operation_type, const Json& payload);
// The same with the payload already written as compact text, for the changes made most often.
Result<std::string> log_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                  std::string_view operation_type, JsonText payload);

Result<std::string> log_state_operation(App& app, std::string_view entity_type, std::string_view entity_id,
                                        std::string_view operation_type, const Json& payload,
                                        const std::optional<std::string>& old_state_id,
                                        const std::optional<std::string>& new_state_id);

}  // namespace lumeno::core
