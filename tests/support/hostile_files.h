// What a hostile machine does to a vault's files, made small enough for a test: a disk that
// fills up (a cap on the size any file of this process may grow to, so a write stops part-way
// with EFBIG as it would with ENOSPC), a program killed in the middle of a write, and a FIFO
// where a regular file belongs.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>

namespace lumeno::testing {

// While it lives, no file of this process grows past `bytes`: a write that would is cut short
// and the next one fails. The signal the kernel sends for that is ignored, as a full disk
// sends none.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved_;
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// A file system of `bytes` mounted at `at` (a tmpfs) for as long as this lives; a real full
// disk. Mounting needs root: a test checks mounted() and skips without it.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, size_t bytes) : at_(at) {
    std::filesystem::create_directories(at);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// Runs `work` in a child process that the kernel kills (SIGXFSZ, no core) at the first write
// that would grow any of its files past `bytes`, once `work` has called the cap it is given:
// the work cut short at that write, as a kill -9 would cut it, with no clean-up of its own.
// The child must not use the test's open connections; it exits at once when `work` returns.
// Returns the signal that ended it, 0 when none did.
template <class Work>
int killed_at_write_past(rlim_t bytes, Work work) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGXFSZ, SIG_DFL);
    work([bytes] {
      rlimit capped{};
      ::getrlimit(RLIMIT_FSIZE, &capped);
      capped.rlim_cur = bytes;
      ::setrlimit(RLIMIT_FSIZE, &capped);
    });
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

inline void make_fifo(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// Runs `work` and waits for it. When it is still blocked on the FIFO after a while, the FIFO's
// other end is opened (and a reader drained) so the test fails instead of hanging; the result
// says whether it finished by itself.
template <class Work>
bool finishes_without_the_fifo(const std::filesystem::path& fifo, Work work) {
  auto running = std::async(std::launch::async, std::move(work));
  if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    // A blocked reader wants a writer, a blocked writer a reader; either end frees it.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0) {
      char buffer[65536];
      while (::read(reader, buffer, sizeof buffer) > 0) {
      }
      ::close(reader);
    }
  }
  return false;
}

}  // namespace lumeno::testing
