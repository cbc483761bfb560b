// A file written beside the one it replaces and renamed over it only once it is whole and on
// disk, so a full disk, a failure or a kill while writing leaves the earlier file as it was:
// the restore places the vault's files this way, and the backups their copies.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace lumeno::core {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // An unused copy is removed.
  ~StagedFile();

  // Copies `source`, which must be a regular file, into the new file `staged` with the source's
  // permission bits, and flushes it to disk.
  Status copy(const std::filesystem::path& source, const std::filesystem::path& staged);

  // copy() when `source` exists; a missing source stages nothing and holds() stays false.
  Status copy_if_exists(const std::filesystem::path& source, const std::filesystem::path& staged);

  // Creates `staged` as a new empty file for another writer to fill; flush() puts what that
  // writer left on disk once it has closed the file.
  Status reserve(const std::filesystem::path& staged);
  Status flush();

  bool holds() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

  // Renames the copy over `destination`, or into its place.
  Status move_to(const std::filesystem::path& destination);

 private:
  std::filesystem::path path_;
};

// A fresh name in the folder of `destination` for a staged copy of it: "." and its name, then
// ".partial_" and 32 hexadecimal digits. Hidden, and never of the form of a backup set's file
// or a backup database's name.
std::filesystem::path partial_copy_path(const std::filesystem::path& destination);

// True for a name that partial_copy_path makes, and for the journal or log that SQLite keeps
// beside such a file while it writes a database there.
bool is_partial_copy_name(std::string_view name);

}  // namespace lumeno::core
