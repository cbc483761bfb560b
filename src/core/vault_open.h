// Opening a vault: the directory layout and default "config.toml", the one SQLite connection
// with its pragmas, the schema (created or checked), the integrity check, the device id, the
// full-text probe, the built-in perspectives and one vote per idea, perspective and voter.
// Every opening runs the whole sequence; the result is the App every core operation takes.
// Several Apps may be open on one vault at once, in one process or several.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/db.h"
#include "core/result.h"

namespace lumeno::core {

inline constexpr std::string_view kDatabaseFileName = "lumeno.sqlite";

// Read-write, create, URI file names, no mutex: the connection is used by one thread at a
// time, behind the command layer's service lock.
inline constexpr int kVaultOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kVaultOpenFlags == 0x8046);

// The sub-directories of a vault, in the order they are created.
const std::vector<std::string_view>& workspace_dirs();

// Opens `file` with kVaultOpenFlags. The path is made absolute first, so that a name the
// caller chose can never be read as a "file:" URI. On failure nothing stays open.
Result<sqlite3*> open_sqlite_file(const std::filesystem::path& file);

// Creates the root and its sub-directories, then writes the default "config.toml" when
// nothing of that name exists. An existing "config.toml" is not touched.
Status ensure_workspace_dirs(const std::filesystem::path& root);

// The vault's connection: foreign keys on, WAL journal, 5000 ms busy timeout.
Result<std::unique_ptr<Database>> open_connection(const std::filesystem::path& file);

// The first line of SQLite's full "PRAGMA integrity_check" on the connection: "ok" for a sound
// database. Fails only when the check cannot run.
Result<std::string> integrity_verdict(sqlite3* conn);

// True when the full-text table can be queried; prepares and never runs the probe.
bool probe_fts(sqlite3* conn);

// Keeps the newest vote of every (idea, perspective, voter), ties going to the greatest id,
// then makes sure the unique index exists. One transaction; writes no log.
Status ensure_vote_constraints(App& app);

// The whole opening sequence. Nothing done before a failure is undone; only the connection
// is released.
Result<App> open_workspace(const std::filesystem::path& root, std::string_view actor_type,
                           std::optional<std::string> actor_id);

// open_workspace with the actor "user" and no actor id, as the desktop opens its vault.
Result<App> open_as_user(const std::filesystem::path& root);

}  // namespace lumeno::core
