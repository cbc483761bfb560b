#include "desktop/window/vault_dir.h"

#include <cstdlib>

#include "desktop/window/app_config.h"

namespace lumeno::desktop {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

DataHomeEnvironment DataHomeEnvironment::from_process() { return {variable("XDG_DATA_HOME"), variable("HOME")}; }

core::Result<std::filesystem::path> resolve_vault_dir(const DataHomeEnvironment& env) {
  std::filesystem::path data_home;
  // A relative XDG_DATA_HOME is ignored, as the base-directory rule says.
  if (env.xdg_data_home && std::filesystem::path(*env.xdg_data_home).is_absolute()) {
    data_home = *env.xdg_data_home;
  } else if (env.home && std::filesystem::path(*env.home).is_absolute()) {
    // A relative HOME would put the vault wherever the program happens to start.
    data_home = std::filesystem::path(*env.home) / ".local" / "share";
  } else {
    return core::plain("could not determine the application data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  }
  return data_home / kAppIdentifier / kVaultFolderName;
}

std::filesystem::path app_data_dir_of(const std::filesystem::path& vault_dir) { return vault_dir.parent_path(); }

}  // namespace lumeno::desktop
