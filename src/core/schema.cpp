/*
 * Makes an opened database usable: creates the schema in a new one and checks the column lists of
 * selected tables in every one. init_or_check_schema is the way in; it looks for the workspaces
 * table, and if that is absent it runs the whole creation in one write transaction, then checks
 * the columns whether or not it created anything. The SQL text and the list in expected_tables
 * describe the same tables twice and have to be changed together. Existing tables are only
 * compared here, not altered, so a difference ends the opening with an error.
 */
#include "core/schema.h"

#include "core/default_workflow.h"
#include "core/ids.h"
#include "core/statement.h"
#include "core/text.h"

namespace lumeno::core {

const std::string_view kCreateSchemaSql = R"sql(
CREATE TABLE workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  root_path TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  device_owner TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE idea_folders (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  parent_id TEXT REFERENCES idea_folders(id),
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE idea_workflows (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE idea_workflow_states (
  id TEXT PRIMARY KEY,
  workflow_id TEXT NOT NULL REFERENCES idea_workflows(id),
  slug TEXT,
  name TEXT NOT NULL,
  color TEXT NOT NULL,
  x REAL NOT NULL DEFAULT 0,
  y REAL NOT NULL DEFAULT 0,
  width REAL NOT NULL DEFAULT 220,
  height REAL NOT NULL DEFAULT 160,
  role_flags TEXT NOT NULL DEFAULT '[]',
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE idea_workflow_transitions (
  id TEXT PRIMARY KEY,
  workflow_id TEXT NOT NULL REFERENCES idea_workflows(id),
  from_state_id TEXT NOT NULL REFERENCES idea_workflow_states(id),
  to_state_id TEXT NOT NULL REFERENCES idea_workflow_states(id),
  tier TEXT NOT NULL,
  decision_type TEXT,
  requires_reason INTEGER NOT NULL DEFAULT 0,
  requires_review INTEGER NOT NULL DEFAULT 0,
  draggable INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE(from_state_id, to_state_id)
);
CREATE TABLE ideas (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  workflow_state_id TEXT NOT NULL REFERENCES idea_workflow_states(id),
  priority INTEGER DEFAULT 0,
  source TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0,
  folder_id TEXT REFERENCES idea_folders(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER,
  deleted_at INTEGER
);
CREATE VIRTUAL TABLE ideas_fts USING fts5(title, body, content='ideas', content_rowid='rowid');
CREATE TRIGGER ideas_ai AFTER INSERT ON ideas BEGIN
  INSERT INTO ideas_fts(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
CREATE TRIGGER ideas_ad AFTER DELETE ON ideas BEGIN
  INSERT INTO ideas_fts(ideas_fts, rowid, title, body) VALUES('delete', old.rowid, old.title, old.body);
END;
CREATE TRIGGER ideas_au AFTER UPDATE OF title, body ON ideas BEGIN
  INSERT INTO ideas_fts(ideas_fts, rowid, title, body) VALUES('delete', old.rowid, old.title, old.body);
  INSERT INTO ideas_fts(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
CREATE TABLE operation_logs (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  actor_type TEXT NOT NULL,
  actor_id TEXT,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation_type TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  old_workflow_state_id TEXT,
  new_workflow_state_id TEXT,
  created_at INTEGER NOT NULL,
  synced_at INTEGER
);
CREATE TABLE decision_records (
  id TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL DEFAULT 'idea',
  entity_id TEXT NOT NULL,
  operation_log_id TEXT REFERENCES operation_logs(id),
  decision_type TEXT NOT NULL,
  summary TEXT NOT NULL,
  rationale TEXT,
  metadata_json TEXT,
  actor_type TEXT NOT NULL,
  actor_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE perspectives (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT,
  weight REAL DEFAULT 1.0,
  is_active INTEGER DEFAULT 1,
  created_at INTEGER NOT NULL
);
CREATE TABLE votes (
  id TEXT PRIMARY KEY,
  idea_id TEXT NOT NULL REFERENCES ideas(id),
  perspective_id TEXT REFERENCES perspectives(id),
  score INTEGER NOT NULL,
  reason TEXT,
  voter TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
-- Re-voting updates the one row of an idea, perspective and voter in place.
-- Existing databases receive this index when the vote constraints are enforced at opening.
CREATE UNIQUE INDEX idx_votes_unique ON votes(idea_id, perspective_id, voter);
CREATE TABLE todos (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  description TEXT,
  status TEXT NOT NULL,
  priority INTEGER DEFAULT 0,
  due_at INTEGER,
  completed_at INTEGER,
  linked_idea_id TEXT REFERENCES ideas(id),
  linked_event_id TEXT REFERENCES calendar_events(id),
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE calendar_events (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  description TEXT,
  start_at INTEGER NOT NULL,
  end_at INTEGER,
  all_day INTEGER DEFAULT 0,
  emoji TEXT DEFAULT '⭐',
  repeat_rule TEXT,
  status TEXT NOT NULL,
  linked_idea_id TEXT REFERENCES ideas(id),
  linked_todo_id TEXT REFERENCES todos(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  color TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE entity_tags (
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  tag_id TEXT NOT NULL REFERENCES tags(id),
  PRIMARY KEY(entity_type, entity_id, tag_id)
);
CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  owner_type TEXT NOT NULL,
  owner_id TEXT NOT NULL,
  file_name TEXT NOT NULL,
  file_path TEXT,
  mime_type TEXT,
  size INTEGER,
  sha256 TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE device_info (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  device_id TEXT NOT NULL
);
CREATE INDEX idx_ideas_workflow_state_updated ON ideas(workflow_state_id, updated_at);
CREATE INDEX idx_ideas_workflow_state_sort ON ideas(workflow_state_id, sort_order);
CREATE INDEX idx_ideas_deleted ON ideas(deleted_at);
CREATE INDEX idx_idea_folders_parent_sort ON idea_folders(parent_id, sort_order, id);
CREATE INDEX idx_ideas_folder ON ideas(folder_id);
CREATE INDEX idx_ideas_workflow_state_folder_sort ON ideas(workflow_state_id, folder_id, sort_order);
CREATE INDEX idx_workflow_states_workflow ON idea_workflow_states(workflow_id, sort_order);
CREATE INDEX idx_workflow_transitions_from ON idea_workflow_transitions(from_state_id);
CREATE INDEX idx_workflow_transitions_to ON idea_workflow_transitions(to_state_id);
CREATE INDEX idx_votes_idea ON votes(idea_id);
CREATE INDEX idx_decision_records_idea ON decision_records(entity_id, created_at);
CREATE INDEX idx_todos_status_sort ON todos(status, sort_order);
CREATE INDEX idx_events_start ON calendar_events(start_at);
CREATE INDEX idx_operation_logs_device_created ON operation_logs(device_id, created_at);
CREATE INDEX idx_operation_logs_entity ON operation_logs(entity_type, entity_id);
)sql";

namespace {

Result<int64_t> count_default_workflows(sqlite3* conn) {
  auto count = TRY(Statement::prepare(conn, "SELECT COUNT(*) FROM idea_workflows WHERE id = ?1"));
  count.bind(1, "default");
  // COUNT(*) without grouping gives one row even when nothing matches, so whether a row came need
  // not be tested, only whether the step failed.
  TRY(count.step());
  return count.integer(0);
}

// Opens no transaction of its own and relies on the caller's: the workspaces table is the first
// thing created, so without a rollback a failure in a later step would leave a database that
// passes for an existing one. The tables must exist before the workflow is seeded, and the seeded
// transitions before one of them is adjusted.
Status create_new_database(sqlite3* conn, const std::filesystem::path& vault_root) {
  TRY(exec_sql(conn, kCreateSchemaSql));
  TRY(seed_default_workflow(conn));

  if (TRY(count_default_workflows(conn)) != 0) {
    int64_t now = TRY(now_ms());
    // Lets an idea go from the review state to the voted state without requires_review. The last
    // condition leaves a transition that is already 0 untouched, so its updated_at does not move.
    auto fix = TRY(Statement::prepare(
        conn,
        "UPDATE idea_workflow_transitions SET requires_review = 0, updated_at = ?1 WHERE workflow_id = ?2 AND "
        "from_state_id = ?3 AND to_state_id = ?4 AND requires_review = 1"));
    fix.bind(1, now).bind(2, "default").bind(3, "wfstate_review").bind(4, "wfstate_voted");
    TRY(fix.run());
  }

  // The clock is read once for the row, so created_at and updated_at start out equal.
  int64_t now = TRY(now_ms());
  auto insert = TRY(Statement::prepare(
      conn,
      "INSERT INTO workspaces(id, name, root_path, schema_version, device_owner, created_at, updated_at) "
      "VALUES(?1, 'Default', ?2, ?3, ?4, ?5, ?6)"));
  // The path is bound rather than joined into the SQL, so a quote in a folder name does no harm.
  // Native path bytes need not be valid UTF-8, hence the conversion before they go into a TEXT
  // column. The schema version is written as 1, but the check below compares columns and does not
  // read it.
  insert.bind(1, new_prefixed_id("workspace"))
      .bind(2, utf8_lossy(vault_root.native()))
      .bind(3, int64_t{1})
      .bind(4, "")
      .bind(5, now)
      .bind(6, now);
  return insert.run();
}

// The name is a view, so it must refer to text that lives as long as the list; the string literals
// used below do.
struct ExpectedTable {
  std::string_view name;
  std::vector<std::string> columns;
};

// Built at the first call and shared afterwards. Columns stand in the order of their CREATE TABLE,
// because the comparison depends on order. Tables left out, such as votes or calendar_events, are
// not checked at opening. The order of the tables decides which mismatch is reported when there
// are several.
const std::vector<ExpectedTable>& expected_tables() {
  static const std::vector<ExpectedTable> tables = {
      {"todos",
       {"id", "title", "description", "status", "priority", "due_at", "completed_at", "linked_idea_id",
        "linked_event_id", "sort_order", "created_at", "updated_at", "deleted_at"}},
      {"idea_folders", {"id", "name", "parent_id", "sort_order", "created_at", "updated_at"}},
      {"ideas",
       {"id", "title", "body", "workflow_state_id", "priority", "source", "sort_order", "folder_id", "created_at",
        "updated_at", "archived_at", "deleted_at"}},
      {"idea_workflows", {"id", "name", "created_at", "updated_at"}},
      {"idea_workflow_states",
       {"id", "workflow_id", "slug", "name", "color", "x", "y", "width", "height", "role_flags", "sort_order",
        "created_at", "updated_at"}},
      {"idea_workflow_transitions",
       {"id", "workflow_id", "from_state_id", "to_state_id", "tier", "decision_type", "requires_reason",
        "requires_review", "draggable", "created_at", "updated_at"}},
      {"device_info", {"id", "device_id"}},
  };
  return tables;
}

// Formats names for the mismatch message: id and device_id give ["id", "device_id"], and an empty
// list gives []. Quotes inside a name are not escaped, so the result is for reading, not parsing.
std::string bracketed_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + names[i] + "\"";
  }
  return out + "]";
}

}  // namespace

Status check_table_columns(sqlite3* conn, std::string_view table, const std::vector<std::string>& expected) {
  // The table names come from the fixed list above, never from outside.
  auto info = TRY(Statement::prepare(conn, "PRAGMA table_info(" + std::string(table) + ")"));
  std::vector<std::string> actual;
  while (TRY(info.step())) {
    // Column 1 of table_info is the column's name; column 0 is its position.
    actual.push_back(TRY(info.text(1)));
  }
  // For an unknown table SQLite returns no rows instead of an error, and a table has at least one
  // column, so an empty list means the table is missing.
  if (actual.empty()) {
    return plain("schema mismatch: missing table '" + std::string(table) +
                 "'. Delete the development database and restart Lumeno.");
  }
  // Equal means the same names in the same order and number. A device_info with id, device_id and
  // one more column is refused, and so is one with the two swapped.
  if (actual != expected) {
    return plain("schema mismatch for " + std::string(table) +
                 " table. Delete the development database and restart Lumeno. expected columns: " +
                 bracketed_list(expected) + "; actual columns: " + bracketed_list(actual));
  }
  return {};
}

// Takes this one table as the sign that the schema was created. sqlite_master exists even in an
// empty database, so the probe works on a new file.
Result<bool> has_workspaces_table(sqlite3* conn) {
  auto probe = TRY(Statement::prepare(
      conn, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'workspaces'"));
  TRY(probe.step());
  return TRY(probe.integer(0)) != 0;
}

// Must be called with no transaction open on the connection, since BEGIN fails inside another one.
// On a database that already has the workspaces table it writes nothing.
Status init_or_check_schema(sqlite3* conn, const std::filesystem::path& vault_root) {
  if (!TRY(has_workspaces_table(conn))) {
    // One transaction: a creation cut short must not leave a database that the next opening
    // takes as complete. The probe is asked again inside it, so that of two openings of a new
    // vault at once only the first creates the schema and the second finds it.
    TRY(exec_sql(conn, "BEGIN IMMEDIATE"));
    // TRY returns from the function around it, here the lambda, so a failed step lands in created
    // and still reaches the rollback below instead of leaving with the transaction open.
    Status created = [&]() -> Status {
      // The other opening was first: success is returned with nothing written, and the COMMIT
      // below just ends the empty transaction and frees the write lock.
      if (TRY(has_workspaces_table(conn))) return {};
      return create_new_database(conn, vault_root);
    }();
    if (!created.ok()) {
      // Nonzero means no transaction is open, as can follow a full disk or an I/O error; a
      // ROLLBACK would then fail too.
      if (sqlite3_get_autocommit(conn) != 0) return created;  // SQLite rolled back already
      // A failed rollback is only logged, so the caller still gets the error that stopped the
      // creation.
      if (auto rolled = exec_sql(conn, "ROLLBACK"); !rolled.ok()) {
        std::fprintf(stderr, "failed to rollback transaction: %s\n", rolled.error().text().c_str());
      }
      return created;
    }
    TRY(exec_sql(conn, "COMMIT"));
  }

  // A fresh database is checked as well, so a column added to the SQL but not to the list shows up
  // with the first new vault. The creation is committed by then, and a mismatch does not undo it.
  // The first table that differs ends the check.
  for (const auto& table : expected_tables()) {
    TRY(check_table_columns(conn, table.name, table.columns));
  }
  return {};
}

}  // namespace lumeno::core
