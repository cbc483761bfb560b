// Putting a backup back into a vault: the database of a backup folder replaces the vault's,
// and "ops.jsonl" and "config.toml" too when the folder holds files of exactly those names (as
// "backups/auto" does). The backup command calls it on a vault it has closed; every file is
// staged beside its place first, so a restore that fails leaves the vault's files whole.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace lumeno::core {

// Replaces the vault's database with the one in `backup_folder` ("lumeno.sqlite", else the
// newest "lumeno_*.sqlite" set) after checking its integrity, and "ops.jsonl" and
// "config.toml" too when the folder holds files of exactly those names. The backup's database
// is only read, never created, and must hold a vault: a file of no bytes, a link to nothing or
// a database without the vault's tables is refused before anything of the vault is touched.
// The vault as it was is saved to "backups/auto" first; the folder's files are set aside
// before that, so a restore from "backups/auto" itself restores what the folder held.
//
// Runs on a closed vault only: no App of this process may have `vault_root` open, because
// the files under the vault are replaced and an open connection would go on writing to the
// removed write-ahead log. The caller closes its App, restores, and opens the vault again.
Status restore_backup(const std::filesystem::path& vault_root, const std::filesystem::path& backup_folder);

// "lumeno.sqlite" in `folder`, else the newest "lumeno_*.sqlite" set by its stamp.
Result<std::filesystem::path> find_backup_database(const std::filesystem::path& folder);

}  // namespace lumeno::core
