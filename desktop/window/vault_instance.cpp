#include "desktop/window/vault_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace lumeno::desktop {

namespace {

constexpr const char* kLockName = "lumeno.lock";
constexpr const char* kSocketName = "lumeno.sock";

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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

int listen_beside_lock(int folder) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // What a program that ended without tidying up left behind; the lock says none uses it.
  ::unlinkat(folder, kSocketName, 0);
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

InstanceClaim claim_vault(const std::filesystem::path& vault_dir, std::chrono::milliseconds patience) {
  VaultInstance instance;
  std::error_code ignored;
  std::filesystem::create_directories(vault_dir, ignored);
  instance.folder_ = ::open(vault_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (instance.folder_ < 0) return instance;
  instance.lock_ = ::openat(instance.folder_, kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (instance.lock_ < 0) return instance;
  int locked;
  while ((locked = ::flock(instance.lock_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return ask_first_program(instance.folder_, patience);
    close_fd(instance.lock_);
    return instance;
  }
  instance.listener_ = listen_beside_lock(instance.folder_);
  return instance;
}

std::string already_running_text(const std::filesystem::path& vault_dir) {
  return "Lumeno is already running on the vault " + vault_dir.string();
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
