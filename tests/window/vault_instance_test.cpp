#include "desktop/window/vault_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::kPatience;

VaultInstance first(const fs::path& vault) {
  InstanceClaim claim = claim_vault(vault, kPatience);
  EXPECT_TRUE(std::holds_alternative<VaultInstance>(claim));
  return std::holds_alternative<VaultInstance>(claim) ? std::move(std::get<VaultInstance>(claim)) : VaultInstance();
}

// A later start, in a thread of its own since it waits for the first one's answer.
std::future<InstanceClaim> later_start(const fs::path& vault, std::chrono::milliseconds patience = kPatience) {
  return std::async(std::launch::async, [vault, patience] { return claim_vault(vault, patience); });
}

bool request_waits(const VaultInstance& instance) {
  pollfd listener{instance.listener(), POLLIN, 0};
  return ::poll(&listener, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1;
}

AlreadyRunning already_running(InstanceClaim claim) {
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(claim));
  return std::holds_alternative<AlreadyRunning>(claim) ? std::get<AlreadyRunning>(claim) : AlreadyRunning::Unreachable;
}

AlreadyRunning already_running(std::future<InstanceClaim>& start) { return already_running(start.get()); }

std::string read_file(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

bool lock_is_free(const fs::path& vault) {
  int fd = ::open((vault / "lumeno.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // no lock file: nothing can hold it
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The vault socket's address through an open vault folder, short whatever the folder's path.
sockaddr_un socket_address_in(int folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = "/proc/self/fd/" + std::to_string(folder) + "/lumeno.sock";
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

// Root opens any file whatever its mode. While one lives, this thread obeys the modes as a
// user's program does (the powers to pass over them are dropped, then given back).
class FileModesObeyed {
 public:
  FileModesObeyed() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  FileModesObeyed(const FileModesObeyed&) = delete;
  FileModesObeyed& operator=(const FileModesObeyed&) = delete;
  ~FileModesObeyed() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

TEST(VaultInstanceTest, a_later_start_on_the_vault_asks_the_first_to_come_forward) {
  testing::TempDir dir;
  // A vault folder whose path is longer than a socket's address may be.
  for (fs::path vault : {dir.path() / "LumenoVault", dir.path() / std::string(120, 'v') / "LumenoVault"}) {
    SCOPED_TRACE(vault.string());
    VaultInstance running = first(vault);
    ASSERT_GE(running.listener(), 0);
    auto start = later_start(vault);
    ASSERT_TRUE(request_waits(running));
    EXPECT_EQ(running.take_requests(), 1);
    EXPECT_EQ(already_running(start), AlreadyRunning::BroughtForward);
    EXPECT_EQ(running.take_requests(), 0);
  }
}

TEST(VaultInstanceTest, a_first_program_that_cannot_be_reached_still_keeps_the_vault) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance running = first(vault);
  // Listening, but not answering in time (still opening its vault, or hung).
  auto unanswered = later_start(vault, 50ms);
  EXPECT_EQ(already_running(unanswered), AlreadyRunning::Unreachable);
  // Listening no more (ending).
  running.stop_listening();
  auto refused = later_start(vault);
  EXPECT_EQ(already_running(refused), AlreadyRunning::Unreachable);
}

TEST(VaultInstanceTest, vaults_are_held_apart_and_let_go_when_their_program_ends) {
  testing::TempDir dir;
  {
    VaultInstance one = first(dir.path() / "one");
    VaultInstance other = first(dir.path() / "other");
    EXPECT_GE(one.listener(), 0);
    EXPECT_GE(other.listener(), 0);
  }
  // What a program killed on the way leaves beside the lock is no hindrance to the next one.
  fs::path stale = dir.path() / "one" / "lumeno.sock";
  int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  stale.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(left);
  ASSERT_TRUE(fs::is_socket(stale));
  VaultInstance again = first(dir.path() / "one");
  EXPECT_GE(again.listener(), 0);
}

// Whatever stands where the lock and the socket go: the program holds the vault for itself, the
// lock taken read-only where it cannot be written, or it does not start and says why; it never
// runs unguarded, and never removes what is not its own socket.
TEST(VaultInstanceTest, a_lock_or_socket_path_taken_by_something_else_guards_or_stops_the_start) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& vault)> place;
    std::string refusal;  // empty: the vault is held
  };
  const std::vector<Case> cases = {
      {"a read-only lock file",
       [](const fs::path& vault) {
         std::ofstream(vault / "lumeno.lock") << "";
         fs::permissions(vault / "lumeno.lock", fs::perms::owner_read);
       },
       ""},
      {"a folder named lumeno.lock", [](const fs::path& vault) { fs::create_directory(vault / "lumeno.lock"); }, ""},
      {"a lock file that cannot be read either",
       [](const fs::path& vault) {
         std::ofstream(vault / "lumeno.lock") << "";
         fs::permissions(vault / "lumeno.lock", fs::perms::none);
       },
       "lumeno.lock cannot be opened (Permission denied)"},
      {"a folder named lumeno.sock",
       [](const fs::path& vault) { fs::create_directories(vault / "lumeno.sock" / "inside"); },
       "lumeno.sock in it is not a socket"},
      {"a file named lumeno.sock", [](const fs::path& vault) { std::ofstream(vault / "lumeno.sock") << "notes"; },
       "lumeno.sock in it is not a socket"},
  };
  {
    // What the cases rely on: as a user, a read-only file does not open for writing.
    testing::TempDir dir;
    std::ofstream(dir.path() / "read-only") << "";
    fs::permissions(dir.path() / "read-only", fs::perms::owner_read);
    FileModesObeyed as_a_user;
    int fd = ::open((dir.path() / "read-only").c_str(), O_RDWR);
    EXPECT_LT(fd, 0);
    if (fd >= 0) ::close(fd);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    fs::path vault = dir.path() / "LumenoVault";
    fs::create_directories(vault);
    c.place(vault);
    InstanceClaim claim = [&] {
      FileModesObeyed as_a_user;
      return claim_vault(vault, kPatience);
    }();
    if (c.refusal.empty()) {
      ASSERT_TRUE(std::holds_alternative<VaultInstance>(claim));
      EXPECT_GE(std::get<VaultInstance>(claim).listener(), 0);
      EXPECT_FALSE(lock_is_free(vault));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<GuardUnavailable>(claim));
    const std::string& text = std::get<GuardUnavailable>(claim).text;
    EXPECT_TRUE(text.starts_with("Lumeno cannot guard the vault " + vault.string() + " against a second program: "))
        << text;
    EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
    EXPECT_TRUE(lock_is_free(vault)) << "a refused start keeps nothing";
  }
}

// The vault stays held when its lock file is removed under the running program (a cleaning
// tool): a later start asks the running program to come forward and leaves its socket alone.
TEST(VaultInstanceTest, a_removed_lock_file_lets_no_second_program_in) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance running = first(vault);
  ASSERT_TRUE(fs::remove(vault / "lumeno.lock"));
  auto start = later_start(vault);
  ASSERT_TRUE(request_waits(running));
  EXPECT_EQ(running.take_requests(), 1);
  EXPECT_EQ(already_running(start), AlreadyRunning::BroughtForward);
  EXPECT_TRUE(fs::is_socket(vault / "lumeno.sock"));
  // And the same again, the lock file made anew by the start before.
  auto again = later_start(vault);
  ASSERT_TRUE(request_waits(running));
  EXPECT_EQ(running.take_requests(), 1);
  EXPECT_EQ(already_running(again), AlreadyRunning::BroughtForward);
}

// The vault folder's lock leaves the folder free for the backups' turns (an flock on the folder
// they write into, which may be the vault folder itself).
TEST(VaultInstanceTest, a_held_vault_folder_can_still_take_a_backups_turn) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance running = first(vault);
  int folder = ::open(vault.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  ::close(folder);
}

// A socket that someone listens on is never taken for one left behind: whoever listens there is
// asked, and the socket stays.
TEST(VaultInstanceTest, a_socket_that_answers_is_never_removed_as_stale) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  fs::create_directories(vault);
  int folder = ::open(vault.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = socket_address_in(folder);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 8), 0);
  struct stat bound{};
  ASSERT_EQ(::stat((vault / "lumeno.sock").c_str(), &bound), 0);
  auto start = later_start(vault);
  pollfd request{listening, POLLIN, 0};
  ASSERT_EQ(::poll(&request, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
  int asked = ::accept(listening, nullptr, nullptr);
  ASSERT_GE(asked, 0);
  ASSERT_EQ(::send(asked, "1", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(already_running(start), AlreadyRunning::BroughtForward);
  struct stat after{};
  ASSERT_EQ(::stat((vault / "lumeno.sock").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, bound.st_ino);
  EXPECT_TRUE(lock_is_free(vault)) << "a start that found another program keeps nothing";
  ::close(asked);
  ::close(listening);
  ::close(folder);
}

// The exit removes the socket's name only while it is still the socket this program bound;
// whatever was put in its place is kept.
TEST(VaultInstanceTest, the_exit_removes_only_its_own_socket) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& sock)> replace;  // empty: left as bound
    bool kept;
  };
  const std::vector<Case> cases = {
      {"its own socket", {}, false},
      {"a user's file", [](const fs::path& sock) { std::ofstream(sock) << "mine"; }, true},
      {"a user's folder", [](const fs::path& sock) { fs::create_directory(sock); }, true},
      {"another socket",
       [](const fs::path& sock) {
         // Bound beside it and moved over it, so that it cannot take the freed socket's inode.
         fs::path beside = sock.parent_path() / "other.sock";
         int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         beside.string().copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(other);
         fs::rename(beside, sock);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    fs::path vault = dir.path() / "LumenoVault";
    fs::path sock = vault / "lumeno.sock";
    VaultInstance running = first(vault);
    ASSERT_GE(running.listener(), 0);
    if (c.replace) {
      if (c.name != "another socket") fs::remove(sock);
      c.replace(sock);
    }
    running.stop_listening();
    EXPECT_EQ(fs::exists(fs::symlink_status(sock)), c.kept);
    if (c.name == "a user's file") {
      EXPECT_EQ(read_file(sock), "mine");
    }
  }
}

TEST(VaultInstanceTest, what_is_not_a_socket_at_the_sockets_path_is_left_as_it_was) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  fs::create_directories(vault / "lumeno.sock" / "inside");
  std::ofstream(vault / "lumeno.sock" / "inside" / "note.txt") << "mine";
  EXPECT_TRUE(std::holds_alternative<GuardUnavailable>(claim_vault(vault, kPatience)));
  EXPECT_EQ(read_file(vault / "lumeno.sock" / "inside" / "note.txt"), "mine");
  fs::remove_all(vault / "lumeno.sock");
  std::ofstream(vault / "lumeno.sock") << "notes";
  EXPECT_TRUE(std::holds_alternative<GuardUnavailable>(claim_vault(vault, kPatience)));
  EXPECT_EQ(read_file(vault / "lumeno.sock"), "notes");
}

// A first program that listens no more is ending: a later start waits for its lock and then
// holds the vault itself.
TEST(VaultInstanceTest, a_later_start_waits_for_an_ending_first_program_then_holds_the_vault) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance running = first(vault);
  running.stop_listening();
  int waited = 0;
  // Asked between the tries, so the first program ends while the later one waits.
  InstanceClaim claim = wait_for_vault(vault, kPatience, kPatience, [&] {
    if (++waited == 1) running = VaultInstance();
    return true;
  });
  EXPECT_GE(waited, 1);
  ASSERT_TRUE(std::holds_alternative<VaultInstance>(claim));
  EXPECT_GE(std::get<VaultInstance>(claim).listener(), 0);
}

// A program that started on the vault while this start waited is asked to come forward instead.
TEST(VaultInstanceTest, a_program_that_starts_meanwhile_is_asked_to_come_forward) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance ending = first(vault);
  ending.stop_listening();
  VaultInstance started;
  std::future<int> answered;
  InstanceClaim claim = wait_for_vault(vault, kPatience, kPatience, [&] {
    if (!answered.valid()) {
      ending = VaultInstance();
      started = first(vault);
      answered = std::async(std::launch::async,
                            [&started] { return request_waits(started) ? started.take_requests() : 0; });
    }
    return true;
  });
  EXPECT_EQ(already_running(std::move(claim)), AlreadyRunning::BroughtForward);
  ASSERT_TRUE(answered.valid());
  EXPECT_EQ(answered.get(), 1);
}

// A listener that takes no requests (a program stopped or hung), its queue filled by
// connections that wait in it; nothing more can be queued.
class FullQueue {
 public:
  explicit FullQueue(const fs::path& vault) : folder_(::open(vault.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    sockaddr_un address = socket_address_in(folder_);
    for (;;) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        full_ = errno == EAGAIN;
        ::close(fd);
        break;
      }
      waiting_.push_back(fd);
    }
  }
  FullQueue(const FullQueue&) = delete;
  FullQueue& operator=(const FullQueue&) = delete;
  ~FullQueue() {
    for (int fd : waiting_) ::close(fd);
    ::close(folder_);
  }
  bool full() const { return full_; }

 private:
  int folder_;
  std::vector<int> waiting_;
  bool full_ = false;
};

// Behind a program that takes no requests, however many starts wait: a start neither blocks
// on the full queue nor waits past its patience, and its wait ends when told to.
TEST(VaultInstanceTest, a_later_start_behind_a_full_queue_ends_in_its_time) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance stopped = first(vault);
  FullQueue queue(vault);
  ASSERT_TRUE(queue.full());
  auto start = later_start(vault, 50ms);
  auto waiting = std::async(std::launch::async, [&vault] {
    return wait_for_vault(vault, 50ms, 300ms, [] { return true; });
  });
  bool ended = start.wait_for(kPatience) == std::future_status::ready &&
               waiting.wait_for(kPatience) == std::future_status::ready;
  // A start stuck in its connect is let go when the listener closes, so the test can end.
  if (!ended) stopped = VaultInstance();
  ASSERT_TRUE(ended) << "a later start hangs behind the full queue";
  EXPECT_EQ(already_running(start), AlreadyRunning::Unreachable);
  EXPECT_EQ(already_running(waiting.get()), AlreadyRunning::Unreachable);
}

// SIGTERM must end a later start at any moment, also while it waits for an answer that does not
// come: it asks whether to go on waiting while it waits, and stops at a no.
TEST(VaultInstanceTest, a_later_start_waiting_for_an_answer_stops_when_told) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance hung = first(vault);
  struct Case {
    std::string name;
    std::function<InstanceClaim(const std::function<bool()>& keep_waiting)> start;
  };
  const std::vector<Case> cases = {
      {"a claim", [&](const auto& keep_waiting) { return claim_vault(vault, 2 * kPatience, keep_waiting); }},
      {"a wait", [&](const auto& keep_waiting) {
         return wait_for_vault(vault, 2 * kPatience, 2 * kPatience, keep_waiting);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> asked = 0;
    auto start = std::async(std::launch::async, [&] { return c.start([&] { return ++asked < 3; }); });
    ASSERT_EQ(start.wait_for(kPatience), std::future_status::ready) << "the start waits out its patience";
    EXPECT_EQ(already_running(start), AlreadyRunning::Unreachable);
    EXPECT_GE(asked, 3);
  }
}

TEST(VaultInstanceTest, a_later_start_stops_waiting_after_its_patience_or_when_told) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  VaultInstance running = first(vault);
  running.stop_listening();
  EXPECT_EQ(already_running(wait_for_vault(vault, 10ms, 300ms, [] { return true; })), AlreadyRunning::Unreachable);
  int asked = 0;
  EXPECT_EQ(already_running(wait_for_vault(vault, 10ms, kPatience, [&] { return ++asked > 1 ? false : true; })),
            AlreadyRunning::Unreachable);
  EXPECT_EQ(asked, 2);
  // The first program still holds its vault.
  EXPECT_EQ(already_running(claim_vault(vault, 0ms)), AlreadyRunning::Unreachable);
}

}  // namespace
}  // namespace lumeno::desktop
