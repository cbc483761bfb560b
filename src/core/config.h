// The vault's configuration file "config.toml" and the device id. The file carries sync
// settings that nothing acts on; only the relay's device_id is used, as a mirror of the
// device_info row, which is the authority. ensure_device_id settles the id at every opening
// and writes it back into the file, rewriting the file whole from its parsed settings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/db.h"
#include "core/result.h"

namespace lumeno::core {

// [sync.relay]; every key is optional. Field order is the key order of the written file.
struct RelayConfig {
  std::string endpoint;
  std::string workspace_id;
  std::string device_id;
  std::string auth_token_env = "LUMENO_RELAY_TOKEN";
  std::string package_key_env = "LUMENO_SYNC_PACKAGE_KEY";
  bool package_encryption = true;
  bool verify_tls = true;

  bool operator==(const RelayConfig&) const = default;
};

// [sync]; the defaults stand in only when the whole table is missing, otherwise all three
// keys are required.
struct SyncConfig {
  bool enabled = false;
  std::string mode = "manual";
  RelayConfig relay;

  bool operator==(const SyncConfig&) const = default;
};

struct FileConfig {
  SyncConfig sync;

  bool operator==(const FileConfig&) const = default;
};

// Written by the vault opening when "config.toml" does not exist: the defaults, in the
// layout of serialize_config.
inline constexpr std::string_view DEFAULT_CONFIG_TOML =
    "[sync]\n"
    "enabled = false\n"
    "mode = \"manual\"\n"
    "\n"
    "[sync.relay]\n"
    "endpoint = \"\"\n"
    "workspace_id = \"\"\n"
    "device_id = \"\"\n"
    "auth_token_env = \"LUMENO_RELAY_TOKEN\"\n"
    "package_key_env = \"LUMENO_SYNC_PACKAGE_KEY\"\n"
    "package_encryption = true\n"
    "verify_tls = true\n";

inline constexpr std::string_view kConfigFileName = "config.toml";

// Maps a TOML document onto FileConfig. Unknown keys and tables are skipped; a missing
// required key, a known key of the wrong type, or text that is not TOML is a failure whose
// message is the reader's.
Result<FileConfig> parse_config(std::string_view text);

// FileConfig as the fixed twelve-line layout, LF endings. Fails only on a text that is not
// valid UTF-8.
Result<std::string> serialize_config(const FileConfig& config);

// One text value in the first TOML string form that fits: literal, multi-line basic, basic.
std::string toml_string(std::string_view text);

// Replaces root/"config.toml" with the given bytes through a temporary file in the same
// folder and a rename, so an interrupted write never leaves a half-written file. The error
// text names the path and the operating system's reason.
Status write_config_text(const std::filesystem::path& root, std::string_view text);

// Rewrites root/"config.toml" from its parsed settings with the relay's device_id replaced.
// Fails with "failed to read {}", "invalid config: {}", "failed to serialize config" or
// "failed to write {}" (the full path); the file is untouched by the first three.
Status write_config_device_id(const std::filesystem::path& root, std::string_view device_id);

// Settles the device id at opening: the database's id wins and is written into the file;
// a database without one takes a non-blank id from the file (which is then left as it is),
// else a new "device_" id is made, stored and written. Problems with the file are ignored;
// only database failures are returned. Runs its statements outside any transaction.
Result<std::string> ensure_device_id(Database& db, const std::filesystem::path& root);

}  // namespace lumeno::core
