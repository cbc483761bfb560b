/*
 * Runs restore_backup on real vault folders and checks what lands in the vault, what is saved
 * first and what stays untouched. Tests on the fixture prepare their backups, close the vault and
 * only then restore, reading the results straight from the files. Tags tell one database copy from
 * another, and snapshots of whole trees show that nothing changed. The auto folder plays two
 * parts: a restore can read from it, and the vault's former state is saved into it. Refused and
 * failed restores are also checked for their exact message.
 */
#include "core/restore.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/backup.h"
#include "core/vault_open.h"
#include "support/backup_vault.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::fake_stamp;
using testing::names_in;
using testing::read_bytes;
using testing::snapshot;
using testing::tags_in;
using testing::TempDir;
using testing::write_bytes;

using RestoreTest = testing::BackupVault;

// The entries of a folder tree that were added, removed or changed between two snapshots.
std::vector<std::string> changed_entries(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after) {
  // Names from before come first, in map order, then the added ones. The second loop takes only
  // names that before lacks, so no name is listed twice, and an empty result means the two trees
  // match.
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    auto now = after.find(name);
    if (now == after.end() || now->second != bytes) changed.push_back(name);
  }
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name)) changed.push_back(name);
  }
  return changed;
}

TEST_F(RestoreTest, RestoreFromStampedSetsReplacesOnlyTheDatabase) {
  add_tag("exported");
  write_bytes(root() / "ops.jsonl", "old\n");
  ASSERT_TRUE(export_backup(app(), outside("exported").string()).ok());
  // Added after the export, so this tag must be gone from the restored database but present in the
  // copy saved under backups/auto. The longer ops.jsonl below must survive, because this kind of
  // set brings back the database alone.
  add_tag("later");
  write_bytes(root() / "ops.jsonl", "old\nnew\n");
  std::string config = read_bytes(root() / "config.toml");
  std::string device_id = app().device_id;
  close();
  // Taken after the export and before the restore, so any difference found later comes from the
  // restore.
  const auto exported = snapshot(outside("exported"));

  Status restored = restore_backup(root(), outside("exported"));
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // successful status.
  ASSERT_TRUE(restored.ok()) << restored.error().text();
  // The backup is only read: no journal or index is left beside it.
  EXPECT_EQ(changed_entries(exported, snapshot(outside("exported"))), std::vector<std::string>{});
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"), std::vector<std::string>{"exported"});
  EXPECT_EQ(read_bytes(root() / "ops.jsonl"), "old\nnew\n");
  EXPECT_EQ(read_bytes(root() / "config.toml"), config);
  // The vault as it was before the restore.
  EXPECT_EQ(tags_in(root() / "backups/auto/lumeno.sqlite"), (std::vector<std::string>{"exported", "later"}));
  EXPECT_EQ(read_bytes(root() / "backups/auto/ops.jsonl"), "old\nnew\n");
  // The full list of names also proves that no working folder of the restore remains in backups.
  EXPECT_EQ(names_in(root() / "backups"),
            (std::vector<std::string>{"auto", "before_delete", "before_export", "before_sync_import", "daily"}));

  // Opening the vault again shows that the restored database works together with the config that
  // was kept, under the same device id.
  reopen();
  EXPECT_EQ(app().device_id, device_id);
}

// Here the source is also the folder that receives the saved vault, so the restore must secure the
// backup's content before it overwrites the folder. The two states end up swapped. Unlike a
// stamped set, the auto folder also brings back ops.jsonl and config.toml.
TEST_F(RestoreTest, RestoreFromTheAutoFolderRestoresItAndSavesTheVaultInItsPlace) {
  add_tag("saved");
  write_bytes(root() / "ops.jsonl", "saved\n");
  ASSERT_TRUE(auto_backup(app()).ok());
  std::string saved_config = read_bytes(root() / "config.toml");

  add_tag("current");
  write_bytes(root() / "ops.jsonl", "saved\ncurrent\n");
  std::string current_config = saved_config;
  // The 8 counts the six letters of manual and both quotes. If the config lacked that value, find
  // would return npos and replace would throw, so the test cannot go on with an unchanged config.
  current_config.replace(current_config.find("\"manual\""), 8, "\"custom\"");
  write_bytes(root() / "config.toml", current_config);
  close();

  Status restored = restore_backup(root(), root() / "backups" / "auto");
  ASSERT_TRUE(restored.ok()) << restored.error().text();
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"), std::vector<std::string>{"saved"});
  EXPECT_EQ(read_bytes(root() / "ops.jsonl"), "saved\n");
  EXPECT_EQ(read_bytes(root() / "config.toml"), saved_config);

  fs::path saved = root() / "backups" / "auto";
  EXPECT_EQ(tags_in(saved / "lumeno.sqlite"), (std::vector<std::string>{"current", "saved"}));
  EXPECT_EQ(read_bytes(saved / "ops.jsonl"), "saved\ncurrent\n");
  EXPECT_EQ(read_bytes(saved / "config.toml"), current_config);
  EXPECT_EQ(names_in(root() / "backups"),
            (std::vector<std::string>{"auto", "before_delete", "before_export", "before_sync_import", "daily"}));
}

// Each copy holds all the tags added up to then, so the restored tag list tells which file was
// chosen. The expected lists are in alphabetical order, not in the order of adding.
TEST_F(RestoreTest, RestoreTakesLumenoSqliteFirstThenTheNewestStampedSet) {
  add_tag("fixed");
  copy_database_to(outside("both") / "lumeno.sqlite");
  add_tag("stamp_one");
  // This copy is newer and holds stamp_one as well, yet the plain lumeno.sqlite beside it must
  // win, which leaves only the tag fixed.
  copy_database_to(outside("both") / ("lumeno_" + fake_stamp(1) + ".sqlite"));
  copy_database_to(outside("stamped") / ("lumeno_" + fake_stamp(1) + ".sqlite"));
  add_tag("stamp_two");
  copy_database_to(outside("stamped") / ("lumeno_" + fake_stamp(2) + ".sqlite"));
  // The copy stamped nine lacks stamp_ten, so choosing it by text order would show up as a missing
  // tag.
  copy_database_to(outside("decade") / ("lumeno_" + fake_stamp(9) + ".sqlite"));
  add_tag("stamp_ten");
  // Ten sorts before nine as text; the stamp's time decides.
  copy_database_to(outside("decade") / ("lumeno_" + fake_stamp(10) + ".sqlite"));
  // No set's name, and characters that would end a URI's path.
  add_tag("odd_name");
  // With no stamped name in the folder, a file that merely fits lumeno_*.sqlite is still accepted.
  // In a SQLite URI a question mark or hash ends the path and a percent sign starts an escape, so
  // an unescaped name would open another file.
  copy_database_to(outside("odd") / "lumeno_100%?#.sqlite");
  close();

  // The restores run one after another on the same vault. Each must replace the tags wholly: the
  // vault holds five before this one and a single tag after it.
  ASSERT_TRUE(restore_backup(root(), outside("both")).ok());
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"), std::vector<std::string>{"fixed"});
  ASSERT_TRUE(restore_backup(root(), outside("stamped")).ok());
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"), (std::vector<std::string>{"fixed", "stamp_one", "stamp_two"}));
  ASSERT_TRUE(restore_backup(root(), outside("decade")).ok());
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"),
            (std::vector<std::string>{"fixed", "stamp_one", "stamp_ten", "stamp_two"}));
  Status odd = restore_backup(root(), outside("odd"));
  ASSERT_TRUE(odd.ok()) << odd.error().text();
  EXPECT_EQ(tags_in(root() / "lumeno.sqlite"),
            (std::vector<std::string>{"fixed", "odd_name", "stamp_one", "stamp_ten", "stamp_two"}));
}

TEST_F(RestoreTest, RefusedRestoresLeaveTheVaultByteForByte) {
  add_tag("vault");
  copy_database_to(outside("good") / "lumeno.sqlite");
  copy_database_to(outside("damaged") / "lumeno.sqlite");
  // The returned text is the integrity report expected at the end of the error message.
  std::string damage = testing::damage_integrity(outside("damaged") / "lumeno.sqlite");
  fs::create_directories(outside("empty"));
  write_bytes(outside("empty") / "lumeno.txt", "not a database name");
  write_bytes(outside("a_file"), "x");
  // A database file of no bytes, a link to a file that is not there, a database that is no
  // vault's, and a folder where the database belongs.
  fs::create_directories(outside("zero"));
  // SQLite opens a file of no bytes as a valid, empty database, so an integrity check alone would
  // not refuse it.
  write_bytes(outside("zero") / "lumeno.sqlite", "");
  fs::create_directories(outside("dangling"));
  const fs::path link_target = outside("elsewhere") / "gone.sqlite";
  fs::create_directories(link_target.parent_path());
  // An open that may create files would follow this link and make the target. The checks after the
  // loop look for that.
  fs::create_symlink(link_target, outside("dangling") / "lumeno.sqlite");
  fs::create_directories(outside("foreign"));
  testing::exec_on(outside("foreign") / "lumeno.sqlite", "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('x')",
                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  fs::create_directories(outside("folder") / "lumeno.sqlite");
  close();

  struct Case {
    const char* label;
    fs::path folder;
    std::string message;
    // Optional step run just before the restore; an empty function means there is none.
    std::function<void()> setup;
  };
  // The order matters for the last case: its setup overwrites the vault's own database with 512
  // bytes that are no SQLite file, and nothing puts it back. Its backup is good, so the refusal
  // comes from the vault's side.
  const std::vector<Case> cases = {
      {"not a directory", outside("a_file"), "backup source must be a directory: " + outside("a_file").string(), {}},
      {"missing", outside("nowhere"), "backup source must be a directory: " + outside("nowhere").string(), {}},
      {"no database", outside("empty"), "no lumeno.sqlite or lumeno_*.sqlite found in " + outside("empty").string(),
       {}},
      {"empty database file", outside("zero"),
       "backup database is empty: " + (outside("zero") / "lumeno.sqlite").string(), {}},
      {"dangling link", outside("dangling"),
       "backup database cannot be read: " + (outside("dangling") / "lumeno.sqlite").string() +
           ": No such file or directory",
       {}},
      {"no vault in the database", outside("foreign"),
       "backup database holds no vault (no workspaces table): " + (outside("foreign") / "lumeno.sqlite").string(), {}},
      {"a folder for the database", outside("folder"),
       "backup database is not a file: " + (outside("folder") / "lumeno.sqlite").string(), {}},
      {"damaged backup", outside("damaged"), "backup sqlite integrity check failed: " + damage, {}},
      {"vault cannot be opened", outside("good"), "file is not a database",
       [&] { write_bytes(root() / "lumeno.sqlite", std::string(512, 'x')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.setup) c.setup();
    // Taken after the setup, so the damage done on purpose does not count as a change made by the
    // restore.
    auto before = snapshot(root());
    Status restored = restore_backup(root(), c.folder);
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
    EXPECT_FALSE(restored.ok());
    // The guard keeps error() away from a status that is ok, and the non-fatal checks let the
    // later cases run.
    if (!restored.ok()) {
      EXPECT_EQ(restored.error().text(), c.message);
    }
  }
  // symlink_status does not follow links, so anything at all under the target's name would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_target))) << "the link's target was made";
  EXPECT_EQ(names_in(link_target.parent_path()), std::vector<std::string>{});
  EXPECT_EQ(names_in(outside("zero")), std::vector<std::string>{"lumeno.sqlite"});
}

// Every file the restore left behind in the vault: its folders in "backups" and its staged
// copies in the root.
std::vector<std::string> restore_leftovers(const fs::path& root) {
  std::vector<std::string> found;
  for (const fs::path& folder : {root, root / "backups"}) {
    // Looks at direct entries only, and throws if the folder does not exist.
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename();
      if (name.starts_with(".restore-")) found.push_back(fs::relative(entry.path(), root));
    }
  }
  // Directory iteration has no fixed order, so the names are sorted to make the lists comparable.
  std::sort(found.begin(), found.end());
  return found;
}

// A disk that fills up while the backup's database is copied in: the vault's own database stays
// whole and opens again, the failure is reported, and no copy is left behind.
TEST(RestoreOnAFullDisk, TheVaultKeepsItsDatabaseAndNothingIsLeftBehind) {
  TempDir dir;
  // 5 << 20 is 5,242,880 bytes. The disk is declared after the folder that holds it and is
  // therefore destroyed first.
  testing::SmallDisk disk(dir.path() / "disk", 5 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path root = dir.path() / "disk" / "vault";
  {
    // The inner block ends the opened vault's life before its file is read and the restore begins.
    auto vault = open_as_user(root);
    ASSERT_TRUE(vault.ok()) << vault.error().text();
    ASSERT_TRUE(vault->db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_kept', 'kept', 0)").ok());
  }
  // A backup of about 3 MB (the text and its index), taken on the big disk.
  const fs::path source = dir.path() / "source";
  {
    auto big = open_as_user(source);
    ASSERT_TRUE(big.ok()) << big.error().text();
    // SQLite's printf repeats the character 1,572,864 times. Stored in the row and again in the
    // index, that makes about 3.1 million bytes, so two such copies cannot fit on the small disk.
    ASSERT_TRUE(big->db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_big', printf('%.*c', 1572864, 'x'), 0)")
                    .ok());
    ASSERT_TRUE(auto_backup(*big).ok());
  }
  const std::string before = read_bytes(root / "lumeno.sqlite");

  Status restored = restore_backup(root, source / "backups" / "auto");
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error().text(),
            "failed to restore sqlite from " + (source / "backups" / "auto" / "lumeno.sqlite").string());
  EXPECT_EQ(read_bytes(root / "lumeno.sqlite"), before);
  EXPECT_EQ(restore_leftovers(root), std::vector<std::string>{});
  // Equal bytes show the file is untouched; opening it shows the vault is usable after the
  // failure.
  auto reopened = open_as_user(root);
  ASSERT_TRUE(reopened.ok()) << reopened.error().text();
  EXPECT_EQ(tags_in(root / "lumeno.sqlite"), std::vector<std::string>{"kept"});
}

// A restore killed half-way leaves its folder and staged copies; the next restore clears them,
// but never those of a restore that is still running (it holds its folder's lock).
TEST_F(RestoreTest, ARestoreClearsWhatKilledRestoresLeftBehind) {
  add_tag("saved");
  ASSERT_TRUE(export_backup(app(), outside("sets").string()).ok());
  close();
  fs::create_directories(root() / "backups" / ".restore-dead01");
  // Three kinds of leftovers follow: a folder with its staged copy, a staged copy whose folder is
  // gone, and a pair whose folder is locked. Only the last pair may survive.
  write_bytes(root() / "backups" / ".restore-dead01" / "lumeno.sqlite", "old copy");
  write_bytes(root() / ".restore-dead01-lumeno.sqlite", "staged");
  write_bytes(root() / ".restore-gone02-ops.jsonl", "staged without its folder");
  fs::create_directories(root() / "backups" / ".restore-live03");
  // A flock belongs to the open file description, so this lock also holds against a restore in the
  // same process that opens the folder anew. The descriptor must stay open until the restore
  // returns, since closing it releases the lock.
  int live = ::open((root() / "backups" / ".restore-live03").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  write_bytes(root() / ".restore-live03-lumeno.sqlite", "staged by a running restore");

  Status restored = restore_backup(root(), outside("sets"));
  ::close(live);
  ASSERT_TRUE(restored.ok()) << restored.error().text();
  EXPECT_EQ(restore_leftovers(root()),
            (std::vector<std::string>{".restore-live03-lumeno.sqlite", "backups/.restore-live03"}));
}

}  // namespace
}  // namespace lumeno::core
