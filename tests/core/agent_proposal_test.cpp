/*
 * Puts proposal files on disk and checks what listing, accepting and rejecting make of them. A
 * test writes raw text into "agent/proposals", calls the core function, and then looks at the
 * returned value, the proposals folder, the outbox and the ideas table. A decision that goes
 * through consumes the file and leaves one result document in the outbox. A refusal must leave the
 * file's bytes, the outbox and the ideas as they were, so the refusal tests check those as well as
 * the message.
 */
#include "core/agent_proposal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/idea_queries.h"
#include "support/test_vault.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TestVault;
using testing::write_bytes;

// gtest builds a new fixture object for each TEST_F, so tests share no proposals or ideas. Cases
// looped inside one test do share the vault, so they overwrite or clear what the case before them
// left.
class AgentProposalTest : public ::testing::Test {
 protected:
  fs::path proposals() const { return vault_.root() / "agent" / "proposals"; }
  fs::path outbox() const { return vault_.root() / "agent" / "outbox"; }

  // Makes the folder first, because a test may drop a file before any listing has created it.
  // Dropping a name again replaces its contents, which the table tests rely on.
  void drop(const std::string& name, const std::string& text) {
    fs::create_directories(proposals());
    write_bytes(proposals() / name, text);
  }

  // A missing outbox counts as empty, so a test can assert that nothing was written without
  // depending on whether the folder exists. The names are sorted because directory iteration has
  // no fixed order.
  std::vector<std::string> outbox_names() const {
    std::vector<std::string> names;
    if (!fs::exists(outbox())) return names;
    for (const auto& entry : fs::directory_iterator(outbox())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The one result document in the outbox; its name must follow "{stem}.{status}.{ms}.json".
  std::string only_result(const std::string& stem, const std::string& status, int64_t* reviewed_at) {
    auto names = outbox_names();
    // ASSERT macros return void and cannot be used in a function that returns a string, so the
    // count is expected first and then guarded before names[0] is read.
    EXPECT_EQ(names.size(), 1u);
    if (names.size() != 1) return "";
    const std::string prefix = stem + "." + status + ".";
    // For stem "plan-a" and status "accepted" the prefix is "plan-a.accepted.", 16 characters. The
    // number is read from there, and stoll stops at the dot of ".json".
    EXPECT_TRUE(names[0].starts_with(prefix) && names[0].ends_with(".json")) << names[0];
    *reviewed_at = std::stoll(names[0].substr(prefix.size()));
    return read_bytes(outbox() / names[0]);
  }

  TestVault vault_;
};

TEST_F(AgentProposalTest, an_empty_or_missing_folder_lists_nothing_and_is_created) {
  auto items = list_agent_proposals(vault_.app());
  ASSERT_TRUE(items.ok()) << items.error().text();
  EXPECT_TRUE(items->empty());
  EXPECT_TRUE(fs::is_directory(proposals()));
}

// The files are dropped out of order, so the expected order has to come from the listing. Entries
// that are no proposals are skipped without a row, while a .json file that cannot be parsed still
// gets one with its error.
TEST_F(AgentProposalTest, lists_json_files_sorted_with_parse_errors_and_skips_everything_else) {
  testing::TempDir elsewhere;
  write_bytes(elsewhere.path() / "target.json", R"({"type":"idea.create","title":"linked"})");
  drop("b.json", "{");
  drop("a.json", R"({"type":"idea.create","title":" A ","body":"text","extra":[1]})");
  drop("c.json", R"({"requires_review":false,"title":5})");
  drop("d.json", R"({"requires_review":"no"})");
  drop("e.json", "[1,2]");
  drop("notes.txt", "{}");
  drop("A.JSON", "{}");
  // std::filesystem counts a leading dot as part of the stem, so this name has no extension.
  drop(".json", "{}");
  fs::create_directories(proposals() / "x.json");
  // The link's target is a valid proposal, so its absence from the list shows that links are
  // skipped and not followed.
  fs::create_symlink(elsewhere.path() / "target.json", proposals() / "l.json");
  ASSERT_EQ(::mkfifo((proposals() / "f.json").c_str(), 0644), 0);  // would block a plain read

  auto items = list_agent_proposals(vault_.app());
  ASSERT_TRUE(items.ok()) << items.error().text();
  std::vector<std::string> files;
  for (const Json& item : *items) files.push_back(item["file"]);
  EXPECT_EQ(files, (std::vector<std::string>{"a.json", "b.json", "c.json", "d.json", "e.json"}));
  ASSERT_EQ(items->size(), 5u);

  // The title keeps its spaces here; trimming happens on acceptance. Unknown keys such as "extra"
  // show up in "raw" alone, and a missing "requires_review" reads as true.
  EXPECT_EQ((*items)[0], Json::parse(R"({"body":"text","error":null,"file":"a.json","requires_review":true,
      "raw":{"body":"text","extra":[1],"title":" A ","type":"idea.create"},"title":" A ","type":"idea.create"})"));
  const Json& broken = (*items)[1];
  // The start of the message is fixed, and the rest is the JSON reader's own text. "raw" becomes
  // an empty object, not null, and the other fields take their defaults.
  EXPECT_TRUE(broken["error"].get<std::string>().starts_with("invalid proposal json: ")) << broken;
  EXPECT_EQ(broken["raw"], Json::object());
  EXPECT_EQ(broken["type"], nullptr);
  EXPECT_EQ(broken["title"], nullptr);
  EXPECT_EQ(broken["body"], nullptr);
  EXPECT_EQ(broken["requires_review"], true);
  // A real false is kept, while the number given as title reads as null and does not make the file
  // an error.
  EXPECT_EQ((*items)[2]["requires_review"], false);
  EXPECT_EQ((*items)[2]["title"], nullptr);
  // "no" is a text and not a boolean, so the default true stands.
  EXPECT_EQ((*items)[3]["requires_review"], true);
  // An array is well-formed JSON, so "error" stays null and "raw" carries it unchanged, but it has
  // no fields to read.
  EXPECT_EQ((*items)[4], Json::parse(R"({"body":null,"error":null,"file":"e.json","requires_review":true,
      "raw":[1,2],"title":null,"type":null})"));
}

TEST_F(AgentProposalTest, accepting_creates_the_idea_and_writes_the_result_document) {
  drop("plan-a.json", R"({"type":"idea.create","title":"  Plan A  ","body":"Details","requires_review":false})");

  auto id = accept_agent_proposal(vault_.app(), "plan-a.json");
  ASSERT_TRUE(id.ok()) << id.error().text();
  auto idea = find_idea(vault_.app(), *id);
  ASSERT_TRUE(idea.ok()) << idea.error().text();
  // The idea gets the trimmed title, while the result document below keeps the proposal as
  // submitted.
  EXPECT_EQ(idea->title, "Plan A");
  EXPECT_EQ(idea->body, "Details");
  EXPECT_EQ(idea->source, std::optional<std::string>("agent-proposal"));
  // The proposal names neither a state nor a folder, so the idea lands in the inbox state without
  // a folder.
  EXPECT_EQ(idea->workflow_state_id, "wfstate_inbox");
  EXPECT_FALSE(idea->folder_id.has_value());
  EXPECT_FALSE(fs::exists(proposals() / "plan-a.json"));

  int64_t reviewed_at = 0;
  std::string document = only_result("plan-a", "accepted", &reviewed_at);
  EXPECT_GT(reviewed_at, 0);
  // Compared byte for byte: two-space indent, keys in alphabetical order and no newline at the
  // end. Any change to the formatting fails here.
  EXPECT_EQ(document, "{\n"
                      "  \"proposal\": {\n"
                      "    \"body\": \"Details\",\n"
                      "    \"requires_review\": false,\n"
                      "    \"title\": \"  Plan A  \",\n"
                      "    \"type\": \"idea.create\"\n"
                      "  },\n"
                      "  \"result\": \"" + id->str() + "\",\n"
                      "  \"reviewed_at\": " + std::to_string(reviewed_at) + ",\n"
                      "  \"source_file\": \"plan-a.json\",\n"
                      "  \"status\": \"accepted\"\n"
                      "}");

  // The file is gone after the first acceptance, so a repeated call is refused and cannot create a
  // second idea.
  auto again = accept_agent_proposal(vault_.app(), "plan-a.json");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text(), "proposal file not found");
}

TEST_F(AgentProposalTest, names_and_entries_that_are_refused) {
  testing::TempDir elsewhere;
  write_bytes(elsewhere.path() / "target.json", R"({"type":"idea.create","title":"linked"})");
  drop("p.JSON", R"({"type":"idea.create","title":"t"})");
  drop("good.json", R"({"type":"idea.create","title":"t"})");
  fs::create_directories(proposals() / "d.json");
  fs::create_symlink(elsewhere.path() / "target.json", proposals() / "l.json");
  ASSERT_EQ(::mkfifo((proposals() / "f.json").c_str(), 0644), 0);
  fs::create_directories(vault_.root() / "agent" / "sub");
  // Seen from the proposals folder, "../sub/p.json" is this existing, valid file. Its refusal
  // therefore has to come from the check of the name.
  write_bytes(vault_.root() / "agent" / "sub" / "p.json", R"({"type":"idea.create","title":"t"})");

  struct Case {
    const char* label;
    std::string file;
    std::string message;
  };
  // The messages fix the order of the checks: shape of the name, ending, existence, kind of entry.
  // "p.JSON" exists and "good" does not, yet both are refused for their ending. The NUL case
  // passes its length, 14, because a plain C string would stop at the NUL and become the
  // acceptable "good.json".
  const std::vector<Case> cases = {
      {"empty", "", "invalid proposal file name"},
      {"parent", "..", "invalid proposal file name"},
      {"current", ".", "invalid proposal file name"},
      {"folder part", "sub/p.json", "invalid proposal file name"},
      {"climbing folder part", "../sub/p.json", "invalid proposal file name"},
      {"backslash", "sub\\p.json", "invalid proposal file name"},
      {"ends in a separator", "good.json/", "invalid proposal file name"},
      {"NUL", std::string("good.json\0.txt", 14), "invalid proposal file name"},
      {"upper-case ending", "p.JSON", "proposal file must be a .json file"},
      {"no ending", "good", "proposal file must be a .json file"},
      {"missing", "p.json", "proposal file not found"},
      {"directory", "d.json", "proposal file must be a regular file"},
      {"link", "l.json", "proposal file must be a regular file"},
      {"pipe", "f.json", "proposal file must be a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto accepted = accept_agent_proposal(vault_.app(), c.file);
    ASSERT_FALSE(accepted.ok());
    EXPECT_FALSE(accepted.error().is_core());
    EXPECT_EQ(accepted.error().text(), c.message);
    // Rejecting applies the same name and entry checks as accepting, with the same messages, so
    // neither can reach outside the folder.
    auto rejected = reject_agent_proposal(vault_.app(), c.file, std::string("no"));
    ASSERT_FALSE(rejected.ok());
    EXPECT_EQ(rejected.error().text(), c.message);
  }
  EXPECT_EQ(vault_.count("SELECT COUNT(*) FROM ideas"), 0);
  EXPECT_TRUE(outbox_names().empty());
  EXPECT_TRUE(fs::exists(elsewhere.path() / "target.json"));
  EXPECT_TRUE(fs::exists(vault_.root() / "agent" / "sub" / "p.json"));
}

TEST_F(AgentProposalTest, refused_contents_leave_the_file_pending) {
  struct Case {
    const char* label;
    std::string text;
    std::string message;  // empty: the JSON reader's message
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"type\":", ""},
      {"no type", R"({"title":"t"})", "proposal type is required"},
      {"type not a text", R"({"type":5,"title":"t"})", "proposal type is required"},
      {"not an object", R"(["idea.create"])", "proposal type is required"},
      {"other type", R"({"type":"idea.update","title":"t"})", "unsupported proposal type: idea.update"},
      {"no title", R"({"type":"idea.create"})", "proposal title is required"},
      {"blank title", R"({"type":"idea.create","title":" \u3000 "})", "proposal title is required"},
      {"title not a text", R"({"type":"idea.create","title":1})", "proposal title is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    drop("p.json", c.text);
    auto accepted = accept_agent_proposal(vault_.app(), "p.json");
    ASSERT_FALSE(accepted.ok());
    EXPECT_FALSE(accepted.error().is_core());
    // The reader's full wording includes positions and detail, so this case looks for its fixed
    // part only.
    if (c.message.empty()) {
      EXPECT_NE(accepted.error().text().find("parse error"), std::string::npos) << accepted.error().text();
    } else {
      EXPECT_EQ(accepted.error().text(), c.message);
    }
    EXPECT_EQ(read_bytes(proposals() / "p.json"), c.text);
  }
  EXPECT_TRUE(outbox_names().empty());
}

TEST_F(AgentProposalTest, a_refused_idea_puts_the_proposal_back) {
  // 201 characters is one over the limit. The proposal's own checks let it through and creating
  // the idea refuses it, which is why this error is a core Validation error and the earlier ones
  // are not.
  const std::string text = R"({"type":"idea.create","title":")" + std::string(201, 'x') + R"("})";
  drop("long.json", text);
  auto accepted = accept_agent_proposal(vault_.app(), "long.json");
  ASSERT_FALSE(accepted.ok());
  ASSERT_TRUE(accepted.error().is_core());
  EXPECT_EQ(accepted.error().core()->kind(), CoreError::Kind::Validation);
  EXPECT_EQ(accepted.error().text(), "title exceeds 200 characters");
  EXPECT_EQ(read_bytes(proposals() / "long.json"), text);
  EXPECT_TRUE(outbox_names().empty());
  EXPECT_EQ(vault_.count("SELECT COUNT(*) FROM ideas"), 0);
}

TEST_F(AgentProposalTest, deeply_nested_documents_count_as_malformed) {
  // One text is 100000 levels deep, the other 100 arrays inside an object. The depth limit must
  // lie between them: ordinary nesting passes, and the deep text ends in an error instead of
  // exhausting the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string nested_ok = R"({"type":"idea.create","title":"t","x":)" + std::string(100, '[') +
                                std::string(100, ']') + "}";
  drop("deep.json", deep);
  drop("ok.json", nested_ok);
  auto items = list_agent_proposals(vault_.app());
  ASSERT_TRUE(items.ok()) << items.error().text();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0]["error"], "invalid proposal json: recursion limit exceeded");
  EXPECT_EQ((*items)[0]["raw"], Json::object());
  EXPECT_EQ((*items)[1]["error"], nullptr);

  auto accepted = accept_agent_proposal(vault_.app(), "deep.json");
  ASSERT_FALSE(accepted.ok());
  // Accepting reports the reader's message bare; the listing puts "invalid proposal json: " before
  // it.
  EXPECT_EQ(accepted.error().text(), "recursion limit exceeded");
  // Rejection also works on a document that cannot be parsed, so such a file can still be cleared
  // from the folder.
  ASSERT_TRUE(reject_agent_proposal(vault_.app(), "deep.json", std::nullopt).ok());
  ASSERT_TRUE(accept_agent_proposal(vault_.app(), "ok.json").ok());
}

TEST_F(AgentProposalTest, rejecting_records_the_reason_and_deletes_the_file) {
  struct Case {
    const char* label;
    std::string text;
    std::optional<std::string> reason;
    std::string proposal;  // as the document shows it, compact
    std::string result;
  };
  // Rejecting asks for no valid proposal: text that is not JSON is stored under "raw", and an
  // unknown type passes. An empty reason and no reason stay distinct, as "" and null.
  const std::vector<Case> cases = {
      {"not JSON is kept raw", "not json {", std::string("duplicate"), R"({"raw":"not json {"})", "\"duplicate\""},
      {"empty reason stays a text", R"({"type":"x"})", std::string(""), R"({"type":"x"})", "\"\""},
      {"no reason is null", R"({"b":1,"a":2})", std::nullopt, R"({"a":2,"b":1})", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // only_result demands exactly one document, so the one from the previous case has to go.
    fs::remove_all(outbox());
    drop("r.json", c.text);
    auto rejected = reject_agent_proposal(vault_.app(), "r.json", c.reason);
    ASSERT_TRUE(rejected.ok()) << rejected.error().text();
    EXPECT_FALSE(fs::exists(proposals() / "r.json"));
    int64_t reviewed_at = 0;
    Json document = Json::parse(only_result("r", "rejected", &reviewed_at));
    EXPECT_EQ(compact_json(document["proposal"]), c.proposal);
    EXPECT_EQ(compact_json(document["result"]), c.result);
    // The time in the document and the one in its file name are the same value, not two readings
    // of the clock.
    EXPECT_EQ(document["reviewed_at"], reviewed_at);
    EXPECT_EQ(document["source_file"], "r.json");
    EXPECT_EQ(document["status"], "rejected");
  }
  EXPECT_EQ(vault_.count("SELECT COUNT(*) FROM ideas"), 0);
}

}  // namespace
}  // namespace lumeno::core
