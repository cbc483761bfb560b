// A SQLite connection to a database file that SQLite reaches through a descriptor of the file's
// folder ("/proc/self/fd/N/{name}"), so the folder's own path does not count against SQLite's
// limit on a database's path (512 bytes with its journal's suffix). A backup's copy lies a few
// folders below the vault, whose own path may take most of that limit, and its temporary name
// is long; the restore's source may lie anywhere. The backups write their copies this way and
// the restore reads its source this way.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "core/result.h"

namespace lumeno::core {

class DatabaseByFolder {
 public:
  // Opens `file`, whose folder must exist, with the SQLITE_OPEN_* `flags`; its name is never
  // read as a URI.
  static Result<DatabaseByFolder> open(const std::filesystem::path& file, int flags);

  // Opens `file` read-only as the one file it is, never created: a journal or write-ahead log
  // beside it is neither read nor made (SQLite's "immutable"), so reading leaves nothing behind
  // and sees the very bytes that a plain copy of the file takes.
  static Result<DatabaseByFolder> open_file_only(const std::filesystem::path& file);

  DatabaseByFolder(DatabaseByFolder&& other) noexcept;
  DatabaseByFolder& operator=(DatabaseByFolder&& other) noexcept;
  DatabaseByFolder(const DatabaseByFolder&) = delete;
  DatabaseByFolder& operator=(const DatabaseByFolder&) = delete;
  // The connection, then the folder's descriptor: SQLite finds the journal through it until
  // the connection is closed.
  ~DatabaseByFolder();

  sqlite3* conn() const { return conn_; }

 private:
  DatabaseByFolder(int folder, sqlite3* conn) : folder_(folder), conn_(conn) {}
  // `name_of` makes the name SQLite opens from "/proc/self/fd/N/{name}".
  static Result<DatabaseByFolder> open_through(const std::filesystem::path& file, int flags,
                                               std::string (*name_of)(const std::string& path));
  void close();

  int folder_ = -1;
  sqlite3* conn_ = nullptr;
};

}  // namespace lumeno::core
