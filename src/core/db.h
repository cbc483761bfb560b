// Database owns the vault's one SQLite connection and its transaction bookkeeping: the queue
// of after-commit hooks, one mark per open transaction level, and the savepoint counter.
// run_in_transaction is the one way a writing operation changes the vault: an immediate
// transaction at the outermost level, a named savepoint when nested, and hooks that run only
// after the outermost COMMIT.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/statement.h"
#include "core/statement_cache.h"

namespace lumeno::core {

// A run-once action queued inside a transaction; dropped unrun on rollback.
using AfterCommitHook = std::move_only_function<Status()>;

class Database {
 public:
  // Takes ownership of an open connection; closes it on destruction.
  explicit Database(sqlite3* conn) : conn_(conn), statements_(conn) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  sqlite3* conn() const { return conn_; }
  // The statement for the text, compiled once per connection and kept between uses; it goes
  // back to the cache, reset, when the Statement is destroyed, which must happen before the
  // Database is.
  Result<Statement> prepare(std::string_view sql) const;
  Status exec(std::string_view sql) const { return exec_sql(conn_, sql); }
  bool in_transaction() const { return sqlite3_get_autocommit(conn_) == 0; }
  // Lets go of the pages the connection keeps cached and no statement is using; they are read
  // again (from the file system's own cache, as a rule) when next needed.
  void release_cached_pages() const { sqlite3_db_release_memory(conn_); }

  std::vector<AfterCommitHook> after_commit_hooks;
  std::vector<size_t> tx_marks;
  std::atomic<uint64_t> savepoint_counter{0};

 private:
  sqlite3* conn_;
  // Handing out statements changes no state a caller can see; hence mutable behind a const prepare.
  mutable StatementCache statements_;
};

namespace detail {
struct TxLevel {
  bool outermost;
  size_t mark;
  std::string savepoint;  // empty at the outermost level
};
Result<TxLevel> begin_level(Database& db);
// After a failed body: roll the level back and drop the hooks it queued.
void abort_level(Database& db, const TxLevel& level);
// After a successful body: commit or release; at the outermost level runs the queued hooks.
Status finish_level(Database& db, const TxLevel& level);
}  // namespace detail

// Runs body() (returning Result<T>) inside a transaction level. The body's failure passes
// through unchanged; a failed hook after COMMIT is reported although the changes stand.
template <class Body>
auto run_in_transaction(Database& db, Body&& body) -> decltype(body()) {
  auto level = detail::begin_level(db);
  if (!level.ok()) return level.release_error();
  auto result = body();
  if (!result.ok()) {
    detail::abort_level(db, *level);
    return result;
  }
  Status finished = detail::finish_level(db, *level);
  if (!finished.ok()) return finished.release_error();
  return result;
}

// Queues the hook in the open transaction level, or runs it at once when none is open.
Status after_commit(Database& db, AfterCommitHook hook);

// Appends one complete line to the journal under an exclusive whole-file lock.
Status append_ops_journal_line(const std::filesystem::path& path, std::string_view line);

}  // namespace lumeno::core
