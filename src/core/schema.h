// The schema of "lumeno.sqlite": a database without the workspaces table receives the whole
// schema, the default workflow and its workspace row; one that has it is only checked for the
// columns of seven tables. There are no migrations.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lumeno::core {

extern const std::string_view kCreateSchemaSql;

// True when the database holds a vault's "workspaces" table: a new database does not.
Result<bool> has_workspaces_table(sqlite3* conn);

Status init_or_check_schema(sqlite3* conn, const std::filesystem::path& vault_root);

Status check_table_columns(sqlite3* conn, std::string_view table, const std::vector<std::string>& expected);

}  // namespace lumeno::core
