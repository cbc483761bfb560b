#include "core/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>
#include <vector>

#include "core/config.h"
#include "core/database_by_folder.h"
#include "core/file_errors.h"
#include "core/file_io.h"
#include "core/ids.h"
#include "core/staged_file.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/vault_open.h"

namespace lumeno::core {

namespace fs = std::filesystem;

namespace {

constexpr int kPagesPerStep = 100;
// The files SQLite may keep beside a database.
constexpr const char* kSqliteSidecars[] = {"-journal", "-wal", "-shm"};

struct SetFileForm {
  std::string_view prefix;
  std::string_view extension;
};
constexpr SetFileForm kSetFileForms[] = {{"lumeno_", ".sqlite"}, {"ops_", ".jsonl"}, {"config_", ".toml"}};

std::string database_file_name(const std::string& stamp) { return "lumeno_" + stamp + ".sqlite"; }
std::string ops_file_name(const std::string& stamp) { return "ops_" + stamp + ".jsonl"; }
std::string config_file_name(const std::string& stamp) { return "config_" + stamp + ".toml"; }

// Copies the main database of `source` into `destination`, a new empty file, through SQLite's
// online backup. SQLite reaches the copy through its folder's descriptor: the copy's path, a
// temporary name several folders below the vault, would pass SQLite's limit on a database's
// path for a vault whose own path is well within it.
Status copy_database(sqlite3* source, const fs::path& destination) {
  DatabaseByFolder copy = TRY(DatabaseByFolder::open(destination, kVaultOpenFlags));
  sqlite3_backup* backup = sqlite3_backup_init(copy.conn(), "main", source, "main");
  if (backup == nullptr) return storage_error(copy.conn());
  int rc;
  do {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
  } while (rc == SQLITE_OK);
  int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return plain(sqlite3_errstr(rc));
  if (finished != SQLITE_OK) return storage_error(copy.conn(), finished);
  return {};
}

// A backup's copy of the vault's database, written under a temporary name beside `destination`
// and renamed over it once whole and on disk: a backup cut short leaves the earlier copy.
Status place_database_copy(sqlite3* source, const fs::path& destination) {
  StagedFile staged;
  TRY(staged.reserve(partial_copy_path(destination)));
  Status copied = copy_database(source, staged.path());
  // A copy SQLite could not finish keeps its journal beside it; it goes with the copy.
  if (!copied.ok()) {
    for (const char* sidecar : kSqliteSidecars) (void)remove_if_present(staged.path().native() + sidecar);
    return copied;
  }
  TRY(staged.flush());
  // A journal or log left beside an earlier copy of that name would be read into this one.
  for (const char* sidecar : kSqliteSidecars) TRY(remove_if_present(destination.native() + sidecar));
  return staged.move_to(destination);
}

// The same for a plain file; nothing happens when the source is missing.
Status place_copy_if_exists(const fs::path& source, const fs::path& destination) {
  StagedFile staged;
  TRY(staged.copy_if_exists(source, partial_copy_path(destination)));
  if (!staged.holds()) return {};
  return staged.move_to(destination);
}

// Held while a backup writes into its folder, so two backups into one folder take turns and a
// staged copy that a backup finds there when its turn comes was left by one cut short. A
// folder that cannot be locked is written all the same, only not cleared.
class FolderTurn {
 public:
  explicit FolderTurn(const fs::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int locked;
    do {
      locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;
  ~FolderTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Removes the staged copies that backups cut short left in `folder`; failures are passed over.
void clear_cut_copies(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_partial_copy_name(it->path().filename().native())) continue;
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
}

// Copies the three files of a vault into `folder` under the given names, the database
// through the App's connection. The failure texts are the caller's.
struct SetMessages {
  std::string database;
  std::string ops;
  std::string config;
};
struct SetNames {
  std::string database;
  std::string ops;
  std::string config;
};

Status copy_vault_files(App& app, const fs::path& folder, const SetNames& names, const SetMessages& messages) {
  FolderTurn turn(folder);
  if (turn.held()) clear_cut_copies(folder);
  if (auto copied = place_database_copy(app.db->conn(), folder / names.database); !copied.ok()) {
    return plain(messages.database, copied.release_error());
  }
  if (auto copied = place_copy_if_exists(app.root / kOpsFileName, folder / names.ops); !copied.ok()) {
    return plain(messages.ops, copied.release_error());
  }
  if (auto copied = place_copy_if_exists(app.root / kConfigFileName, folder / names.config); !copied.ok()) {
    return plain(messages.config, copied.release_error());
  }
  return {};
}

SetNames stamped_names(const std::string& stamp) {
  return {database_file_name(stamp), ops_file_name(stamp), config_file_name(stamp)};
}

Result<std::string> read_workspace_name(App& app) {
  auto select = app.db->prepare("SELECT name FROM workspaces LIMIT 1");
  if (!select.ok()) return plain("failed to read workspace name");
  auto row = select->step();
  if (!row.ok() || !*row) return plain("failed to read workspace name");
  auto name = select->text(0);
  if (!name.ok()) return plain("failed to read workspace name");
  return name.release_value();
}

// The name comes from the database; as a folder name it must stay one level below "backup".
bool is_plain_path_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool all_of_chars(std::string_view text, bool (*pred)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// "{digits}_{digits}_{32 lowercase hex}"
bool is_stamp(std::string_view stamp) {
  size_t first = stamp.find('_');
  if (first == std::string_view::npos) return false;
  size_t second = stamp.find('_', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view hex = stamp.substr(second + 1);
  return all_of_chars(stamp.substr(0, first), is_digit) &&
         all_of_chars(stamp.substr(first + 1, second - first - 1), is_digit) && hex.size() == 32 &&
         all_of_chars(hex, is_lower_hex);
}

struct BackupSet {
  std::string stamp;
  fs::file_time_type newest;
  std::vector<fs::path> files;
};

// Newest first: by the making time in the stamp, then by the files' modification times
// (two sets of one millisecond), then by the stamp text so the order is total.
bool newer_first(const BackupSet& a, const BackupSet& b) {
  if (int by_time = compare_stamp_times(a.stamp, b.stamp); by_time != 0) return by_time > 0;
  if (a.newest != b.newest) return a.newest > b.newest;
  return a.stamp > b.stamp;
}

}  // namespace

std::string_view backup_kind_name(BackupKind kind) {
  switch (kind) {
    case BackupKind::BeforeDelete:
      return "before_delete";
    case BackupKind::BeforeExport:
      return "before_export";
    case BackupKind::BeforeSyncImport:
      return "before_sync_import";
    case BackupKind::Daily:
      return "daily";
  }
  return "";
}

Result<std::string> make_backup_stamp() {
  int64_t ms = TRY(now_ms());
  // The pid becomes the prefix of a fresh id: "{pid}_{32 hex}".
  return std::to_string(ms) + "_" + new_prefixed_id(std::to_string(::getpid()));
}

bool parse_backup_file_name(std::string_view name, std::string* stamp) {
  for (const auto& form : kSetFileForms) {
    if (name.size() <= form.prefix.size() + form.extension.size()) continue;
    if (!name.starts_with(form.prefix) || !name.ends_with(form.extension)) continue;
    std::string_view inner = name.substr(form.prefix.size(), name.size() - form.prefix.size() - form.extension.size());
    if (!is_stamp(inner)) continue;
    if (stamp != nullptr) *stamp = std::string(inner);
    return true;
  }
  return false;
}

int compare_stamp_times(std::string_view a, std::string_view b) {
  auto digits = [](std::string_view stamp) {
    stamp = stamp.substr(0, stamp.find('_'));
    size_t nonzero = stamp.find_first_not_of('0');
    return nonzero == std::string_view::npos ? std::string_view() : stamp.substr(nonzero);
  };
  a = digits(a);
  b = digits(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

Status remove_if_present(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return file_system_error("failed to remove", file, ec);
  return {};
}

Status prune_backups(const fs::path& folder) {
  std::error_code ec;
  std::map<std::string, BackupSet> by_stamp;
  fs::directory_iterator it(folder, ec);
  if (ec) return file_system_error("failed to list", folder, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string stamp;
    if (!parse_backup_file_name(it->path().filename().native(), &stamp)) continue;
    std::error_code status_ec;
    if (!fs::is_regular_file(it->path(), status_ec)) continue;
    fs::file_time_type modified = fs::last_write_time(it->path(), status_ec);
    if (status_ec) return file_system_error("failed to read the modification time of", it->path(), status_ec);
    BackupSet& set = by_stamp[stamp];
    if (set.files.empty() || modified > set.newest) set.newest = modified;
    set.stamp = stamp;
    set.files.push_back(it->path());
  }
  if (ec) return file_system_error("failed to list", folder, ec);

  std::vector<BackupSet> sets;
  for (auto& [stamp, set] : by_stamp) sets.push_back(std::move(set));
  if (sets.size() <= kKeptBackupSets) return {};
  std::sort(sets.begin(), sets.end(), newer_first);
  for (size_t i = kKeptBackupSets; i < sets.size(); ++i) {
    for (const auto& file : sets[i].files) TRY(remove_if_present(file));
  }
  return {};
}

namespace {

// A vault whose database was just made anew (deleted, emptied, a dangling link) must not have
// its last good backup overwritten by an empty one: the files of "backups/auto" are renamed
// into a set of their own there, and one line says so.
Status keep_earlier_auto_backup(const fs::path& folder) {
  std::error_code ec;
  if (fs::file_size(folder / kDatabaseFileName, ec) == 0 || ec) return {};
  std::string stamp = TRY(make_backup_stamp());
  SetNames kept = stamped_names(stamp);
  for (const auto& [name, kept_name] : {std::pair{std::string(kDatabaseFileName), kept.database},
                                        std::pair{std::string(kOpsFileName), kept.ops},
                                        std::pair{std::string(kConfigFileName), kept.config}}) {
    if (fs::symlink_status(folder / name, ec).type() == fs::file_type::not_found) continue;
    fs::rename(folder / name, folder / kept_name, ec);
    if (ec) return file_system_error("failed to keep the earlier backup", folder / name, ec);
  }
  std::fprintf(stderr, "the vault's database was made anew; the earlier automatic backup is kept as %s\n",
               (folder / kept.database).c_str());
  return {};
}

}  // namespace

Result<fs::path> auto_backup(App& app) {
  fs::path folder = app.root / "backups" / "auto";
  TRY(create_dirs(folder));
  if (app.created_database) {
    TRY(keep_earlier_auto_backup(folder));
    // Kept once; later backups of this opening hold the vault's own new data.
    app.created_database = false;
  }
  TRY(copy_vault_files(app, folder, {std::string(kDatabaseFileName), std::string(kOpsFileName),
                                     std::string(kConfigFileName)},
                       {"SQLite auto backup failed", "failed to auto backup ops.jsonl",
                        "failed to auto backup config.toml"}));
  return folder;
}

Status create_backup(App& app, BackupKind kind) {
  std::string name(backup_kind_name(kind));
  fs::path folder = app.root / "backups" / name;
  auto stamp = [&]() -> Result<std::string> {
    TRY(create_dirs(folder));
    return make_backup_stamp();
  }();
  if (!stamp.ok()) return plain("failed to create backup directory for kind: " + name, stamp.release_error());
  TRY(copy_vault_files(app, folder, stamped_names(*stamp),
                       {"SQLite backup failed for kind: " + name, "failed to backup ops.jsonl",
                        "failed to backup config.toml"}));
  if (auto pruned = prune_backups(folder); !pruned.ok()) return plain("failed to prune old backups", pruned.release_error());
  return {};
}

Result<fs::path> export_backup(App& app, const std::optional<std::string>& folder) {
  std::string workspace = TRY(read_workspace_name(app));
  fs::path target;
  if (folder) {
    target = fs::path(*folder);
  } else {
    if (!is_plain_path_component(workspace)) {
      return plain("workspace name cannot be used as a folder name: " + workspace);
    }
    target = app.root / "backup" / workspace;
  }
  TRY(create_dirs(target));
  std::string stamp = TRY(make_backup_stamp());
  TRY(copy_vault_files(app, target, stamped_names(stamp),
                       {"SQLite export backup failed", "failed to export backup ops.jsonl",
                        "failed to export backup config.toml"}));
  if (auto pruned = prune_backups(target); !pruned.ok()) {
    return plain("failed to prune old export backups", pruned.release_error());
  }
  return target;
}

}  // namespace lumeno::core
