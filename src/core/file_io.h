// Small file primitives shared by the vault's own files ("ops.jsonl", "config.toml", notes):
// writing every byte of a buffer, and opening a file that must be a regular file without
// ever waiting on a pipe or a device put in its place.
#pragma once

#include <filesystem>
#include <string_view>

namespace lumeno::core {

// Writes all of `bytes` at the descriptor's position, retrying interrupted and short writes.
// Returns 0, or the errno of the write that failed (some bytes may be written by then).
int write_all(int fd, std::string_view bytes);

// Opens `path` with `flags` (plus O_NONBLOCK and O_CLOEXEC) and `mode` for O_CREAT, and
// accepts it only when it is a regular file. Returns the descriptor, or -1 with `*error` set:
// the errno of the failure, or EINVAL for anything that is not a regular file.
int open_regular_file(const std::filesystem::path& path, int flags, int mode, int* error);

// The text for an error of open_regular_file: the system's reason, or "not a regular file".
const char* open_error_text(int error);

}  // namespace lumeno::core
