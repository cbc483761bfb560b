#include "desktop/window/vault_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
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

AlreadyRunning already_running(std::future<InstanceClaim>& start) {
  InstanceClaim claim = start.get();
  EXPECT_TRUE(std::holds_alternative<AlreadyRunning>(claim));
  return std::holds_alternative<AlreadyRunning>(claim) ? std::get<AlreadyRunning>(claim) : AlreadyRunning::Unreachable;
}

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

}  // namespace
}  // namespace lumeno::desktop
