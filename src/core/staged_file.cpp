/*
 * path_ records which file on disk this object owns: copy and reserve set it once they have
 * created the file, move_to clears it, and the destructor unlinks whatever is still there. copy
 * flushes its own data, but after reserve the caller has to run flush between the other writer's
 * close and move_to. One object tracks one staged file at a time. The free functions at the end
 * make the hidden names and recognise them again.
 */
#include "core/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_errors.h"
#include "core/file_io.h"
#include "core/ids.h"

namespace lumeno::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartialMark = ".partial_";
constexpr size_t kPartialHexDigits = 32;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

StagedFile::~StagedFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status StagedFile::copy(const fs::path& source, const fs::path& staged) {
  int open_error = 0;
  int in = open_regular_file(source, O_RDONLY, 0, &open_error);
  if (in < 0) return plain("failed to read " + source.string() + ": " + open_error_text(open_error));
  struct stat info {};
  // Only the nine read, write and execute bits are taken over; if fstat fails, the copy gets 0644.
  mode_t mode = ::fstat(in, &info) == 0 ? (info.st_mode & 0777) : 0644;
  // O_EXCL turns an existing file of that name into an error, and path_ is set only after this
  // open succeeds, so the destructor does not remove a file that was there before.
  int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return errno_error("failed to create", staged, err);
  }
  path_ = staged;
  // Set on the descriptor, so the umask does not narrow it and no one reads the copy before.
  int failure = ::fchmod(out, mode) != 0 ? errno : 0;
  char buffer[65536];
  while (failure == 0) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) failure = errno;
      break;
    }
    failure = write_all(out, std::string_view(buffer, static_cast<size_t>(got)));
  }
  // close can still report a write error, so its result counts too, though the first failure is
  // the one kept. After a failure path_ stays set, and the destructor removes the incomplete copy.
  if (failure == 0 && ::fsync(out) != 0) failure = errno;
  if (::close(out) != 0 && failure == 0) failure = errno;
  ::close(in);
  if (failure != 0) return errno_error("failed to write", staged, failure);
  return {};
}

Status StagedFile::copy_if_exists(const fs::path& source, const fs::path& staged) {
  std::error_code ec;
  // Only a definite "not found" counts as missing. If the status cannot be read for another
  // reason, copy runs and reports the error.
  if (fs::status(source, ec).type() == fs::file_type::not_found) return {};
  return copy(source, staged);
}

Status StagedFile::reserve(const fs::path& staged) {
  int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return errno_error("failed to create", staged, errno);
  path_ = staged;
  ::close(out);
  return {};
}

Status StagedFile::flush() {
  // A read-only descriptor is enough, because fsync flushes the file itself and not just what was
  // written through this descriptor.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno_error("failed to write", path_, errno);
  int failure = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (failure != 0) return errno_error("failed to write", path_, failure);
  return {};
}

Status StagedFile::move_to(const fs::path& destination) {
  // rename replaces an existing destination in one step but cannot cross file systems, hence a
  // staged name in the destination's own folder. On failure path_ is kept, so the copy is still
  // cleaned up.
  if (::rename(path_.c_str(), destination.c_str()) != 0) {
    return plain("failed to move " + path_.string() + " to " + destination.string() + ": " + std::strerror(errno));
  }
  path_.clear();
  return {};
}

fs::path partial_copy_path(const fs::path& destination) {
  // new_prefixed_id gives "partial_" and the hex digits.
  // Appended, not concatenated: g++ 12 at -O3 warns about "." + a temporary string (a false
  // stringop-overflow).
  std::string name = ".";
  // For notes.db the name starts ".notes.db.partial_" and ends with the digits.
  name.append(destination.filename().string()).append(".").append(new_prefixed_id("partial"));
  return destination.parent_path() / name;
}

bool is_partial_copy_name(std::string_view name) {
  if (!name.starts_with('.')) return false;
  // The last mark is the one that counts, since the destination's own name may contain ".partial_"
  // as well. A mark at 0 would share the leading dot and leave no room for a name.
  size_t mark = name.rfind(kPartialMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  std::string_view hex = name.substr(mark + kPartialMark.size());
  if (hex.size() < kPartialHexDigits) return false;
  std::string_view rest = hex.substr(kPartialHexDigits);
  hex = hex.substr(0, kPartialHexDigits);
  if (!std::all_of(hex.begin(), hex.end(), is_lower_hex)) return false;
  return rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

}  // namespace lumeno::core
