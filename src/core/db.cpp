#include "core/db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file_io.h"

namespace lumeno::core {

Database::~Database() {
  // Hooks still queued belong to a transaction that never committed.
  after_commit_hooks.clear();
  statements_.clear();
  sqlite3_close_v2(conn_);
}

Result<Statement> Database::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  StatementCache::Slot* slot = nullptr;
  int rc = statements_.take(sql, &stmt, &slot);
  if (rc != SQLITE_OK) return storage_error(conn_, rc);
  return Statement(conn_, stmt, slot);
}

namespace detail {

namespace {
// BEGIN, COMMIT and ROLLBACK run around every write: kept like any other statement rather than
// compiled again each time.
Status run_kept(Database& db, std::string_view sql) {
  auto stmt = TRY(db.prepare(sql));
  return stmt.run();
}
}  // namespace

Result<TxLevel> begin_level(Database& db) {
  TxLevel level{!db.in_transaction(), db.after_commit_hooks.size(), {}};
  db.tx_marks.push_back(level.mark);
  if (level.outermost) {
    if (auto begun = run_kept(db, "BEGIN IMMEDIATE"); !begun.ok()) {
      db.tx_marks.pop_back();
      return begun.release_error();
    }
    return level;
  }
  uint64_t n = db.savepoint_counter.fetch_add(1);
  level.savepoint = "lumeno_sp_" + std::to_string(n);
  if (auto begun = db.exec("SAVEPOINT " + level.savepoint); !begun.ok()) {
    db.tx_marks.pop_back();
    return begun.release_error();
  }
  return level;
}

namespace {
void drop_hooks_from(Database& db, size_t mark) {
  if (db.after_commit_hooks.size() > mark) {
    db.after_commit_hooks.erase(db.after_commit_hooks.begin() + static_cast<std::ptrdiff_t>(mark),
                                db.after_commit_hooks.end());
  }
}

void rollback_outermost(Database& db) {
  // SQLite rolls back by itself on some failures (a full disk, an I/O error); a second
  // ROLLBACK would only fail and print a line for nothing.
  if (!db.in_transaction()) return;
  if (auto rolled = run_kept(db, "ROLLBACK"); !rolled.ok()) {
    std::fprintf(stderr, "failed to rollback transaction: %s\n", rolled.error().text().c_str());
  }
}
}  // namespace

void abort_level(Database& db, const TxLevel& level) {
  if (level.outermost) {
    rollback_outermost(db);
  } else {
    if (auto rolled = db.exec("ROLLBACK TO SAVEPOINT " + level.savepoint); !rolled.ok()) {
      std::fprintf(stderr, "failed to rollback savepoint %s: %s\n", level.savepoint.c_str(),
                   rolled.error().text().c_str());
    }
    if (auto released = db.exec("RELEASE SAVEPOINT " + level.savepoint); !released.ok()) {
      std::fprintf(stderr, "failed to release savepoint %s after rollback: %s\n", level.savepoint.c_str(),
                   released.error().text().c_str());
    }
  }
  drop_hooks_from(db, level.mark);
  db.tx_marks.pop_back();
}

Status finish_level(Database& db, const TxLevel& level) {
  if (!level.outermost) {
    auto released = db.exec("RELEASE SAVEPOINT " + level.savepoint);
    db.tx_marks.pop_back();
    return released;
  }
  if (auto committed = run_kept(db, "COMMIT"); !committed.ok()) {
    rollback_outermost(db);
    drop_hooks_from(db, level.mark);
    db.tx_marks.pop_back();
    return committed;
  }
  db.tx_marks.pop_back();
  // Take the hooks out first, so a hook may queue or run further work on this Database.
  std::vector<AfterCommitHook> hooks;
  for (size_t i = level.mark; i < db.after_commit_hooks.size(); ++i) {
    hooks.push_back(std::move(db.after_commit_hooks[i]));
  }
  drop_hooks_from(db, level.mark);
  for (auto& hook : hooks) {
    if (auto ran = hook(); !ran.ok()) return ran;
  }
  return {};
}

}  // namespace detail

Status after_commit(Database& db, AfterCommitHook hook) {
  if (db.tx_marks.empty()) return hook();
  db.after_commit_hooks.push_back(std::move(hook));
  return {};
}

Status append_ops_journal_line(const std::filesystem::path& path, std::string_view line) {
  // Non-blocking, so a FIFO in its place can neither hold the open nor the write.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return plain("failed to open " + path.string() + ": " + open_error_text(errno));
  // flock, not fcntl: it also excludes a second App of this same process.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    return plain("failed to lock " + path.string() + ": " + std::strerror(err));
  }
  // One look under the lock serves both checks: only a regular file is written, and its end
  // cannot move now, so a write that fails part-way is cut off again: every line of the file
  // stays whole and the next one starts on a line of its own.
  struct stat before {};
  int looked = ::fstat(fd, &before) != 0 ? errno : (S_ISREG(before.st_mode) ? 0 : EINVAL);
  if (looked != 0) {
    ::close(fd);
    return plain("failed to open " + path.string() + ": " + open_error_text(looked));
  }
  if (int err = write_all(fd, line); err != 0) {
    if (::ftruncate(fd, before.st_size) != 0) {
      std::fprintf(stderr, "failed to cut back %s after a failed write: %s\n", path.c_str(), std::strerror(errno));
    }
    ::close(fd);
    return plain("failed to write " + path.string() + ": " + std::strerror(err));
  }
  if (::close(fd) != 0) {
    return plain("failed to close " + path.string() + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace lumeno::core
