/*
 * Lists, accepts and rejects proposal files, holding no state between calls but the files on disk.
 * Accepting and rejecting start alike: the name is checked and resolved to a path, then the file
 * is read whole. Accepting then parses the text, parks the file in the outbox, creates the idea,
 * writes the result document and removes the parked file; when the idea cannot be created, it
 * tries to rename the file back. Rejecting writes the result document first and deletes the
 * proposal after, so a failed write leaves it pending.
 */
#include "core/agent_proposal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "api_dto/agent_proposal_records.h"
#include "core/file_errors.h"
#include "core/idea_operations.h"
#include "core/text.h"

namespace lumeno::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJsonEnding = ".json";

Error not_found_error() { return plain("proposal file not found"); }
Error not_regular_error() { return plain("proposal file must be a regular file"); }

int64_t now_or_zero() {
  auto now = now_ms();
  return now.ok() ? *now : 0;
}

// Needs a name that resolve_proposal_path has let through: for one shorter than ".json" the
// subtraction would wrap. "a.json" gives "a".
std::string stem_of(std::string_view file) { return std::string(file.substr(0, file.size() - kJsonEnding.size())); }

// Reads a regular file whole as UTF-8. A link is not followed and a pipe is not waited on
// (either would let an outside tool stall or redirect the read); `not_regular`, when given,
// is set instead of failing for an entry that turns out not to be a regular file.
Result<std::string> read_regular_file(const fs::path& path, bool* not_regular = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error_number = errno;
    if (error_number == ENOENT) return not_found_error();
    // ELOOP is what O_NOFOLLOW gives for a link, so it counts as an entry that is not regular and
    // not as a failure to open.
    if (error_number != ELOOP) return errno_error("failed to open", path, error_number);
    if (not_regular != nullptr) *not_regular = true;
    return not_regular_error();
  }
  struct stat info;
  // Asks about the open descriptor, not the path, so the answer holds for the very file read below
  // even when the name was given to another file since.
  if (::fstat(fd, &info) != 0) {
    int error_number = errno;
    ::close(fd);
    return errno_error("failed to read", path, error_number);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (not_regular != nullptr) *not_regular = true;
    return not_regular_error();
  }
  std::string bytes;
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int error_number = errno;
      ::close(fd);
      return errno_error("failed to read", path, error_number);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  // Checked on the whole text, as a character of several bytes can be split between two reads.
  if (!is_valid_utf8(bytes)) return plain("stream did not contain valid UTF-8: " + path.string());
  return bytes;
}

// The document and, when the text is no JSON, the reader's message.
Json parse_document(const std::string& text, std::optional<std::string>& error) {
  // Callers have to look at `error`: a failed parse returns an empty object, just as the text `{}`
  // does.
  if (json_nesting_exceeds_limit(text)) {
    error = "recursion limit exceeded";
    return Json::object();
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    error = e.what();
    return Json::object();
  }
}

bool is_bare_file_name(std::string_view file) {
  if (file.empty() || file == "." || file == "..") return false;
  // The length 3 keeps the NUL in the set; as a plain C string it would end after the backslash.
  return file.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Status write_whole_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return errno_error("failed to create", path, errno);
  out << text;
  // Closed before the last test because buffered text may reach the file only now, and a failure
  // then shows in the stream's state.
  out.close();
  if (!out) return errno_error("failed to write", path, errno);
  return {};
}

}  // namespace

Result<fs::path> resolve_proposal_path(const fs::path& vault_root, std::string_view file) {
  if (!is_bare_file_name(file)) return plain("invalid proposal file name");
  if (!file.ends_with(kJsonEnding)) return plain("proposal file must be a .json file");
  fs::path path = vault_root / kProposalsFolder / fs::path(file);
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return not_found_error();
  if (!S_ISREG(info.st_mode)) return not_regular_error();
  return path;
}

Result<std::vector<Json>> list_agent_proposals(App& app) {
  fs::path folder = app.root / kProposalsFolder;
  TRY(create_dirs(folder));
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return file_system_error("failed to read directory", folder, ec);
  std::vector<Json> items;
  for (const fs::directory_entry& entry : entries) {
    // Links, folders, pipes and devices are not proposals.
    fs::file_status status = entry.symlink_status(ec);
    if (ec) return file_system_error("failed to read", entry.path(), ec);
    if (!fs::is_regular_file(status)) continue;
    if (entry.path().extension() != kJsonEnding) continue;
    bool not_regular = false;
    auto text = read_regular_file(entry.path(), &not_regular);
    // Comes before the test of `text`, which holds an error in this case too: an entry replaced by
    // a link or pipe since the check above is skipped and does not end the listing.
    if (not_regular) continue;
    if (!text.ok()) return text.release_error();
    std::optional<std::string> error;
    Json document = parse_document(*text, error);
    if (error) error = "invalid proposal json: " + *error;
    items.push_back(agent_proposal_to_json(utf8_lossy(entry.path().filename().native()), document, error));
  }
  // A directory is read in no set order. Names compare by bytes, so "10.json" comes before
  // "2.json"; the comparison needs a string under "file" in each item.
  std::sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
    return a["file"].get_ref<const std::string&>() < b["file"].get_ref<const std::string&>();
  });
  return items;
}

Result<fs::path> park_proposal(const fs::path& vault_root, std::string_view file) {
  fs::path source = TRY(resolve_proposal_path(vault_root, file));
  fs::path outbox = vault_root / kOutboxFolder;
  TRY(create_dirs(outbox));
  fs::path parked = outbox / (stem_of(file) + ".processing." + std::to_string(now_or_zero()) + ".json");
  std::error_code ec;
  fs::rename(source, parked, ec);
  if (ec) return file_system_error("failed to park proposal", source, ec);
  return parked;
}

Status write_proposal_result(const fs::path& vault_root, std::string_view file, std::string_view proposal_text,
                             std::string_view status, const std::optional<std::string>& result) {
  fs::path outbox = vault_root / kOutboxFolder;
  TRY(create_dirs(outbox));
  // Read once, so the time in the document and the one in its file name agree.
  int64_t reviewed_at = now_or_zero();
  std::string text(proposal_text);
  std::optional<std::string> parse_error;
  Json proposal = parse_document(text, parse_error);
  // Text that is no JSON is kept as one string under "raw", so a rejection still records what was
  // proposed.
  if (parse_error) proposal = Json{{"raw", text}};
  Json document = Json::object();
  document["proposal"] = std::move(proposal);
  document["result"] = result ? Json(*result) : Json(nullptr);
  document["reviewed_at"] = reviewed_at;
  document["source_file"] = std::string(file);
  document["status"] = std::string(status);
  fs::path target = outbox / (stem_of(file) + "." + std::string(status) + "." + std::to_string(reviewed_at) + ".json");
  // With `replace`, bytes that are not UTF-8, say in a reason, become the replacement character;
  // by default dump would throw.
  return write_whole_file(target, document.dump(2, ' ', false, Json::error_handler_t::replace));
}

Result<IdeaId> accept_agent_proposal(App& app, std::string_view file) {
  fs::path path = TRY(resolve_proposal_path(app.root, file));
  std::string text = TRY(read_regular_file(path));
  std::optional<std::string> parse_error;
  Json document = parse_document(text, parse_error);
  if (parse_error) return plain(*parse_error);

  // Gives null for a missing key and also for a document that is no object, so `[1]` ends as
  // "proposal type is required".
  auto member = [&document](const char* key) -> const Json* {
    if (!document.is_object()) return nullptr;
    auto it = document.find(key);
    return it == document.end() ? nullptr : &*it;
  };
  const Json* type = member("type");
  if (type == nullptr || !type->is_string()) return plain("proposal type is required");
  const auto& type_text = type->get_ref<const std::string&>();
  if (type_text != kIdeaCreateProposal) return unsupported_proposal_type_error(type_text);
  const Json* title = member("title");
  if (title == nullptr || !title->is_string() || is_blank(title->get_ref<const std::string&>())) {
    return plain("proposal title is required");
  }
  std::string trimmed_title(trim_unicode_whitespace(title->get_ref<const std::string&>()));
  const Json* body = member("body");
  std::string body_text = body != nullptr && body->is_string() ? body->get<std::string>() : std::string();

  // Parking waits until the checks above have passed, so a proposal they refuse has not moved.
  fs::path parked = TRY(park_proposal(app.root, file));
  auto created = create_idea_checked(app, trimmed_title, body_text, std::string(kAgentProposalSource), std::nullopt,
                                     std::nullopt);
  if (!created.ok()) {
    // Back to pending; when even that fails the file stays parked in the outbox.
    std::error_code ignored;
    fs::rename(parked, app.root / kProposalsFolder / fs::path(file), ignored);
    return created.release_error();
  }
  TRY(write_proposal_result(app.root, file, text, "accepted", *created));
  std::error_code ec;
  fs::remove(parked, ec);
  if (ec) return file_system_error("failed to remove parked proposal", parked, ec);
  return IdeaId{*created};
}

Status reject_agent_proposal(App& app, std::string_view file, const std::optional<std::string>& reason) {
  fs::path path = TRY(resolve_proposal_path(app.root, file));
  std::string text = TRY(read_regular_file(path));
  TRY(write_proposal_result(app.root, file, text, "rejected", reason));
  std::error_code ec;
  // A file that is already gone is no error: remove then returns false and leaves `ec` clear.
  fs::remove(path, ec);
  if (ec) return file_system_error("failed to remove proposal", path, ec);
  return {};
}

}  // namespace lumeno::core
