/*
 * Opens a vault directory and returns an App ready for use, creating whatever a new vault lacks.
 * The directories come first, because SQLite can create the database file but not its parent
 * folder. Then the connection is set up, the schema checked or created, and the integrity verified
 * before the App is assembled. The perspectives and the vote index come last, since they work on
 * the finished App. The first failing step ends the opening with its error.
 */
#include "core/vault_open.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "core/builtin_perspectives.h"
#include "core/config.h"
#include "core/schema.h"
#include "core/statement.h"
#include "core/text.h"

namespace lumeno::core {

// Paths relative to the vault root. Parents such as "attachments" need no entry, as create_dir
// makes the missing levels too.
const std::vector<std::string_view>& workspace_dirs() {
  static const std::vector<std::string_view> dirs = {
      "attachments/images",   "attachments/files",     "attachments/voice",
      "exports/obsidian",     "exports/markdown",      "exports/json",
      "backups/auto",         "backups/daily",         "backups/before_delete",
      "backups/before_export", "backups/before_sync_import", "backup",
      "agent/inbox",          "agent/outbox",          "agent/proposals",
      "agent/logs",
  };
  return dirs;
}

namespace {

Status create_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  // A directory that already exists is no error, so opening an existing vault passes through here
  // unchanged.
  std::filesystem::create_directories(dir, ec);
  if (ec) return plain("failed to create directory " + dir.string() + ": " + ec.message());
  return {};
}

}  // namespace

Status ensure_workspace_dirs(const std::filesystem::path& root) {
  TRY(create_dir(root));
  for (auto dir : workspace_dirs()) {
    TRY(create_dir(root / dir));
  }
  // Only when nothing of that name can be looked at; whatever is there is left alone.
  std::error_code ec;
  [[maybe_unused]] auto status = std::filesystem::status(root / kConfigFileName, ec);
  if (ec) TRY(write_config_text(root, DEFAULT_CONFIG_TOML));
  return {};
}

// On success the caller owns the handle and must close it; on failure it is closed here.
Result<sqlite3*> open_sqlite_file(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (ec) return plain("unable to open database file " + utf8_lossy(file.native()) + ": " + ec.message());
  const std::string& name = absolute.native();
  // SQLite expects a UTF-8 path that ends at the first zero byte, so an embedded zero would open a
  // file with a shorter name.
  if (!is_valid_utf8(name) || name.find('\0') != std::string::npos) {
    return plain("unable to open database file: the path is not valid UTF-8 text: " + utf8_lossy(name));
  }
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &conn, kVaultOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. The message is read from it, so
    // this must come before the close.
    Error error = storage_error(conn, rc);
    sqlite3_close_v2(conn);
    // SQLite names no cause when the path passes its limit, which it counts with the 8 bytes of
    // the journal's suffix.
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // Stays 0 when the limit is unknown or too small, which avoids an unsigned wrap and skips the
    // check below. A limit of 512 would leave 504 bytes for the name.
    size_t longest = vfs != nullptr && vfs->mxPathname > 8 ? static_cast<size_t>(vfs->mxPathname - 8) : 0;
    // The mask strips the extended part of the code: SQLITE_CANTOPEN_ISDIR, 526, becomes 14, which
    // is SQLITE_CANTOPEN.
    if ((rc & 0xFF) == SQLITE_CANTOPEN && longest > 0 && name.size() > longest) {
      return plain("unable to open database file " + utf8_lossy(name) + ": the path is " + std::to_string(name.size()) +
                   " bytes long, and SQLite takes at most " + std::to_string(longest));
    }
    return error;
  }
  return conn;
}

constexpr int kBusyTimeoutMs = 5000;

Result<std::unique_ptr<Database>> open_connection(const std::filesystem::path& file) {
  auto db = std::make_unique<Database>(TRY(open_sqlite_file(file)));
  // Each on its own; journal_mode answers with the mode in force, which is not needed.
  TRY(db->exec("PRAGMA busy_timeout = " + std::to_string(kBusyTimeoutMs)));
  // SQLite keeps this setting per connection, so it must be made on each open.
  TRY(db->exec("PRAGMA foreign_keys = ON"));
  // Switching a new database to WAL needs its lock, which another App opening the same vault
  // may hold for a moment; SQLite reports that as busy at once, without its busy handler, so
  // the switch is tried again for as long as any other statement would wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    Status switched = db->exec("PRAGMA journal_mode = WAL");
    if (switched.ok()) break;
    // Only busy is tried again, in any of its extended forms; another error, or the end of the
    // waiting time, is returned.
    if ((sqlite3_errcode(db->conn()) & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
      return switched.release_error();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return db;
}

// SQLite answers with the single row "ok" or with one row per problem; only the first is read.
Result<std::string> integrity_verdict(sqlite3* conn) {
  auto check = TRY(Statement::prepare(conn, "PRAGMA integrity_check"));
  TRY(check.step());
  return check.text(0);
}

// Preparing is enough, because it fails when the table or its full-text module is missing. An
// empty index still counts as available.
bool probe_fts(sqlite3* conn) {
  return Statement::prepare(conn, "SELECT 1 FROM ideas_fts WHERE ideas_fts MATCH 'test' LIMIT 1").ok();
}

// Of several votes by one voter on the same idea and perspective, the newest stays, with the
// higher id winning a tie: times 10, 20, 20 with ids a, b, c leave c. Duplicates must go first, or
// creating the unique index would fail.
Status ensure_vote_constraints(App& app) {
  return run_in_transaction(*app.db, [&]() -> Status {
    TRY(app.db->exec(
        "DELETE FROM votes WHERE id NOT IN ( SELECT id FROM ( SELECT id, ROW_NUMBER() OVER ( PARTITION BY idea_id, "
        "perspective_id, voter ORDER BY created_at DESC, id DESC ) AS rn FROM votes ) WHERE rn = 1 )"));
    return app.db->exec("CREATE UNIQUE INDEX IF NOT EXISTS idx_votes_unique ON votes(idea_id, perspective_id, voter)");
  });
}

namespace {

Status check_integrity(Database& db) {
  std::string verdict = TRY(integrity_verdict(db.conn()));
  if (verdict != "ok") return plain("database integrity check failed: " + verdict);
  return {};
}

}  // namespace

Result<App> open_workspace(const std::filesystem::path& root, std::string_view actor_type,
                           std::optional<std::string> actor_id) {
  TRY(ensure_workspace_dirs(root));
  std::error_code size_ec;
  // Must be asked before the connection is opened, which may create the file. A missing file sets
  // the error and a zero-length one has size 0; both count as newly created.
  bool created_database = std::filesystem::file_size(root / kDatabaseFileName, size_ec) == 0 || size_ec;
  std::unique_ptr<Database> db = TRY(open_connection(root / kDatabaseFileName));
  TRY(init_or_check_schema(db->conn(), root));
  TRY(check_integrity(*db));
  std::string device_id = TRY(ensure_device_id(*db, root));
  bool fts_enabled = probe_fts(db->conn());

  App app;
  app.root = root;
  app.actor_type = std::string(actor_type);
  app.actor_id = std::move(actor_id);
  app.device_id = std::move(device_id);
  app.db = std::move(db);
  app.fts_enabled = fts_enabled;
  app.created_database = created_database;

  TRY(ensure_perspectives(app));
  TRY(ensure_vote_constraints(app));
  return app;
}

Result<App> open_as_user(const std::filesystem::path& root) { return open_workspace(root, "user", std::nullopt); }

}  // namespace lumeno::core
