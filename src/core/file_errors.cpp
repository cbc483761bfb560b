/*
 * Builds error texts from an action, a path and the system's reason, and creates directories with
 * failures reported in that form.
 */
#include "core/file_errors.h"

#include <cstring>
#include <string>

namespace lumeno::core {

Error errno_error(std::string_view what, const std::filesystem::path& path, int error_number) {
  return plain(std::string(what) + " " + path.string() + ": " + std::strerror(error_number));
}

Error file_system_error(std::string_view what, const std::filesystem::path& path, const std::error_code& ec) {
  return plain(std::string(what) + " " + path.string() + ": " + ec.message());
}

Status create_dirs(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing; a directory that
  // already exists leaves ec clear.
  std::filesystem::create_directories(dir, ec);
  if (ec) return file_system_error("failed to create directory", dir, ec);
  return {};
}

}  // namespace lumeno::core
