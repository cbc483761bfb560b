/*
 * Exports one idea from the database as a Markdown note inside the vault. export_idea_markdown
 * drives the rest: it makes a backup, loads the idea, settles folder and file name, gathers
 * decisions and votes, and has render_obsidian_note build the whole text in memory. That text goes
 * to a temporary file, the export is logged in a transaction, and a rename puts the note in place,
 * so a failure at an earlier step leaves the final name untouched.
 */
#include "core/markdown_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/backup.h"
#include "core/db.h"
#include "core/file_errors.h"
#include "core/file_io.h"
#include "core/idea_operations.h"
#include "core/idea_queries.h"
#include "core/statement.h"
#include "core/text.h"
#include "core/vote.h"
#include "core/workflow.h"

namespace lumeno::core {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSlugByteLimit = 120;
// The backslash belongs to the set itself, so one already in the text cannot cancel the escape
// placed after it. The vertical bar keeps a cell's text from splitting a row of the votes table.
constexpr std::string_view kEscapedCharacters = "!#()*+-.<>[\\]_`{|}";
constexpr std::string_view kNoDecisions = "暂无决策记录。";
constexpr std::string_view kNoVotes = "No vote records yet.";

Error outside_vault_error() { return CoreError::validation("output", "export path must be within the vault directory"); }

// The first range holds CJK punctuation, so an ideographic full stop stays in the slug, while
// full-width forms such as U+FF01 act as separators.
bool is_kept_in_slug(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x20000 && c <= 0x2EBEF) || (c >= 0xAC00 && c <= 0xD7AF);
}

// Whether `inner` is `outer` or lies beneath it, compared component by component.
bool starts_with_components(const fs::path& inner, const fs::path& outer) {
  // Comparing whole components keeps "/vault2" from passing as a child of "/vault", which a plain
  // text prefix would allow. Equal paths pass too, so the vault root itself is an accepted target.
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    if (out->empty()) continue;  // a trailing separator of the outer path
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

// The target folder of the note, refused (before anything is created) when it leaves the
// vault as written, or once its links are followed.
Result<fs::path> choose_target_folder(const App& app, const std::optional<std::string>& output) {
  if (!output) return app.root / "exports" / "obsidian";
  // A path with a NUL would be cut short at the system call and name another folder.
  if (output->find('\0') != std::string::npos) return outside_vault_error();
  fs::path given(*output);
  fs::path target = given.is_absolute() ? given : app.root / given;
  // With a root of "/v", an output of "../x" becomes "/v/../x", normalises to "/x" and is refused;
  // "a/../b" normalises to "/v/b" and passes.
  if (!starts_with_components(normalize_path_lexically(target), normalize_path_lexically(app.root))) {
    return outside_vault_error();
  }
  std::error_code ec;
  fs::path real_root = fs::canonical(app.root, ec);
  if (ec) return plain("failed to resolve the vault directory " + app.root.string() + ": " + ec.message());
  // The folder may not exist yet: weakly_canonical resolves the part that does and appends the
  // rest. The root is resolved as well, because a vault reached through a link would otherwise not
  // match its own resolved subfolders.
  fs::path real_target = fs::weakly_canonical(target, ec);
  if (ec) return plain("failed to resolve the export folder " + target.string() + ": " + ec.message());
  if (!starts_with_components(real_target, real_root)) return outside_vault_error();
  return target;
}

// Whether the file system can tell anything about the path (links followed).
bool metadata_readable(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

fs::path versioned_note_path(const fs::path& folder, const std::string& stem, int version) {
  if (version == 1) return folder / (stem + ".md");
  return folder / (stem + ".v" + std::to_string(version) + ".md");
}

Result<fs::path> settle_note_path(const fs::path& folder, const std::string& stem, ExportCollisionMode mode) {
  fs::path note = versioned_note_path(folder, stem, 1);
  switch (mode) {
    case ExportCollisionMode::Fail:
      if (metadata_readable(note)) return plain("export already exists: " + note.string());
      return note;
    case ExportCollisionMode::Overwrite:
      return note;
    case ExportCollisionMode::Versioned:
      // Counts up until a name is free: with "s.md" and "s.v2.md" present, the loop ends on
      // "s.v3.md".
      for (int version = 2; metadata_readable(note); ++version) note = versioned_note_path(folder, stem, version);
      return note;
  }
  return note;
}

// The rowid settles the order of records that share a created_at. COALESCE turns a NULL rationale
// into the empty text that the renderer leaves out.
constexpr std::string_view kDecisionRowsSql =
    "SELECT decision_type, summary, COALESCE(rationale, '') AS rationale FROM decision_records "
    "WHERE entity_type = 'idea' AND entity_id = ?1 ORDER BY created_at ASC, rowid ASC";

Result<std::vector<ExportDecisionRow>> read_decision_rows(App& app, const IdeaId& id) {
  auto stmt = TRY(app.db->prepare(kDecisionRowsSql));
  stmt.bind(1, id.str());
  std::vector<ExportDecisionRow> rows;
  while (TRY(stmt.step())) {
    rows.push_back({TRY(stmt.text(0)), TRY(stmt.text(1)), TRY(stmt.text(2))});
  }
  return rows;
}

// The state's slug, else its name; the stored id when the state cannot be read.
std::string status_text(App& app, const Idea& idea) {
  auto state = get_workflow_state(*app.db, idea.workflow_state_id);
  if (!state.ok()) return idea.workflow_state_id;
  return state->slug ? *state->slug : state->name;
}

// Creates the file anew (an existing one, even a link, is never opened), writes the text and
// flushes it to disk. A failed write removes what it created.
Status write_new_file(const fs::path& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno_error("failed to create", path, errno);
  // Holds an errno value, 0 for success, saved before close and unlink run, since either may
  // overwrite errno.
  int failure = write_all(fd, text);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (failure != 0) {
    ::unlink(path.c_str());
    return errno_error("failed to write", path, failure);
  }
  return {};
}

// An id goes into a file name: it must stay one component.
bool usable_in_file_name(std::string_view id) {
  // The length 3 is given because the literal holds a NUL, at which a string_view built without a
  // length would stop. Id parsing looks only at the prefix, so "idea_a/b" is accepted there, yet
  // would point into a subfolder here.
  return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

// "Hello, 世界!" gives "hello-世界": the comma adds a "-", the space finds one already there, and the
// one added for "!" is trimmed at the end.
std::string slugify_file_stem(std::string_view title) {
  std::string slug;
  for (char32_t c : utf8_decode(title)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(static_cast<char>(c));
    } else if (c >= 'A' && c <= 'Z') {
      slug.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (is_kept_in_slug(c)) {
      utf8_append(slug, c);
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    } else {
      continue;
    }
    // Checked after a whole character is appended, so a multi-byte one is not cut in half and the
    // slug may pass the limit slightly: 119 bytes plus a three-byte character gives 122.
    if (slug.size() >= kSlugByteLimit) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) return "idea";
  return slug;
}

std::string escape_markdown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (kEscapedCharacters.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string replace_char(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out.append(to);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string render_obsidian_note(const Idea& idea, std::string_view status,
                                 const std::vector<ExportDecisionRow>& decisions, const std::vector<Vote>& votes) {
  std::vector<std::string> lines = {
      "---",
      "source: Lumeno",
      "lumeno_id: " + idea.id.str(),
      "status: " + std::string(status),
      "created: " + std::to_string(idea.created_at),
      "tags:",
      "  - lumeno",
      "---",
      "",
      "# " + escape_markdown(idea.title),
      "",
      "## 原始想法",
      "",
      escape_markdown(idea.body),
      "",
      "## 最终结论",
      "",
  };
  if (decisions.empty()) lines.emplace_back(kNoDecisions);
  for (const ExportDecisionRow& decision : decisions) {
    lines.push_back("### " + escape_markdown(decision.decision_type));
    lines.emplace_back();
    lines.push_back(escape_markdown(decision.summary));
    if (!decision.rationale.empty()) {
      lines.emplace_back();
      lines.push_back(escape_markdown(decision.rationale));
    }
    lines.emplace_back();
  }
  lines.emplace_back("## Review Votes");
  lines.emplace_back();
  if (votes.empty()) lines.emplace_back(kNoVotes);
  if (!votes.empty()) {
    lines.emplace_back("| Perspective | Score | Reason | Voter |");
    lines.emplace_back("|---|---:|---|---|");
  }
  // Escaping comes first because it would otherwise put backslashes into "<br>". A raw line feed
  // would end the table row, so "a|b", a line feed and "c" come out as "a\|b<br>c".
  auto cell = [](std::string_view text) { return replace_char(escape_markdown(text), '\n', "<br>"); };
  for (const Vote& vote : votes) {
    lines.push_back("| " + cell(vote.perspective_name) + " | " + std::to_string(vote.score) + " | " +
                    cell(vote.reason.value_or("")) + " | " + cell(vote.voter) + " |");
  }
  std::string note;
  for (const std::string& line : lines) {
    note += line;
    note += '\n';
  }
  return note;
}

fs::path normalize_path_lexically(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path.relative_path()) {
    // For "/v/a/../../x/" the parts grow to v and a, both are popped, and the result is "/x"; the
    // empty last part left by the trailing separator is dropped.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path out = path.root_path();
  for (const fs::path& part : parts) out /= part;
  return out;
}

Result<fs::path> export_idea_markdown(App& app, const IdeaId& id, const std::optional<std::string>& output,
                                      ExportCollisionMode mode) {
  // Comes before the other steps, so a failed backup ends the export before the note's folder or
  // file is created.
  if (Status backup = create_backup(app, BackupKind::BeforeExport); !backup.ok()) {
    return plain("export pre-backup failed: " + backup.error().text());
  }
  Idea idea = TRY(find_idea(app, id));
  if (!usable_in_file_name(idea.id.str())) return plain("idea id cannot be used in a file name: " + idea.id.str());
  fs::path folder = TRY(choose_target_folder(app, output));

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return plain("failed to create directory " + folder.string() + ": " + ec.message());

  std::string stem = slugify_file_stem(idea.title) + "-" + idea.id.str();
  fs::path note_path = TRY(settle_note_path(folder, stem, mode));

  std::vector<ExportDecisionRow> decisions = TRY(read_decision_rows(app, idea.id));
  std::vector<Vote> votes = TRY(list_votes(app, idea.id));
  std::string note = render_obsidian_note(idea, status_text(app, idea), decisions, votes);

  fs::path temporary = note_path;
  // Only the last extension goes, so "s.v2.md" is written as "s.v2.tmp". Staying in the same
  // folder keeps the rename within one file system.
  temporary.replace_extension(".tmp");
  TRY(write_new_file(temporary, note));

  // The log names the final path before the note is there. If the transaction fails, removing the
  // temporary file is enough; after a rename, an overwritten note could not be brought back.
  Status logged = run_in_transaction(*app.db, [&]() { return log_obsidian_export_tx(app, idea.id, note_path); });
  if (!logged.ok()) {
    ::unlink(temporary.c_str());
    return plain("export aborted: database update failed: " + logged.error().text());
  }

  // POSIX rename replaces an existing target in one step, which is how Overwrite takes effect
  // without showing a half-written note.
  fs::rename(temporary, note_path, ec);
  if (ec) return plain("failed to move " + temporary.string() + " to " + note_path.string() + ": " + ec.message());
  return note_path;
}

}  // namespace lumeno::core
