// The failures of file operations as a user reads them: what was being done, on which path, and
// the system's reason.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace lumeno::core {

// "WHAT PATH: reason", the reason being the text of an errno value.
Error errno_error(std::string_view what, const std::filesystem::path& path, int error_number);

// "WHAT PATH: reason", the reason being the message of a file-system error code.
Error file_system_error(std::string_view what, const std::filesystem::path& path, const std::error_code& ec);

// Creates `dir` and the folders above it that are missing.
Status create_dirs(const std::filesystem::path& dir);

}  // namespace lumeno::core
