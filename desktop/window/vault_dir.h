// Where the vault lives: the user's data folder ($XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share), then "app.lumeno.local", then "LumenoVault".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/runtime/vocabulary.h"

namespace lumeno::desktop {

// The two variables the rule reads; nullopt when unset.
struct DataHomeEnvironment {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;

  static DataHomeEnvironment from_process();
};

// Fails only when no data folder can be found (no usable XDG_DATA_HOME and no absolute HOME).
core::Result<std::filesystem::path> resolve_vault_dir(const DataHomeEnvironment& env);

// The per-user folder of "app.lumeno.local" that holds the vault.
std::filesystem::path app_data_dir_of(const std::filesystem::path& vault_dir);

}  // namespace lumeno::desktop
