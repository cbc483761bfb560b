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

constexpr std::string_view kOpsFileName = "ops.jsonl";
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
// online backup.
Status copy_database(sqlite3* source, const fs::path& destination) {
  sqlite3* dest = TRY(open_sqlite_file(destination));
  sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
  if (backup == nullptr) {
    Error error = storage_error(dest);
    sqlite3_close_v2(dest);
    return error;
  }
  int rc;
  do {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
  } while (rc == SQLITE_OK);
  int finished = sqlite3_backup_finish(backup);
  Status result;
  if (rc != SQLITE_DONE) {
    result = plain(sqlite3_errstr(rc));
  } else if (finished != SQLITE_OK) {
    result = storage_error(dest, finished);
  }
  sqlite3_close_v2(dest);
  return result;
}

// A plain copy that replaces the destination; nothing happens when the source is missing.
Status copy_if_exists(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  fs::file_status status = fs::status(source, ec);
  if (status.type() == fs::file_type::not_found) return {};
  fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
  if (ec) return file_system_error("failed to copy " + source.string() + " to", destination, ec);
  return {};
}

// Stages `source` when it exists; a missing source stages nothing.
Status stage_if_exists(StagedFile& staged, const fs::path& source, const fs::path& place) {
  std::error_code ec;
  if (fs::status(source, ec).type() == fs::file_type::not_found) return {};
  return staged.copy(source, place);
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
  TRY(stage_if_exists(staged, source, partial_copy_path(destination)));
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

// Compares two decimal digit strings by value.
int compare_decimal(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view s) {
    size_t nonzero = s.find_first_not_of('0');
    return nonzero == std::string_view::npos ? std::string_view() : s.substr(nonzero);
  };
  a = strip(a);
  b = strip(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

struct BackupSet {
  std::string stamp;
  fs::file_time_type newest;
  std::vector<fs::path> files;
};

// Newest first: by the making time in the stamp, then by the files' modification times
// (two sets of one millisecond), then by the stamp text so the order is total.
bool newer_first(const BackupSet& a, const BackupSet& b) {
  std::string_view a_ms = std::string_view(a.stamp).substr(0, a.stamp.find('_'));
  std::string_view b_ms = std::string_view(b.stamp).substr(0, b.stamp.find('_'));
  if (int by_ms = compare_decimal(a_ms, b_ms); by_ms != 0) return by_ms > 0;
  if (a.newest != b.newest) return a.newest > b.newest;
  return a.stamp > b.stamp;
}

// For "lumeno_*.sqlite" names: a set's stamp by its making time, then as text; a name that
// is no set's comes before every set's.
bool older_database_name(const std::string& a, const std::string& b) {
  std::string a_stamp;
  std::string b_stamp;
  bool a_set = parse_backup_file_name(a, &a_stamp);
  bool b_set = parse_backup_file_name(b, &b_stamp);
  if (a_set != b_set) return b_set;
  if (!a_set) return a < b;
  std::string_view a_ms = std::string_view(a_stamp).substr(0, a_stamp.find('_'));
  std::string_view b_ms = std::string_view(b_stamp).substr(0, b_stamp.find('_'));
  if (int by_ms = compare_decimal(a_ms, b_ms); by_ms != 0) return by_ms < 0;
  return a_stamp < b_stamp;
}

// The database named by check_backup_source, with the integrity verdict required.
Result<fs::path> check_backup_source(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return plain("backup source must be a directory: " + folder.string());
  fs::path database = TRY(find_backup_database(folder));
  sqlite3* conn = TRY(open_sqlite_file(database));
  Result<std::string> verdict = integrity_verdict(conn);
  sqlite3_close_v2(conn);
  if (!verdict.ok()) return verdict.release_error();
  if (*verdict != "ok") return plain("backup sqlite integrity check failed: " + *verdict);
  return database;
}

constexpr std::string_view kRestorePrefix = ".restore-";

// A private folder in "backups" that holds copies of the backup's files while the vault's own
// backup folder is rewritten, and names the restore's temporary files in the vault root
// ("{folder name}-{file}"). It is locked while its restore runs and removed with those files
// when dropped; one whose lock is free belongs to a restore that was killed, and the next
// restore clears it away (sweep_dead_restores).
class SetAside {
 public:
  SetAside() = default;
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;
  ~SetAside() {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }

  Status make(const fs::path& parent) {
    std::string pattern = (parent / (std::string(kRestorePrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return plain("failed to set the backup files aside in " + parent.string() + ": " + std::strerror(errno));
    }
    dir_ = pattern;
    lock_fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      return plain("failed to set the backup files aside in " + parent.string() + ": " + std::strerror(errno));
    }
    return {};
  }
  const fs::path& dir() const { return dir_; }
  // Where the restore stages `name` beside its place in the vault root.
  fs::path staged(const fs::path& vault_root, std::string_view name) const {
    return vault_root / (dir_.filename().string() + "-" + std::string(name));
  }

 private:
  fs::path dir_;
  int lock_fd_ = -1;
};

// True when no live restore holds the folder's lock.
bool is_dead_restore(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool dead = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return dead;
}

// Clears what killed restores left: their folders in "backups" and their staged files in the
// vault root. Nothing of a restore still running is touched; failures are passed over.
void sweep_dead_restores(const fs::path& vault_root) {
  std::error_code ec;
  const fs::path backups = vault_root / "backups";
  for (fs::directory_iterator it(backups, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(kRestorePrefix) || !is_dead_restore(it->path())) continue;
    std::error_code removed;
    fs::remove_all(it->path(), removed);
  }
  for (fs::directory_iterator it(vault_root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    size_t dash = name.find('-', kRestorePrefix.size());
    if (!name.starts_with(kRestorePrefix) || dash == std::string::npos) continue;
    std::error_code exists;
    if (fs::exists(backups / name.substr(0, dash), exists)) continue;
    std::error_code removed;
    fs::remove(it->path(), removed);
  }
}

Status copy_aside(const fs::path& source, const fs::path& destination) {
  if (!copy_if_exists(source, destination).ok()) {
    return plain("failed to set the backup files aside: could not copy " + source.string());
  }
  return {};
}

Status check_restored(Database& db) {
  std::string verdict = TRY(integrity_verdict(db.conn()));
  if (verdict != "ok") return plain("restored database integrity check failed: " + verdict);
  return {};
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

Result<fs::path> find_backup_database(const fs::path& folder) {
  std::error_code ec;
  fs::path fixed = folder / kDatabaseFileName;
  if (fs::symlink_status(fixed, ec).type() != fs::file_type::not_found && !ec) return fixed;

  // The newest set: a user restoring from a folder of sets means the latest one. Ordered by
  // stamp, so the choice does not depend on the order the directory happens to list.
  std::vector<std::string> names;
  fs::directory_iterator it(folder, ec);
  if (ec) return file_system_error("failed to list", folder, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().native();
    if (name.starts_with("lumeno_") && name.ends_with(".sqlite")) names.push_back(std::move(name));
  }
  if (ec) return file_system_error("failed to list", folder, ec);
  if (names.empty()) return plain("no lumeno.sqlite or lumeno_*.sqlite found in " + folder.string());
  return folder / *std::max_element(names.begin(), names.end(), older_database_name);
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

Status restore_backup(const fs::path& vault_root, const fs::path& backup_folder) {
  fs::path source_database = TRY(check_backup_source(backup_folder));
  sweep_dead_restores(vault_root);

  // Declared first, so the staged files below are removed before their folder is.
  SetAside aside;
  {
    App vault = TRY(open_workspace(vault_root, "user", std::nullopt));
    // The save below may rewrite the very folder being restored ("backups/auto").
    TRY(aside.make(vault_root / "backups"));
    TRY(copy_aside(source_database, aside.dir() / source_database.filename()));
    TRY(copy_aside(backup_folder / kOpsFileName, aside.dir() / kOpsFileName));
    TRY(copy_aside(backup_folder / kConfigFileName, aside.dir() / kConfigFileName));
    if (auto saved = auto_backup(vault); !saved.ok()) {
      return plain("save-before-restore auto backup failed", saved.release_error());
    }
  }

  // Every file is copied whole beside its place before any of the vault's is replaced.
  fs::path database = TRY(find_backup_database(aside.dir()));
  StagedFile staged_database;
  StagedFile staged_ops;
  StagedFile staged_config;
  if (auto staged = staged_database.copy(database, aside.staged(vault_root, kDatabaseFileName)); !staged.ok()) {
    return plain("failed to restore sqlite from " + source_database.string(), staged.release_error());
  }
  if (auto staged = stage_if_exists(staged_ops, aside.dir() / kOpsFileName, aside.staged(vault_root, kOpsFileName));
      !staged.ok()) {
    return plain("failed to restore ops.jsonl", staged.release_error());
  }
  if (auto staged =
          stage_if_exists(staged_config, aside.dir() / kConfigFileName, aside.staged(vault_root, kConfigFileName));
      !staged.ok()) {
    return plain("failed to restore config.toml", staged.release_error());
  }

  // A log left beside the old database would be replayed into the restored one, so only a
  // missing file may be passed over.
  std::string vault_database = (vault_root / kDatabaseFileName).native();
  TRY(remove_if_present(vault_database + "-wal"));
  TRY(remove_if_present(vault_database + "-shm"));
  if (!staged_database.move_to(vault_database).ok()) {
    return plain("failed to restore sqlite from " + source_database.string());
  }
  if (staged_ops.holds() && !staged_ops.move_to(vault_root / kOpsFileName).ok()) {
    return plain("failed to restore ops.jsonl");
  }
  if (staged_config.holds() && !staged_config.move_to(vault_root / kConfigFileName).ok()) {
    return plain("failed to restore config.toml");
  }

  auto restored = open_workspace(vault_root, "user", std::nullopt);
  if (!restored.ok()) return plain("restored database failed to open", restored.release_error());
  return check_restored(*restored->db);
}

}  // namespace lumeno::core
