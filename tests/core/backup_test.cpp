/*
 * Runs the vault's backups and inspects the folders they leave: the automatic backup under fixed
 * names, the stamped sets and their pruning, exports, and what remains when a copy is cut short. A
 * test changes the vault, makes a backup, then compares text files by bytes and databases mostly
 * by the tags they hold. The stamp in a name ties a set's files together and gives its age, so
 * pruning and finding a database both depend on the exact form of the names. The later tests limit
 * file sizes, kill a backup in the middle of a write, or use very long paths.
 */
#include "core/backup.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/restore.h"
#include "core/staged_file.h"
#include "core/vault_open.h"
#include "support/backup_vault.h"
#include "support/hostile_files.h"
#include "support/long_path.h"
#include "support/temp_dir.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::snapshot;
using testing::TempDir;
using testing::write_bytes;

// The groups are the time in milliseconds, the process id and 32 lower-case hex digits.
// regex_match needs the whole name to fit, so a suffix such as ".bak" rules a name out.
const std::regex kStampedDatabase("lumeno_([0-9]+)_([0-9]+)_([0-9a-f]{32})\\.sqlite");

using BackupTest = testing::BackupVault;
using testing::fake_stamp;
using testing::names_in;
using testing::tags_in;

TEST_F(BackupTest, AutoBackupReplacesTheFixedNamesAndKeepsWhatHasNoSource) {
  add_tag("first");
  write_bytes(root() / "ops.jsonl", "line1\n");
  auto folder = auto_backup(app());
  ASSERT_TRUE(folder.ok()) << folder.error().text();
  EXPECT_EQ(*folder, root() / "backups" / "auto");
  // The list is exact, so a staged copy or a SQLite journal left behind would fail here too.
  EXPECT_EQ(names_in(*folder), (std::vector<std::string>{"config.toml", "lumeno.sqlite", "ops.jsonl"}));
  EXPECT_EQ(read_bytes(*folder / "ops.jsonl"), "line1\n");
  EXPECT_EQ(read_bytes(*folder / "config.toml"), read_bytes(root() / "config.toml"));
  EXPECT_EQ(tags_in(*folder / "lumeno.sqlite"), std::vector<std::string>{"first"});

  // With the journal gone from the vault, the next backup has nothing to copy for it. The earlier
  // copy must stay, as it may be the last one there is.
  fs::remove(root() / "ops.jsonl");
  add_tag("second");
  ASSERT_TRUE(auto_backup(app()).ok());
  EXPECT_EQ(read_bytes(*folder / "ops.jsonl"), "line1\n");
  EXPECT_EQ(tags_in(*folder / "lumeno.sqlite"), (std::vector<std::string>{"first", "second"}));
}

TEST_F(BackupTest, EachKindWritesStampedSetsIntoItsFolder) {
  const std::vector<std::pair<BackupKind, std::string>> kinds = {{BackupKind::BeforeDelete, "before_delete"},
                                                                 {BackupKind::BeforeExport, "before_export"},
                                                                 {BackupKind::BeforeSyncImport, "before_sync_import"},
                                                                 {BackupKind::Daily, "daily"}};
  write_bytes(root() / "ops.jsonl", "journal\n");
  add_tag("kept");
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(name);
    EXPECT_EQ(backup_kind_name(kind), name);
    // Two sets in a row, likely within one millisecond: the stamps still differ.
    ASSERT_TRUE(create_backup(app(), kind).ok());
    ASSERT_TRUE(create_backup(app(), kind).ok());
    fs::path folder = root() / "backups" / name;
    std::set<std::string> stamps;
    for (const auto& file : names_in(folder)) {
      // Each database leads to the other two files of its set through the shared stamp, so the
      // loop passes over names that are not databases.
      std::smatch match;
      if (!std::regex_match(file, match, kStampedDatabase)) continue;
      EXPECT_EQ(match[2].str(), std::to_string(::getpid()));
      // Cuts the 7 characters of "lumeno_" from the front and the 7 of ".sqlite" from the end, 14
      // in all, which leaves the stamp.
      std::string stamp = file.substr(7, file.size() - 14);
      stamps.insert(stamp);
      EXPECT_EQ(tags_in(folder / file), std::vector<std::string>{"kept"});
      EXPECT_EQ(read_bytes(folder / ("ops_" + stamp + ".jsonl")), "journal\n");
      EXPECT_EQ(read_bytes(folder / ("config_" + stamp + ".toml")), read_bytes(root() / "config.toml"));
    }
    // Two stamps and six files mean two full sets of three; had the stamps been equal, the second
    // backup would have overwritten the first.
    EXPECT_EQ(stamps.size(), 2u);
    EXPECT_EQ(names_in(folder).size(), 6u);
  }
}

// 20 sets older than any real one, the second with only its database, beside files that
// merely look like backups.
struct PruneFixture {
  // Names that each miss the set form by a little: no stamp, a short or upper-case hex part, the
  // ending of another file kind, something after the ending, or a letter in the time. Pruning must
  // leave them alone.
  static const std::vector<std::string>& foreign() {
    static const std::vector<std::string> names = {
        "lumeno_notes.sqlite",
        "ops_2024_backup.jsonl",
        "config_old.toml",
        "ops_1_2_3.jsonl",
        "config_5_1_" + std::string(32, 'A') + ".toml",
        "lumeno_5_1_" + std::string(32, 'a') + ".toml",
        "lumeno_5_1_" + std::string(32, 'a') + ".sqlite.bak",
        "lumeno_x5_1_" + std::string(32, 'a') + ".sqlite",
        "my_notes_2024.txt",
    };
    return names;
  }
  // Writes stamps 1 to 20, so that one real backup makes 21. Set 2 has no journal or
  // configuration, which checks that a set with only its database still counts.
  static void fill(const fs::path& folder) {
    fs::create_directories(folder);
    for (int ms = 1; ms <= 20; ++ms) {
      write_bytes(folder / ("lumeno_" + fake_stamp(ms) + ".sqlite"), "db");
      if (ms == 2) continue;
      write_bytes(folder / ("ops_" + fake_stamp(ms) + ".jsonl"), "ops");
      write_bytes(folder / ("config_" + fake_stamp(ms) + ".toml"), "config");
    }
    for (const auto& name : foreign()) write_bytes(folder / name, "mine");
    // The exact form, but a folder: not a file of a set.
    fs::create_directories(folder / ("lumeno_" + fake_stamp(0) + ".sqlite"));
  }
  // Holds after exactly one backup has been added to a filled folder: stamp 1 is gone, stamps 2 to
  // 20 remain, and the new set makes 20 again.
  static void expect_pruned_once(const fs::path& folder) {
    auto names = names_in(folder);
    std::set<std::string> present(names.begin(), names.end());
    for (const auto& name : foreign()) EXPECT_TRUE(present.count(name)) << name;
    EXPECT_TRUE(present.count("lumeno_" + fake_stamp(0) + ".sqlite"));
    // Tries each prefix with each ending, nine names in all, so no file with the oldest stamp can
    // remain.
    for (const char* prefix : {"lumeno_", "ops_", "config_"}) {
      for (const char* ext : {".sqlite", ".jsonl", ".toml"}) {
        EXPECT_FALSE(present.count(prefix + fake_stamp(1) + ext)) << prefix << ext;
      }
    }
    EXPECT_TRUE(present.count("lumeno_" + fake_stamp(2) + ".sqlite"));
    EXPECT_TRUE(present.count("config_" + fake_stamp(3) + ".toml"));
    int sets = 0;
    for (const auto& name : names) {
      std::string stamp;
      // The folder named like set 0 parses as a database name, so without the regular-file test
      // the count would be 21.
      if (name.starts_with("lumeno_") && parse_backup_file_name(name, &stamp) && fs::is_regular_file(folder / name)) {
        ++sets;
      }
    }
    EXPECT_EQ(sets, 20);
  }
};

TEST_F(BackupTest, TheTwentyFirstSetPrunesTheOldestAndNothingElse) {
  fs::path folder = root() / "backups" / "before_delete";
  PruneFixture::fill(folder);
  // Creating the backup prunes by itself; no separate call is made.
  ASSERT_TRUE(create_backup(app(), BackupKind::BeforeDelete).ok());
  PruneFixture::expect_pruned_once(folder);
}

TEST(BackupFileNames, OnlyTheExactSetFormTakesPart) {
  const std::string hex(32, 'f');
  struct Case {
    std::string name;
    bool is_set_file;
  };
  // Each prefix goes with one ending. The hex part is exactly 32 lower-case digits, neither number
  // may be empty, and a third number is one too many.
  const std::vector<Case> cases = {
      {"lumeno_1_2_" + hex + ".sqlite", true},
      {"ops_1_2_" + hex + ".jsonl", true},
      {"config_1_2_" + hex + ".toml", true},
      {"lumeno_1_2_" + hex + ".jsonl", false},
      {"ops_1_2_" + hex + ".toml", false},
      {"lumeno_1_2_" + std::string(31, 'f') + ".sqlite", false},
      {"lumeno_1_2_" + std::string(33, 'f') + ".sqlite", false},
      {"lumeno_1_2_" + std::string(32, 'F') + ".sqlite", false},
      {"lumeno__2_" + hex + ".sqlite", false},
      {"lumeno_1__" + hex + ".sqlite", false},
      {"lumeno_1_2_3_" + hex + ".sqlite", false},
      {"lumeno_notes.sqlite", false},
      {"config_old.toml", false},
      {"Lumeno_1_2_" + hex + ".sqlite", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stamp;
    EXPECT_EQ(parse_backup_file_name(c.name, &stamp), c.is_set_file);
    if (c.is_set_file) {
      // The stamp comes back without prefix and ending, so the three files of one set yield the
      // same text and can be grouped by it.
      EXPECT_EQ(stamp, "1_2_" + hex);
    }
  }
}

// What a backup cut short leaves (its staged copies, the journal SQLite keeps beside one) is
// no set to pruning, no database to a restore, and the only thing the next backup clears.
TEST(BackupPartialCopies, AreNeitherSetsNorDatabasesAndTheirNamesAreRecognised) {
  TempDir dir;
  const fs::path folder = dir.path() / "sets";
  fs::create_directories(folder);
  // Twenty sets is exactly what pruning keeps. If one partial copy counted as a set, the count
  // would reach 21 and stamp 1 would be deleted.
  for (int ms = 1; ms <= 20; ++ms) write_bytes(folder / ("lumeno_" + fake_stamp(ms) + ".sqlite"), "db");
  std::vector<std::string> partial;
  for (const char* name : {"lumeno_", "ops_", "config_"}) {
    // The first letter of the prefix picks the ending that belongs to it.
    const char* ext = name[0] == 'l' ? ".sqlite" : name[0] == 'o' ? ".jsonl" : ".toml";
    partial.push_back(partial_copy_path(folder / (name + fake_stamp(30) + ext)).filename());
  }
  partial.push_back(partial_copy_path(folder / "lumeno.sqlite").filename());
  // The first entry is the staged database, and SQLite names a database's rollback journal by
  // adding "-journal" to its name.
  partial.push_back(partial.front() + "-journal");
  for (const auto& name : partial) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_partial_copy_name(name));
    EXPECT_FALSE(parse_backup_file_name(name));
    write_bytes(folder / name, "cut");
  }
  ASSERT_TRUE(prune_backups(folder).ok());
  // Five partial names beside 20 databases: pruning removes neither kind, so 25 files remain.
  EXPECT_EQ(names_in(folder).size(), 20u + partial.size());
  auto database = find_backup_database(folder);
  ASSERT_TRUE(database.ok()) << database.error().text();
  // The staged database carries stamp 30, newer than any set, yet the search returns the newest
  // whole one, stamp 20.
  EXPECT_EQ(database->filename(), "lumeno_" + fake_stamp(20) + ".sqlite");

  const std::string hex(32, 'a');
  // Near misses of the partial form: no leading dot, too few hex digits, upper-case digits, or a
  // suffix other than "-journal". Clearing goes by this form, so a loose match would put a user's
  // own files at risk.
  const std::vector<std::string> others = {".hidden",
                                           "ops.jsonl",
                                           ".ops.jsonl.partial_1234",
                                           ".ops.jsonl.partial_" + std::string(32, 'A'),
                                           "ops.jsonl.partial_" + hex,
                                           ".ops.jsonl.partial_" + hex + "-old"};
  for (const std::string& name : others) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_partial_copy_name(name));
  }
}

TEST_F(BackupTest, ExportWithoutAFolderGoesToTheWorkspaceFolder) {
  auto folder = export_backup(app(), std::nullopt);
  ASSERT_TRUE(folder.ok()) << folder.error().text();
  EXPECT_EQ(*folder, root() / "backup" / "Default");
  auto names = names_in(*folder);
  ASSERT_EQ(names.size(), 2u);  // no journal yet
  std::smatch match;
  // The names are sorted, so the configuration comes first and the database second. The line after
  // this one checks that both carry the same stamp.
  ASSERT_TRUE(std::regex_match(names[1], match, kStampedDatabase)) << names[1];
  EXPECT_EQ(names[0], "config_" + names[1].substr(7, names[1].size() - 14) + ".toml");
}

TEST_F(BackupTest, ExportToANamedFolderPrunesOnlyThatFolder) {
  // Both folders start with the same 20 sets. Only the named one receives a 21st, so stamp 1 must
  // survive in the workspace's default folder.
  PruneFixture::fill(outside("mine"));
  PruneFixture::fill(root() / "backup" / "Default");
  write_bytes(root() / "ops.jsonl", "journal\n");
  auto folder = export_backup(app(), outside("mine").string());
  ASSERT_TRUE(folder.ok()) << folder.error().text();
  EXPECT_EQ(*folder, outside("mine"));
  PruneFixture::expect_pruned_once(outside("mine"));
  EXPECT_TRUE(fs::exists(root() / "backup" / "Default" / ("lumeno_" + fake_stamp(1) + ".sqlite")));
}

// SQLite can read a name that starts with "file:" as a URI. The export must treat it as an
// ordinary relative folder, here one inside the directory made current for the call.
TEST_F(BackupTest, ARelativeExportFolderStartingWithFileIsAFolderName) {
  fs::path cwd = fs::current_path();
  fs::current_path(outside(""));
  auto folder = export_backup(app(), "file:exports");
  // Restored before the first assertion, since a failing ASSERT returns at once and would leave
  // later tests in the wrong directory.
  fs::current_path(cwd);
  ASSERT_TRUE(folder.ok()) << folder.error().text();
  // The folder is returned as it was given, still relative; the files are then looked up by their
  // absolute path.
  EXPECT_EQ(*folder, fs::path("file:exports"));
  auto names = names_in(outside("file:exports"));
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return std::regex_match(n, kStampedDatabase); }),
            1);
}

TEST_F(BackupTest, ExportNeedsAWorkspaceNameEvenWithAFolder) {
  // Without a workspace row there is no name to read. The export fails even when a folder is
  // given, and it fails before that folder is created.
  ASSERT_TRUE(app().db->exec("DELETE FROM workspaces").ok());
  for (const auto& folder : {std::optional<std::string>(), std::optional<std::string>(outside("x").string())}) {
    SCOPED_TRACE(folder.value_or("(default)"));
    auto exported = export_backup(app(), folder);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error().text(), "failed to read workspace name");
  }
  EXPECT_FALSE(fs::exists(outside("x")));
}

TEST_F(BackupTest, AWorkspaceNameIsAFolderNameOnlyWhenItIsOnePlainComponent) {
  // Joined to the backup folder, "../escape" and ".." climb out of it, "/abs" replaces the whole
  // path, "a/b" adds a level, and "." and "" mean the folder itself.
  for (const std::string name : {"../escape", "a/b", "/abs", "..", ".", ""}) {
    SCOPED_TRACE(name);
    auto rename = app().db->prepare("UPDATE workspaces SET name = ?1");
    ASSERT_TRUE(rename.ok());
    rename->bind(1, name);
    ASSERT_TRUE(rename->run().ok());
    auto exported = export_backup(app(), std::nullopt);
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error().text(), "workspace name cannot be used as a folder name: " + name);
  }
  // is_empty throws when the path does not exist, so this also requires the "backup" folder to be
  // there. The next two lines look at the places where "../escape" could have landed.
  EXPECT_TRUE(fs::is_empty(root() / "backup"));
  EXPECT_FALSE(fs::exists(root() / "escape"));
  EXPECT_FALSE(fs::exists(outside("escape")));

  // Spaces and non-ASCII characters are no obstacle: the name is still one plain component and is
  // used unchanged.
  ASSERT_TRUE(app().db->exec("UPDATE workspaces SET name = 'My ideas ✓'").ok());
  auto exported = export_backup(app(), std::nullopt);
  ASSERT_TRUE(exported.ok()) << exported.error().text();
  EXPECT_EQ(*exported, root() / "backup" / "My ideas ✓");
}

// A database that is gone, empty or a dangling link is made anew at the next opening; the
// start-up backup must not then replace the last good backup with the empty vault.
TEST_F(BackupTest, AnEmptiedDatabaseDoesNotOverwriteTheLastGoodBackup) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> lose;
  };
  const std::vector<Case> cases = {
      {"emptied", [](const fs::path& db) { write_bytes(db, ""); }},
      {"deleted", [](const fs::path& db) { fs::remove(db); }},
      {"dangling link", [](const fs::path& db) { fs::remove(db); fs::create_symlink(db.string() + ".gone", db); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root());
    reopen();
    add_tag("precious");
    write_bytes(root() / "ops.jsonl", "precious\n");
    ASSERT_TRUE(auto_backup(app()).ok());
    // The bytes of the backup that must survive, kept to show later that it was set aside
    // unaltered and not written again.
    const std::string good = read_bytes(root() / "backups/auto/lumeno.sqlite");
    close();
    c.lose(root() / "lumeno.sqlite");
    // A write-ahead log left behind could still hold the old rows, so it and its index go too, and
    // the next opening finds nothing of the lost database.
    fs::remove(root() / "lumeno.sqlite-wal");
    fs::remove(root() / "lumeno.sqlite-shm");

    // This opening creates the empty database, and the first automatic backup after it has to know
    // that.
    reopen();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(auto_backup(app()).ok());
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> names = names_in(root() / "backups/auto");
    // config, lumeno and ops, each under its own name and as the kept set's.
    ASSERT_EQ(names.size(), 6u) << ::testing::PrintToString(names);
    // The sorted order is config.toml, config_{stamp}.toml, lumeno.sqlite, lumeno_{stamp}.sqlite,
    // ops.jsonl, ops_{stamp}.jsonl, because a dot sorts before an underscore. Index 3 is therefore
    // the database that was set aside.
    const std::string kept = names[3];  // "lumeno.sqlite" sorts before "lumeno_{stamp}.sqlite"
    ASSERT_TRUE(std::regex_match(kept, kStampedDatabase)) << kept;
    EXPECT_EQ(read_bytes(root() / "backups/auto" / kept), good);
    // The fixed name now holds the new, empty vault, so the old rows exist only in the set that
    // was kept.
    EXPECT_EQ(tags_in(root() / "backups/auto/lumeno.sqlite"), std::vector<std::string>{});
    EXPECT_EQ(said, "the vault's database was made anew; the earlier automatic backup is kept as " +
                        (root() / "backups/auto" / kept).string() + "\n");
    // Later backups of this opening refresh the automatic backup as usual.
    ASSERT_TRUE(auto_backup(app()).ok());
    // Still six files: the set-aside happens once for an opening, or each later backup would add
    // another three.
    EXPECT_EQ(names_in(root() / "backups/auto").size(), 6u);
  }
}

// What a backup folder holds after a backup that may have been cut short.
struct FolderCopies {
  std::vector<std::string> fresh;      // whole copies of the vault's files as they are now
  std::vector<std::string> leftovers;  // staged copies a cut backup left
};

// Every file in `folder` must be a whole copy: unchanged from `earlier`, or the vault's file as
// it is now (a database: the vault's rows); staged copies are only counted.
FolderCopies check_copies(const fs::path& folder, const fs::path& root,
                          const std::map<std::string, std::string>& earlier) {
  FolderCopies found;
  for (const std::string& name : names_in(folder)) {
    SCOPED_TRACE(name);
    // Tested first, because a staged copy may be cut anywhere and must not be opened or compared
    // as a whole one.
    if (is_partial_copy_name(name)) {
      found.leftovers.push_back(name);
      continue;
    }
    auto before = earlier.find(name);
    // A copy that is byte for byte what it was before counts as neither fresh nor left over.
    if (before != earlier.end() && before->second == read_bytes(folder / name)) continue;
    // Databases are compared by their rows, since a copy made by SQLite need not match the live
    // file's bytes. Opening it also shows that it is readable.
    if (name.ends_with(".sqlite")) {
      EXPECT_EQ(tags_in(folder / name), tags_in(root / "lumeno.sqlite"));
    } else if (name.ends_with(".jsonl")) {
      EXPECT_EQ(read_bytes(folder / name), read_bytes(root / "ops.jsonl"));
    } else if (name.ends_with(".toml")) {
      EXPECT_EQ(read_bytes(folder / name), read_bytes(root / "config.toml"));
    } else {
      ADD_FAILURE() << "not a copy of a vault file";
    }
    found.fresh.push_back(name);
  }
  return found;
}

bool any_starts_with(const std::vector<std::string>& names, const std::string& prefix) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); });
}

// A backup whose write into one of its copies fails, or is killed there, leaves the earlier copy
// of that name whole and no cut file under a backup's name; the next backup clears what the
// killed one left and writes the copy whole. Every copy is cut once, in the automatic backup
// and in a set.
TEST_F(BackupTest, ABackupCutShortLeavesWholeCopiesAndTheNextClearsWhatItLeft) {
  // The cap is 1 MiB. Just one vault file grows past it in each case, so the copy that gets cut is
  // known beforehand.
  constexpr rlim_t kCap = 1 << 20;
  struct Case {
    const char* label;
    bool stamped;          // a set of "before_delete", else the automatic backup
    std::string grown;     // the vault file that outgrows the cap, so its copy is the one cut
    std::string cut_name;  // how the name of that copy begins
    std::string message;   // the failure when the write fails instead
  };
  const std::vector<Case> cases = {
      {"auto database", false, "lumeno.sqlite", "lumeno.sqlite", "SQLite auto backup failed"},
      {"auto journal", false, "ops.jsonl", "ops.jsonl", "failed to auto backup ops.jsonl"},
      {"auto configuration", false, "config.toml", "config.toml", "failed to auto backup config.toml"},
      {"set database", true, "lumeno.sqlite", "lumeno_", "SQLite backup failed for kind: before_delete"},
      {"set journal", true, "ops.jsonl", "ops_", "failed to backup ops.jsonl"},
      {"set configuration", true, "config.toml", "config_", "failed to backup config.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root());
    reopen();
    const fs::path folder = root() / "backups" / (c.stamped ? "before_delete" : "auto");
    // Gives both kinds of backup one result type, so the steps below are the same for each case.
    // The folder path of an automatic backup is dropped.
    auto back_up = [&c](App& app) -> Status {
      if (c.stamped) return create_backup(app, BackupKind::BeforeDelete);
      auto done = auto_backup(app);
      return done.ok() ? Status() : Status(done.release_error());
    };
    add_tag("earlier");
    write_bytes(root() / "ops.jsonl", "earlier\n");
    ASSERT_TRUE(back_up(app()).ok());
    // Taken after a good backup, this is what the folder's earlier copies must still match once a
    // later one is cut.
    const auto earlier = snapshot(folder);

    add_tag("later");
    // One and a half times the cap, 1572864 bytes, so the write of the copy crosses the limit
    // partway through.
    const std::string big(kCap + kCap / 2, 'x');
    if (c.grown == "lumeno.sqlite") {
      ASSERT_TRUE(app().db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_big', '" + big + "', 0)").ok());
    } else if (c.grown == "ops.jsonl") {
      write_bytes(root() / "ops.jsonl", "earlier\n" + big + "\n");
    } else {
      // The filler is a TOML comment, so the configuration stays readable when the vault is opened
      // again.
      write_bytes(root() / "config.toml", read_bytes(root() / "config.toml") + "# " + big + "\n");
    }

    {
      // The cap covers this block alone. It has to be lifted before the vault is opened again and
      // before the last backup, which writes the large copy in full.
      testing::FileSizeCap cap(kCap);
      Status failed = back_up(app());
      ASSERT_FALSE(failed.ok());
      EXPECT_EQ(failed.error().text(), c.message);
    }
    // A backup that fails but keeps running removes its own staged copies; those that remain
    // further down come from the killed one.
    EXPECT_EQ(check_copies(folder, root(), earlier).leftovers, std::vector<std::string>{});

    close();
    int signal = testing::killed_at_write_past(kCap, [&](auto cap_writes) {
      // The run that gets killed opens the vault itself and sets the cap afterwards, so the
      // opening's own writes cannot trigger the signal. If the opening fails, no signal comes and
      // the check below reports it.
      auto vault = open_as_user(root());
      if (!vault.ok()) return;
      cap_writes();
      (void)back_up(*vault);
    });
    // The system sends SIGXFSZ for a write past the file size limit, so this shows that the run
    // died inside the write and not for some other reason.
    ASSERT_EQ(signal, SIGXFSZ);
    FolderCopies cut = check_copies(folder, root(), earlier);
    ASSERT_FALSE(cut.leftovers.empty());
    // Leftovers start with a dot and then the name of the enlarged copy, such as ".ops_" for a
    // set's journal, so no other copy was left unfinished.
    for (const auto& name : cut.leftovers) EXPECT_TRUE(name.starts_with("." + c.cut_name)) << name;
    for (const auto& name : cut.leftovers) EXPECT_FALSE(parse_backup_file_name(name)) << name;
    // After the kill a restore must still find a whole database, here the one from the earlier
    // backup.
    auto database = find_backup_database(folder);
    ASSERT_TRUE(database.ok()) << database.error().text();
    EXPECT_FALSE(is_partial_copy_name(database->filename().native())) << *database;

    reopen();
    ASSERT_TRUE(back_up(app()).ok());
    FolderCopies next = check_copies(folder, root(), earlier);
    EXPECT_EQ(next.leftovers, std::vector<std::string>{});
    // The enlarged file must be among the fresh copies; an unchanged earlier copy would also pass
    // check_copies, but it would not be listed here.
    EXPECT_TRUE(any_starts_with(next.fresh, c.cut_name)) << ::testing::PrintToString(next.fresh);
  }
}

// SQLite opens a database whose path, with the 8 bytes of its journal's suffix, fits in 512
// bytes: a vault of 490 bytes at most. Every vault that opens is backed up, whatever the length
// of its backups' names below it, and its backups can be restored; a longer one says why it
// cannot be opened.
TEST(LongVaultPath, EveryVaultThatOpensIsBackedUpAndALongerOneSaysWhy) {
  TempDir dir;
  // Read from a copy: the test's own connections take the paths as SQLite does.
  auto tags_of = [&dir](const fs::path& database) {
    // Copied to a short path first, because the backup's own path may be longer than a plain
    // SQLite connection accepts.
    fs::copy_file(database, dir.path() / "look.sqlite", fs::copy_options::overwrite_existing);
    return tags_in(dir.path() / "look.sqlite");
  };
  // "/lumeno.sqlite" adds 14 bytes, so 490 gives 504, and the 8 of "-journal" bring it to 512.
  // Even at 480 the automatic backup's path has 507 bytes, over the 504 that a database path may
  // have, so both lengths test backups below a vault that itself opens.
  for (size_t length : {480u, 490u}) {
    SCOPED_TRACE(length);
    const fs::path root = testing::path_of_length(dir.path() / std::to_string(length), length);
    ASSERT_EQ(root.native().size(), length);
    {
      // The block ends the life of the opened vault, so the restore below replaces the database of
      // a vault that is closed.
      auto opened = open_as_user(root);
      ASSERT_TRUE(opened.ok()) << opened.error().text();
      App& app = *opened;
      ASSERT_TRUE(app.db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_kept', 'kept', 0)").ok());
      auto automatic = auto_backup(app);
      ASSERT_TRUE(automatic.ok()) << automatic.error().text_with_causes();
      Status before_delete = create_backup(app, BackupKind::BeforeDelete);
      ASSERT_TRUE(before_delete.ok()) << before_delete.error().text_with_causes();
      auto exported = export_backup(app, std::nullopt);
      ASSERT_TRUE(exported.ok()) << exported.error().text_with_causes();
      EXPECT_EQ(tags_of(root / "backups/auto/lumeno.sqlite"), std::vector<std::string>{"kept"});
      // Both folders hold stamped sets, whose names are much longer than the fixed ones, and the
      // database must still be found and read in each.
      for (const fs::path& folder : {root / "backups/before_delete", *exported}) {
        auto database = find_backup_database(folder);
        ASSERT_TRUE(database.ok()) << database.error().text();
        EXPECT_TRUE(std::regex_match(database->filename().string(), kStampedDatabase)) << *database;
        EXPECT_EQ(tags_of(*database), std::vector<std::string>{"kept"});
      }
    }
    Status restored = restore_backup(root, root / "backups/before_delete");
    ASSERT_TRUE(restored.ok()) << restored.error().text_with_causes();
    EXPECT_EQ(tags_of(root / "lumeno.sqlite"), std::vector<std::string>{"kept"});
  }

  // One byte more: 491 and 14 make 505. The error has to give the path and both numbers, not just
  // SQLite's bare refusal.
  const fs::path too_long = testing::path_of_length(dir.path() / "491", 491);
  auto opened = open_as_user(too_long);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().text(), "unable to open database file " + (too_long / "lumeno.sqlite").string() +
                                       ": the path is 505 bytes long, and SQLite takes at most 504");
}

TEST(RemoveIfPresent, OnlyAMissingFileIsPassedOver) {
  TempDir dir;
  // A missing file counts as success, so callers can clear side files without checking for them
  // first.
  EXPECT_TRUE(remove_if_present(dir.path() / "missing-wal").ok());
  write_bytes(dir.path() / "present-wal", "x");
  EXPECT_TRUE(remove_if_present(dir.path() / "present-wal").ok());
  EXPECT_FALSE(fs::exists(dir.path() / "present-wal"));
  // A folder with something in it cannot be removed by a plain remove, whatever the user's rights,
  // so the failure is certain and is not that of a missing file.
  fs::create_directories(dir.path() / "busy-wal" / "inside");
  Status removed = remove_if_present(dir.path() / "busy-wal");
  ASSERT_FALSE(removed.ok());
  EXPECT_TRUE(removed.error().text().starts_with("failed to remove " + (dir.path() / "busy-wal").string()));
  // The removal is not recursive: what lies inside the folder is still there after the failure.
  EXPECT_TRUE(fs::exists(dir.path() / "busy-wal" / "inside"));
}

}  // namespace
}  // namespace lumeno::core
