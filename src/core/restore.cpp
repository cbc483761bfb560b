#include "core/restore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/backup.h"
#include "core/config.h"
#include "core/database_by_folder.h"
#include "core/file_errors.h"
#include "core/schema.h"
#include "core/staged_file.h"
#include "core/vault_open.h"

namespace lumeno::core {

namespace fs = std::filesystem;

namespace {

// For "lumeno_*.sqlite" names: a set's stamp by its making time, then as text; a name that
// is no set's comes before every set's.
bool older_database_name(const std::string& a, const std::string& b) {
  std::string a_stamp;
  std::string b_stamp;
  bool a_set = parse_backup_file_name(a, &a_stamp);
  bool b_set = parse_backup_file_name(b, &b_stamp);
  if (a_set != b_set) return b_set;
  if (!a_set) return a < b;
  if (int by_time = compare_stamp_times(a_stamp, b_stamp); by_time != 0) return by_time < 0;
  return a_stamp < b_stamp;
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

// The database of `folder` that the restore will copy, checked before the vault is touched:
// a file of no bytes, or a database that holds no vault, passes SQLite's integrity check and
// would leave the vault empty; a link to nothing would be created by an opening that may create.
Result<fs::path> check_backup_source(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return plain("backup source must be a directory: " + folder.string());
  fs::path database = TRY(find_backup_database(folder));
  struct stat info {};
  if (::stat(database.c_str(), &info) != 0) return errno_error("backup database cannot be read:", database, errno);
  if (!S_ISREG(info.st_mode)) return plain("backup database is not a file: " + database.string());
  if (info.st_size == 0) return plain("backup database is empty: " + database.string());

  DatabaseByFolder source = TRY(DatabaseByFolder::open_file_only(database));
  std::string verdict = TRY(integrity_verdict(source.conn()));
  if (verdict != "ok") return plain("backup sqlite integrity check failed: " + verdict);
  if (!TRY(has_workspaces_table(source.conn()))) {
    return plain("backup database holds no vault (no workspaces table): " + database.string());
  }
  return database;
}

}  // namespace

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
  if (auto staged = staged_ops.copy_if_exists(aside.dir() / kOpsFileName, aside.staged(vault_root, kOpsFileName));
      !staged.ok()) {
    return plain("failed to restore ops.jsonl", staged.release_error());
  }
  if (auto staged =
          staged_config.copy_if_exists(aside.dir() / kConfigFileName, aside.staged(vault_root, kConfigFileName));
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
