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

#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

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
