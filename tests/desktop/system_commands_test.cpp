/*
 * Exercises the commands that reach beyond the database into the vault's folders: notes exported
 * for Obsidian, agent proposals, backups and restores, and the welcome marker. The tests share a
 * fixture whose harness runs the commands on a vault, and they check the answer, then the files on
 * disk and often the database rows. Refusals matter as much as successes here, so many tests
 * confirm that no file was written, moved or overwritten. The restore tests go further and check
 * that later commands work on the restored database.
 */
#include "desktop/commands/system_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/idea_queries.h"
#include "core/vault_open.h"
#include "support/command_harness.h"
#include "support/vault_files.h"

namespace lumeno::desktop {
namespace {

namespace fs = std::filesystem;
using core::Json;
using testing::add_idea;
using testing::kInternalError;
using testing::payload;
using testing::read_bytes;
using testing::write_bytes;

// gtest builds a new fixture object for each test, so host_ is constructed anew every time and
// what one test adds is not carried into the next.
class SystemCommandsTest : public ::testing::Test {
 protected:
  // The titles that idea_list answers, sorted.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const Json& idea : host_.value("idea_list")) out.push_back(idea["title"]);
    // Sorting lets the tests compare whole lists without depending on the order in which idea_list
    // answers.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Tests that place proposals here call create_directories first, so they do not rely on the
  // folder being there already.
  fs::path proposals() const { return host_.vault() / "agent" / "proposals"; }

  testing::CommandHarness host_;
};

TEST_F(SystemCommandsTest, export_obsidian_writes_once_and_refuses_the_second_time) {
  std::string id = add_idea(host_, "Hello, World!");
  Json first = host_.value("export_obsidian", {{"idea", id}});
  ASSERT_TRUE(first.is_string());
  fs::path note = first.get<std::string>();
  // The file name is the title in lower case with its punctuation dropped and words joined by
  // hyphens, then the id: "Hello, World!" becomes "hello-world-" plus the id.
  EXPECT_EQ(note, host_.vault() / "exports" / "obsidian" / ("hello-world-" + id + ".md"));
  std::string bytes = read_bytes(note);
  EXPECT_TRUE(bytes.starts_with("---\nsource: Lumeno\nlumeno_id: " + id + "\nstatus: inbox\n")) << bytes;

  // A null output means the default folder, so this call aims at the note just written. It is
  // refused instead of overwriting: the bytes stay the same and only the first export is logged.
  EXPECT_EQ(host_.rejection("export_obsidian", {{"idea", id}, {"output", nullptr}}), kInternalError);
  EXPECT_EQ(read_bytes(note), bytes);
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'export.obsidian'"), 1);
}

TEST_F(SystemCommandsTest, export_obsidian_outputs_and_refusals) {
  std::string id = add_idea(host_, "Out");
  testing::TempDir outside;
  // The link lies inside the vault but leads out of it, so comparing path text alone would let
  // "linked/notes" through.
  fs::create_directory_symlink(outside.path(), host_.vault() / "linked");
  const std::string outside_vault = payload("export path must be within the vault directory", "validation_error");

  struct Case {
    const char* label;
    Json args;
    std::string rejection;
  };
  // The NUL case passes the length 12 so that the bytes after the NUL survive: five of "notes",
  // the NUL and six of "/../..". Read as a C string it would be just "notes", a path inside the
  // vault.
  const std::vector<Case> refused = {
      {"climbs out", {{"idea", id}, {"output", "../elsewhere"}}, outside_vault},
      {"absolute outside", {{"idea", id}, {"output", outside.path().string()}}, outside_vault},
      {"through a link", {{"idea", id}, {"output", "linked/notes"}}, outside_vault},
      {"NUL in the output", {{"idea", id}, {"output", std::string("notes\0/../..", 12)}}, outside_vault},
      {"malformed id", {{"idea", "todo_1"}}, kInternalError},
      {"no such idea", {{"idea", "idea_missing"}}, payload("idea not found: idea_missing", "not_found")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection("export_obsidian", c.args), c.rejection);
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // The backup comes before the idea is looked up.
  EXPECT_FALSE(fs::is_empty(host_.vault() / "backups" / "before_export"));

  // A relative output is taken from the vault's root, and the missing folders notes and sub are
  // created.
  Json inside = host_.value("export_obsidian", {{"idea", id}, {"output", "notes/sub"}});
  EXPECT_EQ(fs::path(inside.get<std::string>()), host_.vault() / "notes" / "sub" / ("out-" + id + ".md"));
}

TEST_F(SystemCommandsTest, agent_proposals_listed_accepted_and_rejected) {
  EXPECT_EQ(host_.value("agent_proposal_list"), Json::array());
  fs::create_directories(proposals());
  write_bytes(proposals() / "a.json", R"({"type":"idea.create","title":" From an agent ","body":"b"})");
  write_bytes(proposals() / "b.json", "{");
  // Opening a FIFO for reading normally blocks until a writer appears, so a listing that opened
  // every .json name could hang here. The FIFO must be left out, which is why two entries are
  // expected and not three.
  ASSERT_EQ(::mkfifo((proposals() / "c.json").c_str(), 0644), 0);

  Json listed = host_.value("agent_proposal_list");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["file"], "a.json");
  EXPECT_EQ(listed[0]["title"], " From an agent ");
  // A file that does not parse is still listed, with an error in place of its content, so that it
  // can be rejected by name.
  EXPECT_TRUE(listed[1]["error"].get<std::string>().starts_with("invalid proposal json: "));

  Json accepted = host_.value("agent_proposal_accept", {{"file", "a.json"}});
  ASSERT_TRUE(accepted.is_object());
  ASSERT_EQ(accepted.size(), 1u);
  Json idea = host_.value("idea_get", {{"id", accepted["created_idea_id"]}});
  // The listing shows the title with its outer blanks, while the created idea has them trimmed.
  EXPECT_EQ(idea["title"], "From an agent");
  EXPECT_EQ(idea["source"], "agent-proposal");
  EXPECT_FALSE(fs::exists(proposals() / "a.json"));

  // Rejecting works even for a proposal that is not valid JSON, and an empty reason is accepted.
  EXPECT_EQ(host_.value("agent_proposal_reject", {{"file", "b.json"}, {"reason", ""}}), nullptr);
  EXPECT_FALSE(fs::exists(proposals() / "b.json"));
  int results = 0;
  for (const auto& entry : fs::directory_iterator(host_.vault() / "agent" / "outbox")) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("b.rejected.")) {
      Json document = Json::parse(read_bytes(entry.path()));
      // Text that could not be parsed is kept under "raw", so the result document is valid JSON
      // and still holds what the agent wrote.
      EXPECT_EQ(document["proposal"], (Json{{"raw", "{"}}));
      EXPECT_EQ(document["result"], "");
    }
    ++results;
  }
  EXPECT_EQ(results, 2);  // one document per decision, nothing parked
}

TEST_F(SystemCommandsTest, agent_proposal_refusals) {
  fs::create_directories(proposals());
  // One character over the title limit of 200, so the file is a well-formed proposal that fails
  // only when the idea is created.
  const std::string long_title = R"({"type":"idea.create","title":")" + std::string(201, 'x') + R"("})";
  write_bytes(proposals() / "long.json", long_title);
  write_bytes(proposals() / "p.json", R"({"type":"idea.create","title":"t"})");

  struct Case {
    const char* label;
    const char* command;
    Json args;
    std::string rejection;
  };
  // Two of the names would reach the existing p.json if treated loosely: "../proposals/p.json"
  // resolves to it, and the name with a NUL would be cut to it. Both must be refused, not
  // shortened or resolved.
  const std::vector<Case> cases = {
      {"refused by the idea creation", "agent_proposal_accept", {{"file", "long.json"}},
       payload("title exceeds 200 characters", "validation_error")},
      {"a folder part", "agent_proposal_accept", {{"file", "../proposals/p.json"}}, kInternalError},
      {"a NUL cuts nothing short", "agent_proposal_accept", {{"file", std::string("p.json\0.txt", 10)}},
       kInternalError},
      {"missing", "agent_proposal_reject", {{"file", "gone.json"}, {"reason", "r"}}, kInternalError},
      {"not .json", "agent_proposal_reject", {{"file", "p.txt"}, {"reason", "r"}}, kInternalError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection(c.command, c.args), c.rejection);
  }
  // A proposal that could not be accepted stays in place byte for byte, and no idea is left half
  // made.
  EXPECT_EQ(read_bytes(proposals() / "long.json"), long_title);
  EXPECT_TRUE(fs::exists(proposals() / "p.json"));
  EXPECT_EQ(host_.count("SELECT COUNT(*) FROM ideas"), 0);
  EXPECT_EQ(host_.rejection("agent_proposal_reject", {{"file", "p.json"}}),
            "invalid args `reason` for command `agent_proposal_reject`: command agent_proposal_reject missing "
            "required key reason");
}

TEST_F(SystemCommandsTest, backup_auto_and_backup_export_answer_their_folders) {
  const Json auto_folder = (host_.vault() / "backups" / "auto").string();
  EXPECT_EQ(host_.value("backup_auto"), auto_folder);
  // The automatic backup answers the same folder on each call, so a later one takes the place of
  // the earlier.
  EXPECT_EQ(host_.value("backup_auto"), auto_folder);
  EXPECT_TRUE(fs::exists(host_.vault() / "backups" / "auto" / "lumeno.sqlite"));

  EXPECT_EQ(host_.value("backup_export"), (host_.vault() / "backup" / "Default").string());
  testing::TempDir elsewhere;
  fs::path target = elsewhere.path() / "sets";
  // Unlike export_obsidian, this command accepts a folder outside the vault, creates it and
  // answers the path it was given.
  EXPECT_EQ(host_.value("backup_export", {{"output", target.string()}}), target.string());
  EXPECT_FALSE(fs::is_empty(target));

  // Cut at the NUL, the path would end in "x"; the check below confirms that no such folder was
  // made.
  EXPECT_EQ(host_.rejection("backup_export", {{"output", (target / std::string("x\0y", 3)).string()}}),
            payload("backup path must not contain a NUL character", "bad_request"));
  EXPECT_FALSE(fs::exists(target / "x"));
}

TEST_F(SystemCommandsTest, backup_restore_refuses_what_is_no_backup_folder) {
  // A save taken before a restore would hold the idea added after this backup.
  host_.value("backup_auto");
  add_idea(host_, "kept");
  fs::path file = host_.vault() / "config.toml";
  fs::path empty = host_.vault() / "empty";
  fs::create_directories(empty);
  // A database file of no bytes, and a link to a database that is not there.
  testing::TempDir outside;
  fs::create_directories(outside.path() / "zero");
  write_bytes(outside.path() / "zero" / "lumeno.sqlite", "");
  fs::create_directories(outside.path() / "dangling");
  const fs::path link_target = outside.path() / "gone.sqlite";
  // SQLite opened with its usual create flag would make the missing file at the link's target, so
  // this case also guards against a probe that writes.
  fs::create_symlink(link_target, outside.path() / "dangling" / "lumeno.sqlite");
  const std::string saved = read_bytes(host_.vault() / "backups" / "auto" / "lumeno.sqlite");
  const std::string not_a_directory = payload("restore path must be a directory", "bad_request");

  struct Case {
    const char* label;
    std::string path;
    std::string rejection;
  };
  // The first three cases fail because the path is no directory, with a bad_request payload. The
  // other three are directories whose lumeno.sqlite is missing, empty or a dead link, and get the
  // internal error. Cut at its NUL, the third path would name the vault folder, which does exist.
  const std::vector<Case> cases = {
      {"a file", file.string(), not_a_directory},
      {"nothing there", (host_.vault() / "missing").string(), not_a_directory},
      {"a NUL would name the parent", host_.vault().string() + std::string("/\0missing", 9), not_a_directory},
      {"a folder without a database", empty.string(), kInternalError},
      {"an empty database file", (outside.path() / "zero").string(), kInternalError},
      {"a link to nothing", (outside.path() / "dangling").string(), kInternalError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(host_.rejection("backup_restore", {{"path", c.path}}), c.rejection);
    // Listing after each refusal shows that the vault is still open and holds its data.
    EXPECT_EQ(titles(), std::vector<std::string>{"kept"});
  }
  // Refused before the vault was saved, and the link's target was not made.
  EXPECT_EQ(read_bytes(host_.vault() / "backups" / "auto" / "lumeno.sqlite"), saved);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_target)));
}

TEST_F(SystemCommandsTest, backup_restore_brings_the_app_in_line_with_the_restored_vault) {
  add_idea(host_, "before export");
  Json folder = host_.value("backup_export");
  add_idea(host_, "after export");
  ASSERT_EQ(titles(), (std::vector<std::string>{"after export", "before export"}));

  EXPECT_EQ(host_.value("backup_restore", {{"path", folder}}), nullptr);
  // A restore replaces the content and does not merge: the idea added after the export is gone.
  EXPECT_EQ(titles(), std::vector<std::string>{"before export"});

  // The App behind the lock writes to the restored database, and what it writes stays.
  add_idea(host_, "after restore");
  // Opens the vault a second time, apart from the harness, so the titles come from the database on
  // disk and not from what the running App holds.
  auto second = core::open_as_user(host_.vault());
  ASSERT_TRUE(second.ok()) << second.error().text();
  auto listed = core::list_ideas(*second, std::nullopt, core::FolderFilter::any(), false);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  std::vector<std::string> seen;
  for (const auto& idea : *listed) seen.push_back(idea.title);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"after restore", "before export"}));
}

TEST_F(SystemCommandsTest, backup_restore_from_the_automatic_backup_keeps_what_it_held) {
  add_idea(host_, "saved");
  Json folder = host_.value("backup_auto");
  add_idea(host_, "unsaved");

  // The source folder is also where the restore saves the current state. At this point the backup
  // holds "saved" and the vault holds both ideas. The result must be "saved" alone, so the old
  // backup has to be read before the new save overwrites it.
  EXPECT_EQ(host_.value("backup_restore", {{"path", folder}}), nullptr);
  EXPECT_EQ(titles(), std::vector<std::string>{"saved"});
  // The save taken before the restore now holds "unsaved"; restoring it brings that back.
  EXPECT_EQ(host_.value("backup_restore", {{"path", folder}}), nullptr);
  EXPECT_EQ(titles(), (std::vector<std::string>{"saved", "unsaved"}));
}

TEST_F(SystemCommandsTest, a_vault_that_cannot_be_reopened_is_retried_by_the_next_data_command) {
  add_idea(host_, "survivor");
  // A database that passes its integrity check but not the schema check of an opening.
  testing::TempDir bad;
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open((bad.path() / "lumeno.sqlite").c_str(), &conn), SQLITE_OK);
  // The workspaces table has nothing but an id column, so the file is a sound SQLite database with
  // an unfit schema.
  ASSERT_EQ(sqlite3_exec(conn, "CREATE TABLE workspaces(id TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(conn);

  // The refusal comes after the vault's database was replaced, so the vault is left without an
  // App. The following commands try to open it again and fail on the same file.
  EXPECT_EQ(host_.rejection("backup_restore", {{"path", bad.path().string()}}), kInternalError);
  EXPECT_EQ(host_.rejection("backup_auto"), kInternalError);
  EXPECT_EQ(host_.rejection("idea_list"), kInternalError);
  EXPECT_EQ(host_.value("welcome_seeded_get"), false);  // needs no App

  // Put the state saved before the restore back; the next command opens the vault again.
  fs::copy_file(host_.vault() / "backups" / "auto" / "lumeno.sqlite", host_.vault() / "lumeno.sqlite",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(host_.value("agent_proposal_list"), Json::array());
  EXPECT_EQ(titles(), std::vector<std::string>{"survivor"});
}

TEST_F(SystemCommandsTest, welcome_marker_round_trip) {
  EXPECT_EQ(host_.value("welcome_seeded_get"), false);
  EXPECT_EQ(host_.value("welcome_seeded_mark"), nullptr);
  EXPECT_EQ(host_.value("welcome_seeded_get"), true);
  EXPECT_EQ(read_bytes(host_.vault() / ".welcome_seeded"), "1");
  // Marking again replaces whatever the file holds with "1".
  write_bytes(host_.vault() / ".welcome_seeded", "anything else");
  EXPECT_EQ(host_.value("welcome_seeded_mark"), nullptr);
  EXPECT_EQ(read_bytes(host_.vault() / ".welcome_seeded"), "1");
}

TEST_F(SystemCommandsTest, a_welcome_marker_directory_counts_as_set_and_cannot_be_written) {
  // The getter goes by the marker's existence and not its content, so a directory of that name
  // reads as set. Writing to it fails, and the system's error text is passed on in the message.
  fs::create_directory(host_.vault() / ".welcome_seeded");
  EXPECT_EQ(host_.value("welcome_seeded_get"), true);
  EXPECT_EQ(host_.rejection("welcome_seeded_mark"),
            payload("failed to write welcome marker: Is a directory", "bad_request"));
}

TEST(PathText, replaces_invalid_sequences) {
  // The lone byte ff is not valid UTF-8 and becomes the replacement character U+FFFD, bytes ef bf
  // bd. The x after it and the valid three-byte sequence e4 bd a0 pass through unchanged.
  EXPECT_EQ(path_text(fs::path("/vault/\xff" "x/\xe4\xbd\xa0.md")), "/vault/\xef\xbf\xbdx/\xe4\xbd\xa0.md");
}

}  // namespace
}  // namespace lumeno::desktop
