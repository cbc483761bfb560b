/*
 * Checks how the settings in config.toml are read, written and kept in step with the device id in
 * the vault's database. The ConfigText tests work on strings alone, through parse_config,
 * toml_string and serialize_config. The WriteConfigDeviceId tests replace the id in a real file,
 * which means parsing it and writing it anew from the settings. The DeviceIdTest cases open a
 * whole vault, change the file or the device_info row between openings, and open it again to see
 * which side wins and whether the file's bytes change. An id in the database takes precedence, and
 * a file that cannot be read as settings is left as it is.
 */
#include "core/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/vault_open.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::query_on;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The default text with `id` between the quotes of device_id.
std::string default_with_id(const std::string& id) {
  std::string text(DEFAULT_CONFIG_TOML);
  // The default text must contain exactly this piece: if find came back with npos, replace would
  // throw std::out_of_range. The id goes in unescaped, so it must not hold quotes, backslashes or
  // line breaks.
  const std::string empty = "device_id = \"\"";
  text.replace(text.find(empty), empty.size(), "device_id = \"" + id + "\"");
  return text;
}

bool looks_like_new_device_id(const std::string& id) {
  // regex_match has to cover the whole string, so an id with anything before or after the 32
  // lowercase hex digits fails.
  return std::regex_match(id, std::regex("device_[0-9a-f]{32}"));
}

// Ties three things together that must change as one: the constant text, the default values of
// FileConfig and the layout of serialize_config. A new default in only one of them breaks a
// comparison here.
TEST(ConfigText, DefaultTextIsTheDefaultsInTheWrittenLayout) {
  EXPECT_EQ(DEFAULT_CONFIG_TOML.size(), 226u);
  EXPECT_EQ(std::count(DEFAULT_CONFIG_TOML.begin(), DEFAULT_CONFIG_TOML.end(), '\n'), 12);
  auto parsed = parse_config(DEFAULT_CONFIG_TOML);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(*parsed, FileConfig{});
  auto written = serialize_config(FileConfig{});
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, DEFAULT_CONFIG_TOML);
}

TEST(ConfigText, ReadingRules) {
  // Builds an expected result from the defaults plus the given change, so each case below names
  // just the fields that its text sets to something else.
  auto relay_with = [](auto change) {
    FileConfig config;
    change(config);
    return std::optional<FileConfig>(config);
  };
  // An empty optional stands for a text that parse_config must reject.
  const std::optional<FileConfig> refused;
  struct Case {
    const char* label;
    std::string text;
    std::optional<FileConfig> expected;
  };
  // Without any sync table the defaults apply, so an empty file is valid. Once sync appears in any
  // form, enabled, mode and a relay table are all required, and a lone [sync.relay] header is
  // refused because it creates sync without the first two. Keys inside relay are optional one by
  // one. A known key of the wrong type is an error, while unknown keys and tables are ignored.
  const std::vector<Case> cases = {
      {"empty file", "", FileConfig{}},
      {"only comments", "# nothing here\n   # at all\n", FileConfig{}},
      {"inline tables",
       "sync = { enabled = true, mode = \"auto\", relay = { device_id = \"device_a\" } }\n",
       relay_with([](FileConfig& c) {
         c.sync.enabled = true;
         c.sync.mode = "auto";
         c.sync.relay.device_id = "device_a";
       })},
      {"dotted keys", "sync.enabled = false\nsync.mode = \"manual\"\nsync.relay.verify_tls = false\n",
       relay_with([](FileConfig& c) { c.sync.relay.verify_tls = false; })},
      {"unknown keys and tables are skipped",
       "title = \"x\"\n[sync]\nenabled = true\nmode = \"m\"\nextra = 1\n[sync.relay]\nendpoint = \"https://e\"\n"
       "unknown = [1, 2]\n[sync.relay.deeper]\nk = 1\n[other]\nk = 1\n",
       relay_with([](FileConfig& c) {
         c.sync.enabled = true;
         c.sync.mode = "m";
         c.sync.relay.endpoint = "https://e";
       })},
      {"relay keys default one by one",
       "[sync]\nenabled = false\nmode = \"manual\"\n[sync.relay]\npackage_key_env = \"K\"\n"
       "package_encryption = false\n",
       relay_with([](FileConfig& c) {
         c.sync.relay.package_key_env = "K";
         c.sync.relay.package_encryption = false;
       })},
      {"values as they stand",
       "[sync]\nenabled = false\nmode = \"  Whatever \"\n[sync.relay]\nendpoint = \" not a url \"\n"
       "auth_token_env = \"\"\n",
       relay_with([](FileConfig& c) {
         // Values are neither trimmed nor checked for sense at this stage: the blanks stay, and so
         // does an endpoint that is no URL.
         c.sync.mode = "  Whatever ";
         c.sync.relay.endpoint = " not a url ";
         // An empty string that is given stays empty, although a missing auth_token_env would take
         // its default name.
         c.sync.relay.auth_token_env = "";
       })},
      {"relay header without sync keys", "[sync.relay]\ndevice_id = \"device_a\"\n", refused},
      {"sync without relay", "[sync]\nenabled = false\nmode = \"manual\"\n", refused},
      {"sync without mode", "[sync]\nenabled = false\n[sync.relay]\n", refused},
      {"sync without enabled", "[sync]\nmode = \"manual\"\n[sync.relay]\n", refused},
      {"boolean given as text", "[sync]\nenabled = false\nmode = \"manual\"\n[sync.relay]\nverify_tls = \"true\"\n",
       refused},
      {"text given as a number", "[sync]\nenabled = false\nmode = 1\n[sync.relay]\n", refused},
      {"device id given as a number", "[sync]\nenabled = false\nmode = \"m\"\n[sync.relay]\ndevice_id = 7\n",
       refused},
      {"sync as a plain value", "sync = 1\n", refused},
      {"relay as a plain value", "[sync]\nenabled = false\nmode = \"manual\"\nrelay = \"x\"\n", refused},
      {"sync as an array of tables", "[[sync]]\nenabled = false\nmode = \"manual\"\n[sync.relay]\n", refused},
      {"not TOML", "this is not toml\n", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_config(c.text);
    // Just the refusal is checked here; the wording of the message is left open.
    if (!c.expected) {
      EXPECT_FALSE(parsed.ok());
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    EXPECT_EQ(*parsed, *c.expected);
  }
}

TEST(ConfigText, StringFormsAndTheirEscapes) {
  struct Case {
    const char* label;
    std::string text;
    // The expected TOML source, with its delimiters.
    std::string written;
  };
  // A text without backslash or line feed is written in double quotes. A backslash leads to a
  // literal form, which needs no escapes: single quotes, or triple ones when the text holds a
  // single quote or a line feed. Where a literal cannot hold the text, as with a single quote at
  // the end, three in a row or a carriage return, it falls back to double quotes and doubles the
  // backslash. TOML drops a line feed right after opening triple quotes, so "\nx" is written with
  // two of them and keeps one.
  const std::vector<Case> cases = {
      {"plain", "https://relay.example/x", "\"https://relay.example/x\""},
      {"empty", "", "\"\""},
      {"non-ASCII unchanged", "价值 ✓", "\"价值 ✓\""},
      {"double quote escaped", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslash as literal", "C:\\relay\\x", "'C:\\relay\\x'"},
      {"backslash and double quote as literal", "a\\b\"c", "'a\\b\"c'"},
      {"backslash and tab as literal", "a\\\tb", "'a\\\tb'"},
      {"backslash and single quote in triple quotes", "it's a\\b", "'''it's a\\b'''"},
      {"leading single quote in triple quotes", "'x\\y", "''''x\\y'''"},
      {"backslash and line feed as multi-line literal", "a\\b\nc", "'''\na\\b\nc'''"},
      {"backslash and trailing single quote as basic", "a\\b'", "\"a\\\\b'\""},
      {"backslash and three single quotes as basic", "a'''\\b", "\"a'''\\\\b\""},
      {"backslash and carriage return as basic", "a\\\rb", "\"a\\\\\\rb\""},
      {"backslash and a C1 control as literal", "a\\\xC2\x85", "'a\\\xC2\x85'"},
      {"line feed as multi-line basic", "line1\nline2", "\"\"\"\nline1\nline2\"\"\""},
      {"leading line feed kept", "\nx", "\"\"\"\n\nx\"\"\""},
      {"multi-line basic escapes", "a\r\n\"b\"", "\"\"\"\na\\r\n\\\"b\\\"\"\"\""},
      {"control characters", std::string("\x01\x1f\x7f\b\f\t", 6), "\"\\u0001\\u001F\\u007F\\b\\f\\t\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(toml_string(c.text), c.written);
    // Whatever the form, a reader gets the text back.
    auto parsed = parse_config("[sync]\nenabled = false\nmode = " + toml_string(c.text) + "\n\n[sync.relay]\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    // The mode carries the text through the parser because it accepts any string, so a difference
    // here comes from quoting or reading and not from a rule about modes.
    EXPECT_EQ(parsed->sync.mode, c.text);
  }
}

TEST(ConfigText, WrittenLayoutHoldsEveryFieldInOrder) {
  FileConfig config;
  config.sync.enabled = true;
  config.sync.mode = "relay";
  // Filled by position, in the order endpoint, workspace_id, device_id, auth_token_env,
  // package_key_env, package_encryption, verify_tls. Swapping two strings in the struct would
  // still compile, and the comparison below would catch it. Both flags are false because their
  // default is true, so a writer that ignored them would fail.
  config.sync.relay = {"C:\\relay", "ws \"1\"", "device_x", "TOKEN", "KEY", false, false};
  auto written = serialize_config(config);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written,
            "[sync]\n"
            "enabled = true\n"
            "mode = \"relay\"\n"
            "\n"
            "[sync.relay]\n"
            "endpoint = 'C:\\relay'\n"
            "workspace_id = \"ws \\\"1\\\"\"\n"
            "device_id = \"device_x\"\n"
            "auth_token_env = \"TOKEN\"\n"
            "package_key_env = \"KEY\"\n"
            "package_encryption = false\n"
            "verify_tls = false\n");
}

TEST(WriteConfigDeviceId, RewritesFromTheSettingsAndDropsTheRest) {
  TempDir dir;
  // The input mixes what a rewrite loses with what it must keep: comments, unknown keys, extra
  // blank lines and a different key order go, while the known values stay.
  write_bytes(dir.path() / "config.toml",
              "# my settings\ntop = 1\n[sync]\nmode = \"auto\" # inline\nenabled = true\n\n\n"
              "[sync.relay]\ndevice_id = \"old\"\nendpoint = \"a\\\\b\"\nextra = \"gone\"\n");
  ASSERT_TRUE(write_config_device_id(dir.path(), " device_new ").ok());
  // The endpoint changes its form but not its value: "a\\b" in double quotes and 'a\b' in single
  // quotes both mean a, backslash, b. Keys that were missing appear with their defaults, and the
  // new id keeps its blanks.
  EXPECT_EQ(read_bytes(dir.path() / "config.toml"),
            "[sync]\n"
            "enabled = true\n"
            "mode = \"auto\"\n"
            "\n"
            "[sync.relay]\n"
            "endpoint = 'a\\b'\n"
            "workspace_id = \"\"\n"
            "device_id = \" device_new \"\n"
            "auth_token_env = \"LUMENO_RELAY_TOKEN\"\n"
            "package_key_env = \"LUMENO_SYNC_PACKAGE_KEY\"\n"
            "package_encryption = true\n"
            "verify_tls = true\n");
}

TEST(WriteConfigDeviceId, ReplacesTheFileWholeKeepingItsMode) {
  TempDir dir;
  const fs::path file = dir.path() / "config.toml";
  write_bytes(file, std::string(DEFAULT_CONFIG_TOML));
  // A mode set by hand, so that the check below can tell a kept mode from one given to a newly
  // made file.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(write_config_device_id(dir.path(), "device_a").ok());
  EXPECT_EQ(read_bytes(file), default_with_id("device_a"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask 07777 keeps the permission bits together with setuid, setgid and sticky, and cuts off
  // the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  // The folder must hold nothing else afterwards, such as a temporary file left from the
  // replacement.
  EXPECT_EQ(names, std::vector<std::string>{"config.toml"});
}

TEST(WriteConfigDeviceId, FailuresLeaveTheFileUntouched) {
  struct Case {
    const char* label;
    std::optional<std::string> content;  // none: no file at all
    const char* message_start;
  };
  // Bytes that are not UTF-8 count as a failed read, like a missing file. Text that reads but does
  // not parse, or lacks a required table, gives the other message.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "failed to read "},
      {"not UTF-8", "[sync]\nenabled = false\nmode = \"\xff\"\n[sync.relay]\n", "failed to read "},
      {"not TOML", "= nope\n", "invalid config: "},
      {"relay missing", "[sync]\nenabled = false\nmode = \"manual\"\n", "invalid config: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new folder for each case, so that the file of an earlier case cannot stand in for the
    // missing one.
    TempDir dir;
    const fs::path file = dir.path() / "config.toml";
    if (c.content) write_bytes(file, *c.content);
    Status written = write_config_device_id(dir.path(), "device_a");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), c.message_start + file.string());
    if (c.content) {
      EXPECT_EQ(read_bytes(file), *c.content);
    } else {
      // A missing file is reported and not created from the defaults.
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

TEST(WriteConfigDeviceId, AFileThatCannotBeWrittenIsReportedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  TempDir dir;
  const fs::path file = dir.path() / "config.toml";
  write_bytes(file, std::string(DEFAULT_CONFIG_TOML));
  // The folder itself stays writable, so renaming a new file over this one would succeed. The
  // refusal therefore has to come from looking at the file's own mode.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  Status written = write_config_device_id(dir.path(), "device_a");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().text(), "failed to write " + file.string());
  EXPECT_EQ(read_bytes(file), DEFAULT_CONFIG_TOML);
}

// The device id as settled by a whole opening.
class DeviceIdTest : public ::testing::Test {
 protected:
  // A folder that does not exist yet inside the temporary one, so the first open() of a test
  // creates the vault.
  fs::path root() const { return dir_.path() / "vault"; }
  fs::path config() const { return root() / "config.toml"; }
  fs::path database() const { return root() / "lumeno.sqlite"; }

  // Opens the vault completely and lets go of it on return, so the helpers below reach the
  // database between two openings and not during one. After a failed opening it returns an empty
  // id.
  std::string open() {
    auto app = open_as_user(root());
    EXPECT_TRUE(app.ok()) << app.error().text();
    return app.ok() ? app->device_id : "";
  }
  // Reads the table directly instead of trusting the opened app. Comparing the whole list also
  // shows that there is exactly one row.
  std::vector<std::string> stored_ids() { return query_on(database(), "SELECT device_id FROM device_info"); }
  void clear_stored_id() { testing::exec_on(database(), "DELETE FROM device_info"); }
  // Changes an existing row, so the vault must have been opened before, and after clear_stored_id
  // it would change nothing. The id is pasted into the SQL text and must not contain a single
  // quote.
  void store_id(const std::string& id) {
    testing::exec_on(database(), "UPDATE device_info SET device_id = '" + id + "' WHERE id = 1");
  }

 private:
  TempDir dir_;
};

TEST_F(DeviceIdTest, NewVaultGetsAnIdInDatabaseAndFile) {
  std::string id = open();
  EXPECT_TRUE(looks_like_new_device_id(id)) << id;
  EXPECT_EQ(stored_ids(), std::vector<std::string>{id});
  EXPECT_EQ(read_bytes(config()), default_with_id(id));
  // The default text has 226 bytes and the id 39, from "device_" with 7 and 32 hex digits: 226 +
  // 39 = 265.
  EXPECT_EQ(read_bytes(config()).size(), 265u);
}

TEST_F(DeviceIdTest, ReopeningKeepsTheIdAndEveryByte) {
  std::string id = open();
  std::string before = read_bytes(config());
  EXPECT_EQ(open(), id);
  EXPECT_EQ(read_bytes(config()), before);
}

TEST_F(DeviceIdTest, TheDatabaseIdIsWrittenBackOverAnEditedFile) {
  std::string id = open();
  // The file is valid and its id is not blank, yet the stored id wins and the edited one is
  // overwritten.
  write_bytes(config(), default_with_id("device_edited"));
  EXPECT_EQ(open(), id);
  EXPECT_EQ(read_bytes(config()), default_with_id(id));
}

TEST_F(DeviceIdTest, TheIdIsUsedWithItsBlanks) {
  open();
  store_id(" device_spaced ");
  EXPECT_EQ(open(), " device_spaced ");
  EXPECT_EQ(read_bytes(config()), default_with_id(" device_spaced "));
}

TEST_F(DeviceIdTest, AnEmptyFileIsRewrittenInFull) {
  std::string id = open();
  // An empty file parses as the defaults with an empty id. That differs from the stored id, so the
  // file is written out in full.
  write_bytes(config(), "");
  EXPECT_EQ(open(), id);
  EXPECT_EQ(read_bytes(config()), default_with_id(id));
}

TEST_F(DeviceIdTest, ADatabaseWithoutIdTakesTheFileIdWithoutRewritingIt) {
  open();
  clear_stored_id();
  // The comments before and after would vanish in a rewrite, so finding them again proves that the
  // file was only read.
  const std::string edited = "# keep me\n" + default_with_id("device_from_file") + "# and me\n";
  write_bytes(config(), edited);
  EXPECT_EQ(open(), "device_from_file");
  EXPECT_EQ(stored_ids(), std::vector<std::string>{"device_from_file"});
  EXPECT_EQ(read_bytes(config()), edited);
  // The file already mirrors the database now, so later openings leave it as well.
  EXPECT_EQ(open(), "device_from_file");
  EXPECT_EQ(read_bytes(config()), edited);
}

TEST_F(DeviceIdTest, ABlankFileIdIsReplacedByANewOne) {
  open();
  clear_stored_id();
  // A space, a tab and an ideographic space count as no id at all. Together with the empty table
  // this leaves no id to take over, so a new one is made and written to both places.
  write_bytes(config(), default_with_id(" \t\u3000"));
  std::string id = open();
  EXPECT_TRUE(looks_like_new_device_id(id)) << id;
  EXPECT_EQ(stored_ids(), std::vector<std::string>{id});
  EXPECT_EQ(read_bytes(config()), default_with_id(id));
}

TEST_F(DeviceIdTest, AFileThatDoesNotReadIsNeverTouched) {
  struct Case {
    const char* label;
    std::string content;
  };
  // With the stored row deleted, the file is the remaining source of an id. Two cases do hold
  // "device_in_file", but since the text as a whole is refused, that id is not picked out and a
  // new one is made.
  const std::vector<Case> cases = {
      {"not TOML", "<<< not toml >>>\n"},
      {"relay only", "[sync.relay]\ndevice_id = \"device_in_file\"\n"},
      {"sync without mode", "[sync]\nenabled = false\n[sync.relay]\ndevice_id = \"device_in_file\"\n"},
      {"wrong type", "[sync]\nenabled = false\nmode = \"manual\"\n[sync.relay]\nverify_tls = \"yes\"\n"},
      {"not UTF-8", "[sync]\nenabled = false\nmode = \"\xfe\"\n[sync.relay]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string first = open();
    clear_stored_id();
    write_bytes(config(), c.content);
    std::string made = open();
    EXPECT_TRUE(looks_like_new_device_id(made)) << made;
    EXPECT_NE(made, first);
    EXPECT_EQ(stored_ids(), std::vector<std::string>{made});
    EXPECT_EQ(read_bytes(config()), c.content);
    // The second opening finds an id in the database that the file lacks. Even then the file is
    // not overwritten, so the user's broken text stays available to mend.
    EXPECT_EQ(open(), made);
    EXPECT_EQ(read_bytes(config()), c.content);
    // The vault lasts through the whole loop, so the broken file is removed before the next round
    // opens it again.
    fs::remove(config());
  }
}

TEST_F(DeviceIdTest, AFolderNamedConfigTomlIsLeftAlone) {
  std::string id = open();
  // The stored id stays in place, so the opening has an id without the file and has no reason to
  // fail over the folder.
  fs::remove(config());
  fs::create_directory(config());
  EXPECT_EQ(open(), id);
  EXPECT_TRUE(fs::is_directory(config()));
}

// A file that already holds the database's id is the mirror it should be: the user's comments
// and keys of their own stay.
TEST_F(DeviceIdTest, AFileThatAlreadyHoldsTheIdIsNotRewritten) {
  std::string id = open();
  // The added key comes after the last line of the default text and so belongs to [sync.relay],
  // where unknown keys are skipped. A rewrite would drop it along with the comment.
  const std::string annotated = "# my relay notes\n" + default_with_id(id) + "custom = 1\n";
  write_bytes(config(), annotated);
  EXPECT_EQ(open(), id);
  EXPECT_EQ(read_bytes(config()), annotated);
}

// A FIFO named "config.toml" is not read (that would wait for a writer forever); the opening
// goes on without the file, as with any file that cannot be read.
TEST_F(DeviceIdTest, AFifoNamedConfigTomlIsNotWaitedOn) {
  std::string id = open();
  testing::make_fifo(config());
  // Stays empty unless the opening runs to its end, so the comparison below also shows that open()
  // returned an id.
  std::string reopened;
  EXPECT_TRUE(testing::finishes_without_the_fifo(config(), [&] { reopened = open(); }));
  EXPECT_EQ(reopened, id);
  struct stat info {};
  // stat looks at the entry without opening it, so this check cannot block on the FIFO. It shows
  // that the opening did not put a regular file in its place.
  ASSERT_EQ(::stat(config().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace lumeno::core
