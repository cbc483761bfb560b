// The Obsidian note of one idea: front matter, title, body, the idea's decision records and a
// table of its votes, written into the vault's "exports/obsidian" folder or a folder of the
// vault that the caller names. A before_export backup comes first; the note is written under
// a temporary name, its export is logged, and only then is it moved to its final name. The
// export_obsidian command calls it while holding the service lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/idea_records.h"
#include "api_dto/vote_records.h"
#include "core/app.h"
#include "core/ids.h"
#include "core/result.h"

namespace lumeno::core {

// What happens when the note's file name is taken.
enum class ExportCollisionMode : uint8_t { Fail = 0, Overwrite = 1, Versioned = 2 };

// One decision record as the note shows it; an absent rationale is the empty text.
struct ExportDecisionRow {
  std::string decision_type;
  std::string summary;
  std::string rationale;
};

// Writes the note and returns its path: the target folder as built (not normalised) joined
// with "{slug}-{idea id}.md" (or a versioned name). Without an output the folder is
// "exports/obsidian" of the vault; an output, relative to the vault root unless absolute,
// must lie inside the vault both as written and with its links followed.
Result<std::filesystem::path> export_idea_markdown(App& app, const IdeaId& id, const std::optional<std::string>& output,
                                                   ExportCollisionMode mode);

// ASCII letters (lowered) and digits, and CJK, kana and Hangul characters kept; every run of
// anything else becomes one "-" inside the slug. Stops once 120 bytes are reached; "idea"
// when nothing is left.
std::string slugify_file_stem(std::string_view title);

// A backslash before each Markdown punctuation character that could change the rendering.
std::string escape_markdown(std::string_view text);

// The text with every `from` replaced by `to`.
std::string replace_char(std::string_view text, char from, std::string_view to);

// The whole note, ending with one line feed.
std::string render_obsidian_note(const Idea& idea, std::string_view status,
                                 const std::vector<ExportDecisionRow>& decisions, const std::vector<Vote>& votes);

// Drops "." components and lets ".." remove the component before it, without touching the
// file system; the root is kept and ".." never climbs above it.
std::filesystem::path normalize_path_lexically(const std::filesystem::path& path);

}  // namespace lumeno::core
