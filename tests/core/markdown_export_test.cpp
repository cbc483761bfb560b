/*
 * Exports ideas as Markdown notes from a TestVault and checks the note, the files around it, the
 * operation log and the journal. The order of steps shows in what each failure leaves behind: the
 * backup is made before the idea is looked up, and a failed log row leaves neither note nor
 * temporary file. Slugs, escaping, rendering and path normalisation are also tested on their own,
 * without a vault. Paths must stay inside the vault even when symbolic links are involved.
 */
#include "core/markdown_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/decision.h"
#include "core/text.h"
#include "core/vote.h"
#include "support/test_vault.h"
#include "support/vault_files.h"

namespace lumeno::core {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TestVault;
using testing::write_bytes;

// The prefix and 32 hex digits, the form of a generated id; it appears in the front matter and in
// the file names.
constexpr char kIdeaId[] = "idea_0123456789abcdef0123456789abcdef";

// An idea row made on a fixed date, which the exported front matter shows.
void insert_dated_idea(TestVault& vault, const std::string& id, const std::string& title, const std::string& body,
                       const std::string& state = "wfstate_inbox") {
  // The texts are bound, not spliced in, so titles and bodies may hold quotes and line breaks.
  auto insert = Statement::prepare(vault.db().conn(),
                                   "INSERT INTO ideas(id, title, body, workflow_state_id, sort_order, created_at, "
                                   "updated_at) VALUES(?1, ?2, ?3, ?4, 0, 1718000000000, 1718000000000)");
  // A failed ASSERT returns only from this helper; the calling test goes on and fails later for
  // want of the row.
  ASSERT_TRUE(insert.ok());
  insert->bind(1, id).bind(2, title).bind(3, body).bind(4, state);
  auto ran = insert->run();
  ASSERT_TRUE(ran.ok()) << ran.error().text();
}

// Backup sets counted by their database files (the other two files are copied only when they exist).
size_t count_backup_sets(const fs::path& dir) {
  size_t sets = 0;
  if (!fs::exists(dir)) return 0;
  // Each comparison adds 0 or 1, so files with other names in the folder do not change the count.
  for (const auto& entry : fs::directory_iterator(dir)) sets += entry.path().filename().string().starts_with("lumeno_");
  return sets;
}

size_t count_entries(const fs::path& dir) {
  // A missing folder counts as empty, so a result of 0 does not prove that the folder was made.
  if (!fs::exists(dir)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

Vote vote_of(std::string perspective, int64_t score, std::optional<std::string> reason, std::string voter) {
  Vote vote;
  vote.perspective_name = std::move(perspective);
  vote.score = score;
  vote.reason = std::move(reason);
  vote.voter = std::move(voter);
  return vote;
}

Idea idea_of(std::string title, std::string body) {
  Idea idea;
  idea.id = IdeaId{kIdeaId};
  idea.title = std::move(title);
  idea.body = std::move(body);
  // The small fixed stamp shows up as "created: 7" in the rendered note.
  idea.created_at = 7;
  return idea;
}

TEST(MarkdownExport, writes_the_note_with_front_matter_escapes_decisions_and_votes) {
  TestVault vault;
  insert_dated_idea(vault, kIdeaId, "Plan #1 (draft) [v2]", "1. first\nline_two");
  ASSERT_TRUE(create_decision_record(vault.app(), "idea", kIdeaId, "select", "Go *now*", "cheap_enough").ok());
  // The reason holds a pipe and a line break, the two characters that would end a table cell or
  // row early. No voter is given, so the note shows the default one.
  ASSERT_TRUE(cast_vote(vault.app(), IdeaId{kIdeaId}, "persp_default_价值", 2, std::string("a|b\nc")).ok());

  auto path = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_TRUE(path.ok()) << path.error().text();
  // With no output given, the note goes to exports/obsidian. Its name is the slug, a hyphen and
  // the full id: "Plan #1 (draft) [v2]" becomes plan-1-draft-v2, each run of signs and blanks
  // giving one hyphen.
  EXPECT_EQ(*path, vault.root() / "exports" / "obsidian" / ("plan-1-draft-v2-" + std::string(kIdeaId) + ".md"));
  // The whole text is compared, blank lines included. Title, body and decision are escaped, so "1.
  // first" becomes "1\. first" and does not turn into a list, while the front matter keeps its
  // values as they are.
  EXPECT_EQ(read_bytes(*path),
            "---\n"
            "source: Lumeno\n"
            "lumeno_id: idea_0123456789abcdef0123456789abcdef\n"
            "status: inbox\n"
            "created: 1718000000000\n"
            "tags:\n"
            "  - lumeno\n"
            "---\n"
            "\n"
            "# Plan \\#1 \\(draft\\) \\[v2\\]\n"
            "\n"
            "## 原始想法\n"
            "\n"
            "1\\. first\n"
            "line\\_two\n"
            "\n"
            "## 最终结论\n"
            "\n"
            "### select\n"
            "\n"
            "Go \\*now\\*\n"
            "\n"
            "cheap\\_enough\n"
            "\n"
            "## Review Votes\n"
            "\n"
            "| Perspective | Score | Reason | Voter |\n"
            "|---|---:|---|---|\n"
            "| 价值 | 2 | a\\|b<br>c | local\\-user |\n");

  // The export is logged with the note's path, and nothing temporary is left beside it.
  EXPECT_EQ(vault.column("SELECT entity_type || ' ' || entity_id || ' ' || payload_json FROM operation_logs "
                         "WHERE operation_type = 'export.obsidian'"),
            std::vector<std::string>{"idea " + std::string(kIdeaId) + " " +
                                     compact_json(Json{{"path", path->string()}})});
  // The export is found in the journal as well as in the database row.
  EXPECT_NE(vault.journal().find("\"operation_type\":\"export.obsidian\""), std::string::npos);
  EXPECT_EQ(count_entries(path->parent_path()), 1u);
  EXPECT_EQ(count_backup_sets(vault.root() / "backups" / "before_export"), 1u);
}

TEST(MarkdownExport, slug_keeps_ascii_and_cjk_and_stops_at_120_bytes) {
  struct Case {
    const char* label;
    std::string title;
    std::string slug;
  };
  const std::string letters200(200, 'A');
  std::string cjk41;
  for (int i = 0; i < 41; ++i) cjk41 += "想";
  std::string cjk40;
  for (int i = 0; i < 40; ++i) cjk40 += "想";
  // The length is tested before a character is added, in bytes. Forty characters of three bytes
  // reach 120 and the 41st is left out; after 119 letters there is still room, so one more
  // character goes in whole and the slug ends at 122 bytes. A title that keeps nothing falls back
  // to "idea".
  const std::vector<Case> cases = {
      {"punctuation runs become one hyphen", "Hello, World!", "hello-world"},
      {"CJK kept, blank a separator", "你好 世界", "你好-世界"},
      {"nothing kept", "!!!", "idea"},
      {"accented letters are separators", "Éèà", "idea"},
      {"no trailing hyphen", "Plan B.", "plan-b"},
      {"no leading hyphen, digits kept", "--42 is_it", "42-is-it"},
      {"CJK punctuation, kana and Hangul kept", "決定。カナ 한글", "決定。カナ-한글"},
      {"200 letters cut to 120", letters200, std::string(120, 'a')},
      {"41 CJK characters cut to 40", cjk41, cjk40},
      {"the character crossing the mark is kept whole", std::string(119, 'b') + "想想", std::string(119, 'b') + "想"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(slugify_file_stem(c.title), c.slug);
  }
}

TEST(MarkdownExport, escapes_exactly_the_markdown_punctuation) {
  // The backslash is in the set too; left alone, it would combine with the character after it.
  EXPECT_EQ(escape_markdown("!#()*+-.<>[\\]_`{|}"), "\\!\\#\\(\\)\\*\\+\\-\\.\\<\\>\\[\\\\\\]\\_\\`\\{\\|\\}");
  // Other punctuation, line breaks and Chinese text pass through unchanged.
  EXPECT_EQ(escape_markdown("a,b;c:d'e\"f/g?h@i$j%k&l=m~n^\n你"), "a,b;c:d'e\"f/g?h@i$j%k&l=m~n^\n你");
}

TEST(MarkdownExport, renders_empty_blocks_and_vote_cells) {
  // Empty lists still produce their headings, each with a fixed sentence in place of the content,
  // so the sections do not depend on the data.
  std::string bare = render_obsidian_note(idea_of("#tag", ""), "inbox", {}, {});
  EXPECT_EQ(bare,
            "---\nsource: Lumeno\nlumeno_id: idea_0123456789abcdef0123456789abcdef\nstatus: inbox\ncreated: 7\n"
            "tags:\n  - lumeno\n---\n\n# \\#tag\n\n## 原始想法\n\n\n\n## 最终结论\n\n暂无决策记录。\n"
            "## Review Votes\n\nNo vote records yet.\n");

  // The third part of this decision is empty and must leave no blank paragraph behind. A vote
  // without a reason gives an empty cell, and the minus of -2 stays unescaped because the score is
  // a number, not text.
  std::string voted = render_obsidian_note(
      idea_of("t", "b"), "inbox", {{"reject", "too costly", ""}},
      {vote_of("价值", 2, std::nullopt, "local-user"), vote_of("a_b", -2, std::string("x\ny"), "me")});
  EXPECT_NE(voted.find("### reject\n\ntoo costly\n\n## Review Votes\n"), std::string::npos) << voted;
  EXPECT_NE(voted.find("| 价值 | 2 |  | local\\-user |\n| a\\_b | -2 | x<br>y | me |\n"), std::string::npos) << voted;
}

TEST(MarkdownExport, status_falls_back_to_the_state_name_then_the_stored_id) {
  TestVault vault;
  // Without a slug the state's name is the next choice for the status line.
  ASSERT_TRUE(vault.db().exec("UPDATE idea_workflow_states SET slug = NULL WHERE id = 'wfstate_active'").ok());
  insert_dated_idea(vault, "idea_a", "a", "", "wfstate_active");
  // With foreign keys enforced, a row naming a state that does not exist would be refused;
  // switching them off lets idea_b be stored with one.
  ASSERT_TRUE(vault.db().exec("PRAGMA foreign_keys = OFF").ok());
  insert_dated_idea(vault, "idea_b", "b", "", "wfstate_gone");

  auto named = export_idea_markdown(vault.app(), IdeaId{"idea_a"}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_TRUE(named.ok()) << named.error().text();
  // The name is read from the database, so the test holds whatever the state is called.
  auto state_name = vault.column("SELECT name FROM idea_workflow_states WHERE id = 'wfstate_active'");
  ASSERT_EQ(state_name.size(), 1u);
  EXPECT_NE(read_bytes(*named).find("\nstatus: " + state_name[0] + "\n"), std::string::npos);

  auto gone = export_idea_markdown(vault.app(), IdeaId{"idea_b"}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_TRUE(gone.ok()) << gone.error().text();
  // The underscore in the stored id is not escaped, as the front matter is not Markdown text.
  EXPECT_NE(read_bytes(*gone).find("\nstatus: wfstate_gone\n"), std::string::npos);
}

TEST(MarkdownExport, second_export_fails_without_touching_the_note) {
  TestVault vault;
  insert_dated_idea(vault, kIdeaId, "Same", "body");
  auto first = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_TRUE(first.ok()) << first.error().text();
  // The note is changed by hand first, so a second export that wrote the same text again would
  // still be noticed.
  write_bytes(*first, "edited in Obsidian");
  auto folder_before = testing::snapshot(first->parent_path());

  auto second = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_FALSE(second.ok());
  EXPECT_FALSE(second.error().is_core());
  EXPECT_EQ(second.error().text(), "export already exists: " + first->string());
  // The snapshot covers the whole folder, so it would also show a temporary file left by the
  // refused export.
  EXPECT_EQ(testing::snapshot(first->parent_path()), folder_before);
  // Only the first export is logged; the refused one adds no row.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'export.obsidian'"), 1);
  EXPECT_EQ(count_backup_sets(vault.root() / "backups" / "before_export"), 2u);  // the backup still came first
}

TEST(MarkdownExport, versioned_and_overwrite_modes) {
  TestVault vault;
  insert_dated_idea(vault, kIdeaId, "v", "");
  std::vector<std::string> names;
  // The first export takes the plain name and the numbering then starts at 2, so there is no .v1
  // file.
  for (int i = 0; i < 3; ++i) {
    auto path = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Versioned);
    ASSERT_TRUE(path.ok()) << path.error().text();
    names.push_back(path->filename().string());
  }
  const std::string stem = "v-" + std::string(kIdeaId);
  EXPECT_EQ(names, (std::vector<std::string>{stem + ".md", stem + ".v2.md", stem + ".v3.md"}));

  fs::path first = vault.root() / "exports" / "obsidian" / (stem + ".md");
  // Versions 2 and 3 exist by now, yet overwriting goes to the plain name and not to the latest
  // version.
  write_bytes(first, "old");
  auto overwritten = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Overwrite);
  ASSERT_TRUE(overwritten.ok()) << overwritten.error().text();
  EXPECT_EQ(*overwritten, first);
  EXPECT_TRUE(read_bytes(first).starts_with("---\nsource: Lumeno\n"));
}

TEST(MarkdownExport, output_must_stay_inside_the_vault) {
  TestVault vault;
  testing::TempDir outside;
  insert_dated_idea(vault, kIdeaId, "Where", "");
  fs::create_directories(vault.root() / "notes");
  // Two links lead out of the vault: one at the top, and one inside a real folder, where only the
  // last part of the path is a link.
  fs::create_symlink(outside.path(), vault.root() / "escape");
  fs::create_directories(outside.path() / "real");
  fs::create_directory_symlink(outside.path() / "real", vault.root() / "notes" / "deep");

  struct Refused {
    const char* label;
    std::string output;
  };
  // Checking the text alone is not enough: "escape/../x" reads as plain x inside the vault, but
  // the system follows the link first and goes up from the outside folder. The NUL case passes its
  // length, 14, because the constructor would otherwise stop after "notes".
  const std::vector<Refused> refused = {
      {"climbs out with ..", "../elsewhere"},
      {"absolute path outside", outside.path().string()},
      {"through a link to an outside folder", "escape/notes"},
      {"a link to an outside folder itself", "notes/deep"},
      {"through a link, then back up", "escape/../x"},
      {"a NUL would cut the path short", std::string("notes\0/../../x", 14)},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.label);
    auto result = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, c.output, ExportCollisionMode::Fail);
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error().is_core()) << result.error().text();
    EXPECT_EQ(result.error().core()->kind(), CoreError::Kind::Validation);
    EXPECT_EQ(result.error().core()->first(), "output");
    EXPECT_EQ(result.error().text(), "export path must be within the vault directory");
  }
  EXPECT_EQ(testing::snapshot(outside.path()).size(), 1u);  // only "real": nothing was created outside
  // A refused path leaves no log row, so the refusal comes before the export is recorded.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);

  struct Accepted {
    const char* label;
    std::string output;
    fs::path path;
  };
  const std::string name = "where-" + std::string(kIdeaId) + ".md";
  // The returned path keeps the form the caller gave: "notes/../kept" is not shortened, though the
  // file lands in kept. An empty output means the vault root, unlike an absent one, which means
  // exports/obsidian.
  const std::vector<Accepted> accepted = {
      {"down and back up through ..", "notes/../kept", vault.root() / "notes" / ".." / "kept" / name},
      {"absolute inside", (vault.root() / "abs").string(), vault.root() / "abs" / name},
      {"empty is the vault root", "", vault.root() / "" / name},
  };
  for (const Accepted& c : accepted) {
    SCOPED_TRACE(c.label);
    // Each case writes to a different folder, so Fail mode meets no earlier note although the idea
    // is the same.
    auto result = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, c.output, ExportCollisionMode::Fail);
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_EQ(*result, c.path);
    EXPECT_TRUE(fs::is_regular_file(*result));
  }
  EXPECT_TRUE(fs::exists(vault.root() / "kept" / name));
}

TEST(MarkdownExport, unknown_idea_is_not_found_after_the_backup) {
  TestVault vault;
  auto result = export_idea_markdown(vault.app(), IdeaId{"idea_missing"}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_FALSE(result.ok());
  ASSERT_TRUE(result.error().is_core());
  EXPECT_EQ(result.error().text(), "idea not found: idea_missing");
  // The backup is made before the idea is looked up, so even an unknown id leaves one set.
  EXPECT_EQ(count_backup_sets(vault.root() / "backups" / "before_export"), 1u);
  // The target folder is not created for an idea that does not exist.
  EXPECT_FALSE(fs::exists(vault.root() / "exports" / "obsidian"));
}

TEST(MarkdownExport, an_idea_id_with_a_separator_is_not_used_as_a_file_name) {
  TestVault vault;
  // Used as a file name, this id would climb from exports/obsidian/t-idea_x by three steps,
  // through obsidian and exports to the vault root, and the note would become escaped.md there.
  insert_dated_idea(vault, "idea_x/../../../escaped", "t", "");
  auto result = export_idea_markdown(vault.app(), IdeaId{"idea_x/../../../escaped"}, std::nullopt,
                                     ExportCollisionMode::Fail);
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().is_core());
  EXPECT_FALSE(fs::exists(vault.root() / "exports"));
  EXPECT_FALSE(fs::exists(vault.root() / "escaped.md"));
}

TEST(MarkdownExport, a_leftover_temporary_file_stops_the_export_untouched) {
  TestVault vault;
  insert_dated_idea(vault, kIdeaId, "Left", "");
  fs::path folder = vault.root() / "exports" / "obsidian";
  fs::create_directories(folder);
  // The temporary file has the note's slug and id with .tmp as its ending. Another title or id
  // would give another name, and the export would not meet this file.
  fs::path leftover = folder / ("left-" + std::string(kIdeaId) + ".tmp");
  write_bytes(leftover, "half a note");

  auto result = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().is_core());
  // The leftover must be neither overwritten nor removed, since it may belong to another export or
  // be all that remains of one.
  EXPECT_EQ(read_bytes(leftover), "half a note");
  EXPECT_EQ(count_entries(folder), 1u);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);
}

TEST(MarkdownExport, a_failed_log_row_leaves_neither_note_nor_temporary_file) {
  TestVault vault;
  insert_dated_idea(vault, kIdeaId, "Unlogged", "");
  // The trigger makes the insert into operation_logs fail, which forces the export to undo its
  // files.
  ASSERT_TRUE(vault.db()
                  .exec("CREATE TRIGGER refuse_log BEFORE INSERT ON operation_logs "
                        "BEGIN SELECT RAISE(ABORT, 'log refused'); END")
                  .ok());
  auto result = export_idea_markdown(vault.app(), IdeaId{kIdeaId}, std::nullopt, ExportCollisionMode::Fail);
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(result.error().is_core());
  EXPECT_TRUE(result.error().text().starts_with("export aborted: database update failed: ")) << result.error().text();
  EXPECT_NE(result.error().text().find("log refused"), std::string::npos);
  EXPECT_EQ(count_entries(vault.root() / "exports" / "obsidian"), 0u);
  // The journal stays empty too, so it does not report an export that the database refused.
  EXPECT_EQ(vault.journal(), "");
}

TEST(MarkdownExport, lexical_normalisation) {
  struct Case {
    const char* label;
    fs::path in;
    fs::path out;
  };
  // Some results differ from std::filesystem's lexically_normal, which cannot simply take over: it
  // turns "a/../../b" into "../b" and keeps the separator at the end of "/a/b/". Here a ".." with
  // nothing left to remove is dropped, in relative paths as well.
  const std::vector<Case> cases = {
      {"dots dropped", "/a/./b/.", "/a/b"},
      {"parent removes one", "/a/b/../c", "/a/c"},
      {"never above the root", "/../../a", "/a"},
      {"relative stays relative", "a/../../b", "b"},
      {"trailing separator dropped", "/a/b/", "/a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Paths are compared part by part, and a separator at the end counts as an extra empty part,
    // so "/a/b/" would not pass for "/a/b".
    EXPECT_EQ(normalize_path_lexically(c.in), c.out);
  }
}

}  // namespace
}  // namespace lumeno::core
