#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumeno::core {

int write_all(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(n);
  }
  return 0;
}

int open_regular_file(const std::filesystem::path& path, int flags, int mode, int* error) {
  // Non-blocking: opening a FIFO for reading would wait for a writer, and writing into one
  // would wait for a reader, forever.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat info {};
  int failure = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
  if (failure != 0) {
    ::close(fd);
    *error = failure;
    return -1;
  }
  return fd;
}

const char* open_error_text(int error) { return error == EINVAL ? "not a regular file" : std::strerror(error); }

}  // namespace lumeno::core
