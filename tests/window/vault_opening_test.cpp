/*
 * Exercises opening the vault in the background, once with a usable data home and once with none.
 * Each test waits on a promise fulfilled by the completion callback, and only then takes the
 * outcome. The success case also queues a page call before opening starts and attaches the runtime
 * afterwards, so the reply shows which came first, the backup or the answer.
 */
#include "desktop/window/vault_opening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <sstream>

#include "desktop/window/bridge_inbox.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The buffer comes from strdup, which allocates with malloc, so the deleter has to be free rather
// than delete.
MessageText message_text(const std::string& text) {
  return MessageText(::strdup(text.c_str()), [](void* buffer) { std::free(buffer); });
}

// The window shows and the page calls while the vault is still being opened: its first call
// waits, and is answered only once the start-up backup exists.
TEST(VaultOpeningTest, the_first_call_is_answered_after_the_start_up_backup) {
  testing::TempDir home;
  fs::path backup = home.path() / "data" / "app.lumeno.local" / "LumenoVault" / "backups" / "auto" / "lumeno.sqlite";
  // Both shell callbacks do nothing, so the reply has to arrive without a main-thread task being
  // run.
  BridgeInbox inbox(BridgeInbox::Shell{[](BridgeInbox::MainThreadTask) {}, [](WindowRequest) {}});
  std::promise<std::string> answered;
  inbox.hand_over(message_text(R"({"kind":"invoke","cmd":"idea_list","args":{}})"),
                  [&answered, &backup](CommandResult result) {
                    // The file check runs at the moment of the reply, so the text records the
                    // order: with the backup on disk and an empty list, it reads "after the
                    // backup: []".
                    answered.set_value(std::string(fs::is_regular_file(backup) ? "after" : "before") +
                                       " the backup: " + (result.ok ? result.json_text() : result.error));
                  });

  std::ostringstream err;
  std::promise<void> ended;
  // The stream and promise are declared first, so they outlive the opening whose callback uses the
  // promise.
  VaultOpening opening(DataHomeEnvironment{(home.path() / "data").string(), std::nullopt}, err,
                       [&ended] { ended.set_value(); });
  ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready);
  std::optional<core::Result<ManagedState>> opened = opening.take();
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opening.take().has_value()) << "the outcome is taken once";
  ASSERT_TRUE(opened->ok()) << opened->error().text();
  ManagedState state = std::move(*opened).value();
  inbox.attach(*state.runtime);

  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(answer.get(), "after the backup: []");
  EXPECT_EQ(err.str(), "");
}

TEST(VaultOpeningTest, a_failed_opening_is_its_outcome) {
  std::ostringstream err;
  std::promise<void> ended;
  // With neither environment value set, opening fails, yet the callback must still fire or the
  // wait below times out.
  VaultOpening opening(DataHomeEnvironment{std::nullopt, std::nullopt}, err, [&ended] { ended.set_value(); });
  ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready);
  std::optional<core::Result<ManagedState>> outcome = opening.take();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_TRUE(setup_failure_text(outcome->error()).starts_with("Failed to setup app: ")) << outcome->error().text();
}

}  // namespace
}  // namespace lumeno::desktop
