// Backups of a vault's three stored files ("lumeno.sqlite", "ops.jsonl", "config.toml"). The
// database is copied through SQLite's online backup from the App's own connection, so a copy
// sees committed data only; the other two are plain file copies and are skipped when the vault
// has none. Every copy is written under a temporary name in its folder and renamed into place
// once whole, so a backup cut short leaves the earlier copy; the next backup into that folder
// clears what it left. Timestamped folders keep their newest 20 sets. Putting a backup back
// into a vault is the restore's (restore.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/result.h"

namespace lumeno::core {

// Why a timestamped backup set is taken; the name is also its folder inside "backups".
enum class BackupKind : uint8_t { BeforeDelete, BeforeExport, BeforeSyncImport, Daily };

std::string_view backup_kind_name(BackupKind kind);

inline constexpr std::string_view kOpsFileName = "ops.jsonl";

// The newest sets a timestamped folder keeps.
inline constexpr size_t kKeptBackupSets = 20;

// Replaces "backups/auto" with the vault's current files under their own names and returns
// that folder. A vault file that is missing leaves the earlier copy in place.
Result<std::filesystem::path> auto_backup(App& app);

// A timestamped set in "backups/{kind}", then prunes that folder. Writing operations call
// it before their transaction and stop when it fails.
Status create_backup(App& app, BackupKind kind);

// A timestamped set in `folder` as given (relative to the current directory when relative),
// or in "backup/{workspace name}" of the vault; prunes only that folder and returns it.
Result<std::filesystem::path> export_backup(App& app, const std::optional<std::string>& folder);

// Supporting steps, exposed for their callers and tests.

// "{ms}_{pid}_{32 hex}": unique even for two sets made by one process in one millisecond.
Result<std::string> make_backup_stamp();

// True for a backup-set file name: "lumeno_"/"ops_"/"config_", a stamp, and ".sqlite"/
// ".jsonl"/".toml" respectively. Sets its stamp when given a place for it.
bool parse_backup_file_name(std::string_view name, std::string* stamp = nullptr);

// Orders two stamps by the time of making they begin with: negative, zero or positive.
int compare_stamp_times(std::string_view a, std::string_view b);

// Deletes every file of all but the newest kKeptBackupSets sets in `folder`; files of any
// other name are neither counted nor touched.
Status prune_backups(const std::filesystem::path& folder);

// Removes a file that may be missing; any other failure is returned.
Status remove_if_present(const std::filesystem::path& file);

}  // namespace lumeno::core
