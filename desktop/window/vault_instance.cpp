#include "desktop/window/vault_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace lumeno::desktop {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "lumeno.lock";
constexpr const char* kSocketName = "lumeno.sock";
// Between two tries of a later start that waits for the first program to end.
constexpr std::chrono::milliseconds kRetryPause{100};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string guard_failure(const fs::path& vault_dir, const std::string& why) {
  return "Lumeno cannot guard the vault " + vault_dir.string() + " against a second program: " + why;
}

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string already_running_text(const fs::path& vault_dir) {
  return "Lumeno is already running on the vault " + vault_dir.string();
}

// The socket's address through the open vault folder: a socket path must fit in 108 bytes, and
// a vault folder's own path may not.
sockaddr_un socket_address(int folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + kSocketName;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// For writing where it may be; else for reading, which an flock needs no more than (a read-only
// file, or a folder of that name). `error` keeps why writing was refused.
int open_lock(int folder, int& error) {
  int fd = ::openat(folder, kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  error = errno;
  return ::openat(folder, kLockName, O_RDONLY | O_CLOEXEC);
}

// The listener, or -1 when the system gives none (the lock still holds the vault; later starts
// then wait for this program to end). Nothing when the socket's name is taken by what is not a
// socket: that is someone's own file or folder, and stays as it is.
std::optional<int> listen_beside_lock(int folder) {
  struct stat there{};
  if (::fstatat(folder, kSocketName, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(there.st_mode)) return std::nullopt;
    // What a program that ended without tidying up left behind; the lock says none uses it.
    ::unlinkat(folder, kSocketName, 0);
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un address = socket_address(folder);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::fchmodat(folder, kSocketName, S_IRUSR | S_IWUSR, 0) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Connects to the first program and waits for its one byte: it will bring its window forward.
AlreadyRunning ask_first_program(int folder, std::chrono::milliseconds patience) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return AlreadyRunning::Unreachable;
  sockaddr_un address = socket_address(folder);
  AlreadyRunning outcome = AlreadyRunning::Unreachable;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    pollfd answer{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&answer, 1, static_cast<int>(patience.count()))) < 0 && errno == EINTR) {
    }
    char byte = 0;
    if (ready == 1 && ::read(fd, &byte, 1) == 1) outcome = AlreadyRunning::BroughtForward;
  }
  ::close(fd);
  return outcome;
}

}  // namespace

InstanceClaim claim_vault(const fs::path& vault_dir, std::chrono::milliseconds patience) {
  VaultInstance instance;
  std::error_code ignored;
  fs::create_directories(vault_dir, ignored);
  instance.folder_ = ::open(vault_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (instance.folder_ < 0) {
    int error = errno;
    // No folder there (a file in its place, or none could be made): the opening fails and says why.
    if (error == ENOENT || error == ENOTDIR) return instance;
    return GuardUnavailable{guard_failure(vault_dir, "its folder cannot be opened (" + system_text(error) + ")")};
  }
  int write_error = 0;
  instance.lock_ = open_lock(instance.folder_, write_error);
  if (instance.lock_ < 0) {
    return GuardUnavailable{guard_failure(vault_dir, std::string(kLockName) + " cannot be opened (" +
                                                         system_text(write_error) + ")")};
  }
  int locked;
  while ((locked = ::flock(instance.lock_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) return ask_first_program(instance.folder_, patience);
    return GuardUnavailable{guard_failure(vault_dir, std::string(kLockName) + " cannot be locked (" +
                                                         system_text(error) + ")")};
  }
  std::optional<int> listener = listen_beside_lock(instance.folder_);
  if (!listener) {
    std::string why = std::string(kSocketName) + " in it is not a socket (move it out of the vault folder)";
    return GuardUnavailable{guard_failure(vault_dir, why)};
  }
  instance.listener_ = *listener;
  return instance;
}

InstanceClaim wait_for_vault(const fs::path& vault_dir, std::chrono::milliseconds patience,
                             std::chrono::milliseconds ending, const std::function<bool()>& keep_waiting) {
  auto deadline = std::chrono::steady_clock::now() + ending;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A program that started meanwhile answers as the first one would have.
    InstanceClaim claim = claim_vault(vault_dir, std::clamp(left, std::chrono::milliseconds(0), patience));
    auto* running = std::get_if<AlreadyRunning>(&claim);
    if (running == nullptr || *running == AlreadyRunning::BroughtForward) return claim;
    if (std::chrono::steady_clock::now() >= deadline) return AlreadyRunning::Unreachable;
    std::this_thread::sleep_for(kRetryPause);
    if (!keep_waiting()) return AlreadyRunning::Unreachable;
  }
}

std::string waiting_for_vault_text(const fs::path& vault_dir) {
  return already_running_text(vault_dir) + " and does not answer: waiting for it to end";
}

std::string gave_up_waiting_text(const fs::path& vault_dir, std::chrono::seconds waited) {
  return already_running_text(vault_dir) + " and did not end within " + std::to_string(waited.count()) +
         " seconds: this start gives up (end that program, then start Lumeno again)";
}

VaultInstance::VaultInstance(VaultInstance&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      lock_(std::exchange(other.lock_, -1)),
      listener_(std::exchange(other.listener_, -1)) {}

VaultInstance& VaultInstance::operator=(VaultInstance&& other) noexcept {
  if (this != &other) {
    stop_listening();
    close_fd(lock_);
    close_fd(folder_);
    folder_ = std::exchange(other.folder_, -1);
    lock_ = std::exchange(other.lock_, -1);
    listener_ = std::exchange(other.listener_, -1);
  }
  return *this;
}

VaultInstance::~VaultInstance() {
  stop_listening();
  close_fd(lock_);
  close_fd(folder_);
}

int VaultInstance::take_requests() {
  int taken = 0;
  for (;;) {
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return taken;  // none left (or no listener)
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid()) {
      ::send(connection, "1", 1, MSG_NOSIGNAL);
      ++taken;
    }
    ::close(connection);
  }
}

void VaultInstance::stop_listening() {
  if (listener_ < 0) return;
  close_fd(listener_);
  ::unlinkat(folder_, kSocketName, 0);
}

}  // namespace lumeno::desktop
