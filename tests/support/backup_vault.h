// A vault in a temporary folder for the backup and restore tests, open as the user, with tags
// as the smallest rows that show which state of the vault a copy holds; and the helpers that
// read a backup folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/backup.h"
#include "core/vault_open.h"
#include "support/temp_dir.h"
#include "support/vault_files.h"

namespace lumeno::testing {

inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> tags_in(const std::filesystem::path& database) {
  return query_on(database, "SELECT name FROM tags ORDER BY name");
}

// A stamp of the backup-set form whose time is `ms`.
inline std::string fake_stamp(int ms) {
  std::string hex = std::to_string(ms);
  return std::to_string(ms) + "_1_" + std::string(32 - hex.size(), 'a') + hex;
}

class BackupVault : public ::testing::Test {
 public:
  BackupVault() { reopen(); }

  std::filesystem::path root() const { return dir_.path() / "vault"; }
  std::filesystem::path outside(const std::string& name) const { return dir_.path() / name; }

  void reopen() {
    app_ = core::App{};
    auto opened = core::open_as_user(root());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    app_ = std::move(*opened);
  }
  void close() { app_ = core::App{}; }
  core::App& app() { return app_; }

  void add_tag(const std::string& name) {
    ASSERT_TRUE(app_.db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_" + name + "', '" + name + "', 0)")
                    .ok());
  }
  // A database file holding the vault as it is now, at `destination`.
  void copy_database_to(const std::filesystem::path& destination) {
    auto folder = core::auto_backup(app_);
    ASSERT_TRUE(folder.ok()) << folder.error().text();
    std::filesystem::create_directories(destination.parent_path());
    std::filesystem::copy_file(*folder / "lumeno.sqlite", destination,
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  TempDir dir_;
  core::App app_;
};

}  // namespace lumeno::testing
