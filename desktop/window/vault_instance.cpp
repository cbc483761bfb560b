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
// How often a later start that waits for an answer asks whether it should go on waiting.
constexpr std::chrono::milliseconds kAnswerSlice{100};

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

// The lock on the vault folder itself, which a removed or replaced lumeno.lock leaves in place:
// a read lock on the folder's own descriptor. A read lock, not an flock, so that it never
// stands in the way of the backups, which take their turns with an flock on the folder they
// write (a backup exported into the vault folder itself would wait for ever); the flock on
// lumeno.lock, taken before it, keeps two starts from taking it side by side.
bool folder_held_elsewhere(int folder) {
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  return ::fcntl(folder, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void hold_folder(int folder) {
  struct flock hold{};
  hold.l_type = F_RDLCK;
  hold.l_whence = SEEK_SET;
  // Where the file system has no such locks, lumeno.lock alone holds the vault, as it always did.
  (void)::fcntl(folder, F_OFD_SETLK, &hold);
}

enum class Reach { Queued, QueueFull, NoListener, Other };

// Queues a request on the socket at the vault's name without ever blocking: a program that takes
// no requests (stopped, hung) lets its queue fill, and a blocking connect would then wait with
// no end. `connection` is the queued request's end.
Reach reach_listener(int folder, int& connection) {
  connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (connection < 0) return Reach::Other;
  sockaddr_un address = socket_address(folder);
  if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return Reach::Queued;
  int error = errno;
  close_fd(connection);
  if (error == EAGAIN) return Reach::QueueFull;
  if (error == ECONNREFUSED || error == ENOENT) return Reach::NoListener;
  return Reach::Other;
}

// Waits for the first program's one byte on a queued request: it will bring its window forward.
AlreadyRunning wait_for_answer(int connection, std::chrono::milliseconds patience,
                               const std::function<bool()>& keep_waiting) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  AlreadyRunning outcome = AlreadyRunning::Unreachable;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) break;
    pollfd answer{connection, POLLIN, 0};
    int ready = ::poll(&answer, 1, static_cast<int>(std::min(left, kAnswerSlice).count()));
    if (ready == 1) {
      char byte = 0;
      if (::read(connection, &byte, 1) == 1) outcome = AlreadyRunning::BroughtForward;
      break;
    }
    if (ready < 0 && errno != EINTR) break;
    if (keep_waiting && !keep_waiting()) break;
  }
  ::close(connection);
  return outcome;
}

AlreadyRunning ask_first_program(int folder, std::chrono::milliseconds patience,
                                 const std::function<bool()>& keep_waiting) {
  int connection = -1;
  if (reach_listener(folder, connection) != Reach::Queued) return AlreadyRunning::Unreachable;
  return wait_for_answer(connection, patience, keep_waiting);
}

}  // namespace

InstanceClaim claim_vault(const fs::path& vault_dir, std::chrono::milliseconds patience,
                          const std::function<bool()>& keep_waiting) {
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
    if (error == EWOULDBLOCK) return ask_first_program(instance.folder_, patience, keep_waiting);
    return GuardUnavailable{guard_failure(vault_dir, std::string(kLockName) + " cannot be locked (" +
                                                         system_text(error) + ")")};
  }
  // The lock file may be one made anew after the running program's was removed.
  if (folder_held_elsewhere(instance.folder_)) return ask_first_program(instance.folder_, patience, keep_waiting);
  hold_folder(instance.folder_);

  struct stat there{};
  if (::fstatat(instance.folder_, kSocketName, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(there.st_mode)) {
      // Someone's own file or folder: it stays as it is.
      std::string why = std::string(kSocketName) + " in it is not a socket (move it out of the vault folder)";
      return GuardUnavailable{guard_failure(vault_dir, why)};
    }
    int connection = -1;
    Reach reach = reach_listener(instance.folder_, connection);
    // A socket that someone listens on is never stale, though the locks were free (a program
    // that takes no locks): it is asked as a running program is, and this start holds nothing.
    if (reach == Reach::Queued || reach == Reach::QueueFull) {
      instance = VaultInstance();
      if (reach == Reach::QueueFull) return AlreadyRunning::Unreachable;
      return wait_for_answer(connection, patience, keep_waiting);
    }
    // What a program that ended without tidying up left behind.
    ::unlinkat(instance.folder_, kSocketName, 0);
  }
  // Without a listener (the system gives none) the locks still hold the vault; later starts then
  // wait for this program to end.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return instance;
  sockaddr_un address = socket_address(instance.folder_);
  struct stat bound{};
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::fchmodat(instance.folder_, kSocketName, S_IRUSR | S_IWUSR, 0) != 0 ||
      ::fstatat(instance.folder_, kSocketName, &bound, AT_SYMLINK_NOFOLLOW) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return instance;
  }
  instance.listener_ = fd;
  instance.socket_device_ = bound.st_dev;
  instance.socket_inode_ = bound.st_ino;
  return instance;
}

InstanceClaim wait_for_vault(const fs::path& vault_dir, std::chrono::milliseconds patience,
                             std::chrono::milliseconds ending, const std::function<bool()>& keep_waiting) {
  auto deadline = std::chrono::steady_clock::now() + ending;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A program that started meanwhile answers as the first one would have.
    InstanceClaim claim =
        claim_vault(vault_dir, std::clamp(left, std::chrono::milliseconds(0), patience), keep_waiting);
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
      listener_(std::exchange(other.listener_, -1)),
      socket_device_(other.socket_device_),
      socket_inode_(other.socket_inode_) {}

VaultInstance& VaultInstance::operator=(VaultInstance&& other) noexcept {
  if (this != &other) {
    stop_listening();
    close_fd(lock_);
    close_fd(folder_);
    folder_ = std::exchange(other.folder_, -1);
    lock_ = std::exchange(other.lock_, -1);
    listener_ = std::exchange(other.listener_, -1);
    socket_device_ = other.socket_device_;
    socket_inode_ = other.socket_inode_;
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
  // The name may have been given to something else meanwhile (a user's file): that stays.
  struct stat there{};
  if (::fstatat(folder_, kSocketName, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(there.st_mode) &&
      there.st_dev == socket_device_ && there.st_ino == socket_inode_) {
    ::unlinkat(folder_, kSocketName, 0);
  }
}

}  // namespace lumeno::desktop
