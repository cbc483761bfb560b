/*
 * Runs the commands that work on files in and around the vault: note export, agent proposals,
 * backup and restore, and a marker file. Those that need the open App hand the runtime a UsesApp
 * lambda. backup_restore uses ReplacesApp instead, because it has to close the App and open it
 * again through the guard. The two welcome commands need only the vault directory from AppState,
 * and the marker file is all they share: one creates it, the other looks for it.
 */
#include "desktop/commands/system_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/agent_proposal.h"
#include "core/backup.h"
#include "core/markdown_export.h"
#include "core/restore.h"
#include "core/text.h"
#include "desktop/runtime/error_payload.h"

namespace lumeno::desktop {

namespace fs = std::filesystem;
using core::Json;
using core::Result;

namespace {

// The view carries its length, so the search goes past the point where a C string would end.
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The rejection becomes a plan of its own, so a handler can return it where it would otherwise
// return work to run.
CommandPlan refuse(std::string_view message) { return bad_request(message); }

// An existing directory, links followed. A path with a NUL names none: the system call would
// read it cut short.
bool names_directory(const std::string& path) {
  if (has_nul(path)) return false;
  struct stat info;
  // Any stat failure counts as no directory, a denied permission included. The short circuit also
  // keeps info from being read unless stat filled it.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

fs::path welcome_marker(const AppState& state) { return state.vault_dir / kWelcomeMarkerName; }

// Creates the marker or replaces its content with the one byte "1"; the failure's text.
std::optional<std::string> write_welcome_marker(const fs::path& marker) {
  // O_TRUNC lets a repeated mark end with the same single byte, and O_CLOEXEC keeps the descriptor
  // out of programs this process starts. The mode matters only when the file is created, and the
  // umask narrows it.
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(std::strerror(errno));
  ssize_t written;
  do {
    // A signal can interrupt the call before the byte is written; only that case is retried, and
    // other errors leave the loop.
    written = ::write(fd, "1", 1);
  } while (written < 0 && errno == EINTR);
  // errno is saved before close, which may overwrite it. A write that returns 0 sets no errno, so
  // it is reported as EIO.
  int write_error = written == 1 ? 0 : (written < 0 ? errno : EIO);
  int close_error = ::close(fd) == 0 ? 0 : errno;
  // The write error wins as the earlier cause. A failed close still counts as a failure, since
  // some file systems report a lost write only then.
  if (write_error != 0) return std::string(std::strerror(write_error));
  if (close_error != 0) return std::string(std::strerror(close_error));
  return std::nullopt;
}

}  // namespace

// The replacement cannot be undone: a path with invalid UTF-8 comes back as text that no longer
// names the same file.
std::string path_text(const fs::path& path) { return core::utf8_lossy(path.native()); }

Result<CommandPlan> export_obsidian(const CommandArgs& args) {
  auto idea = TRY(args.text("idea"));
  auto output = TRY(args.optional_text("output"));
  return CommandPlan(UsesApp{[idea, output](core::App& app) -> Result<Json> {
    auto id = TRY(core::parse_idea_id(idea));
    fs::path note = TRY(core::export_idea_markdown(app, id, output, core::ExportCollisionMode::Fail));
    return Json(path_text(note));
  }});
}

Result<CommandPlan> agent_proposal_list(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> Result<Json> {
    auto items = TRY(core::list_agent_proposals(app));
    Json out = Json::array();
    // The proposals are already JSON values, so they are moved into the array without a converter.
    for (Json& item : items) out.push_back(std::move(item));
    return out;
  }});
}

Result<CommandPlan> agent_proposal_accept(const CommandArgs& args) {
  auto file = TRY(args.text("file"));
  return CommandPlan(UsesApp{[file](core::App& app) -> Result<Json> {
    core::IdeaId id = TRY(core::accept_agent_proposal(app, file));
    // The outer braces hold a list of key and value pairs, which makes an object. With a single
    // pair of braces the same two texts would become a two-element array.
    return Json{{"created_idea_id", id.str()}};
  }});
}

Result<CommandPlan> agent_proposal_reject(const CommandArgs& args) {
  auto file = TRY(args.text("file"));
  auto reason = TRY(args.text("reason"));
  return CommandPlan(UsesApp{[file, reason](core::App& app) -> Result<Json> {
    TRY(core::reject_agent_proposal(app, file, reason));
    return Json(nullptr);
  }});
}

Result<CommandPlan> backup_auto(const CommandArgs&) {
  return CommandPlan(UsesApp{[](core::App& app) -> Result<Json> {
    return Json(path_text(TRY(core::auto_backup(app))));
  }});
}

Result<CommandPlan> backup_export(const CommandArgs& args) {
  auto output = TRY(args.optional_text("output"));
  // Tested only when an output was given; an absent one goes to the core as no value.
  if (output && has_nul(*output)) return refuse("backup path must not contain a NUL character");
  return CommandPlan(UsesApp{[output](core::App& app) -> Result<Json> {
    return Json(path_text(TRY(core::export_backup(app, output))));
  }});
}

Result<CommandPlan> backup_restore(const CommandArgs& args) {
  auto path = TRY(args.text("path"));
  if (!names_directory(path)) return refuse("restore path must be a directory");
  return CommandPlan(ReplacesApp{[path](AppState& state, AppGuard& guard) -> Result<Json> {
    // Replacing the database under an open connection would corrupt it or lose later writes.
    guard.close_app();
    // The status is kept and not passed through TRY: an early return here would skip the reopening
    // and leave the App closed.
    core::Status restored = core::restore_backup(state.vault_dir, path);
    // Reopened whatever the outcome: a restore that stopped early left the vault as it was.
    core::Status reopened = guard.reopen_app();
    // When both steps failed, the caller gets the reason of the restore, not that of the
    // reopening.
    TRY(restored);
    TRY(reopened);
    return Json(nullptr);
  }});
}

Result<CommandPlan> welcome_seeded_get(const CommandArgs&) {
  return CommandPlan(UsesState{[](AppState& state) {
    struct stat info;
    // Existence is the whole test: the content is not read, and any stat failure answers false.
    return CommandResult::success(Json(::stat(welcome_marker(state).c_str(), &info) == 0));
  }});
}

Result<CommandPlan> welcome_seeded_mark(const CommandArgs&) {
  return CommandPlan(UsesState{[](AppState& state) {
    if (auto failure = write_welcome_marker(welcome_marker(state))) {
      return CommandResult::rejection(bad_request_payload("failed to write welcome marker: " + *failure));
    }
    return CommandResult::success(Json(nullptr));
  }});
}

}  // namespace lumeno::desktop
