/*
 * Follows calls that the page makes before there is a runtime to run them. EarlyCalls keeps them
 * until attach hands them to the runtime in their order, and later calls go through the same
 * object. VaultOpening does the set-up in the meantime, reports its end through a callback and
 * gives up its outcome through take(), and the runtime inside that outcome is what gets attached.
 * Replies may come on other threads, so the tests collect them under a mutex or through a promise.
 */
#include "desktop/window/early_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <sstream>

#include "desktop/commands/command_table.h"
#include "desktop/window/vault_opening.h"
#include "support/command_harness.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the page's calls were answered, by label.
struct Answers {
  // Guards by_label, which the replies write while the test's thread reads it.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string> by_label;

  // The callback keeps a pointer to this object, so Answers has to outlive every call that is
  // still to be answered.
  std::move_only_function<void(CommandResult)> respond(std::string label) {
    return [this, label = std::move(label)](CommandResult result) {
      std::lock_guard lock(mutex);
      by_label[label] = result.ok ? result.json_text() : "refused " + result.error;
      changed.notify_all();
    };
  }
  // Counts labels rather than replies, so each call needs a label of its own. Returns false if too
  // few have come within a minute.
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, [&] { return by_label.size() >= count; });
  }
};

TEST(EarlyCallsTest, CallsBeforeTheRuntimeWaitAndReachItInTheOrderTheyCame) {
  testing::TempDir dir;
  AppState state(dir.path() / "LumenoVault", testing::open_test_vault(dir.path() / "LumenoVault"));
  // One worker: the runtime runs the calls in the order it is handed them.
  CommandRuntime runtime(state, command_table(), 1);
  EarlyCalls calls;
  Answers answers;
  calls.invoke({"idea_add", core::Json{{"title", "first"}, {"body", ""}}, answers.respond("first")});
  calls.invoke({"idea_add", core::Json{{"title", "second"}, {"body", ""}}, answers.respond("second")});
  calls.invoke({"idea_list", core::Json::object(), answers.respond("list")});
  EXPECT_FALSE(calls.attached());
  {
    std::lock_guard lock(answers.mutex);
    EXPECT_TRUE(answers.by_label.empty()) << "a call was answered before the runtime came";
  }

  calls.attach(runtime);
  EXPECT_TRUE(calls.attached());
  // An unknown command gets an answer too, a refusal, which makes the fourth label the wait below
  // counts on.
  calls.invoke({"no_such_command", core::Json::object(), answers.respond("later")});
  ASSERT_TRUE(answers.wait_for(4));
  // The fourth label can be seen before its worker has left the callback. Since answers is
  // destroyed before runtime, the workers must be done with it first.
  runtime.wait_idle();
  std::lock_guard lock(answers.mutex);
  // The list ran after both additions, and the first addition took the first place.
  core::Json list = core::Json::parse(answers.by_label["list"]);
  ASSERT_EQ(list.size(), 2u) << answers.by_label["list"];
  std::map<std::string, int64_t> places;
  // Keyed by title, so the order in which the list returns its rows doesn't matter; sort_order 0
  // and 1 show which addition ran first.
  for (const core::Json& idea : list) places[idea["title"].get<std::string>()] = idea["sort_order"].get<int64_t>();
  EXPECT_EQ(places, (std::map<std::string, int64_t>{{"first", 0}, {"second", 1}}));
  EXPECT_EQ(answers.by_label["later"], "refused Command no_such_command not found");
}

// The window shows and the page calls while the vault is still being opened: the first call is
// answered, and only once the start-up backup exists.
TEST(EarlyCallsTest, TheFirstCallIsAnsweredAfterTheStartUpBackup) {
  testing::TempDir home;
  fs::path vault = home.path() / "data" / "app.lumeno.local" / "LumenoVault";
  fs::path backup = vault / "backups" / "auto" / "lumeno.sqlite";
  EarlyCalls calls;
  std::promise<bool> backup_seen;
  // Looks for the backup inside the reply, at the moment of answering. A look afterwards could
  // find the file even if the answer had come before it.
  calls.invoke({"idea_list", core::Json::object(), [&backup_seen, &backup](CommandResult result) {
                  backup_seen.set_value(result.ok && fs::is_regular_file(backup));
                }});

  std::ostringstream err;
  std::optional<core::Result<ManagedState>> opened;
  std::promise<void> ended;
  {
    // The promise is declared before the opening and so outlives it, as the end callback refers to
    // it.
    VaultOpening opening(DataHomeEnvironment{(home.path() / "data").string(), std::nullopt}, err,
                         [&ended] { ended.set_value(); });
    ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready);
    // The inner block destroys the opening right after this, so the outcome has to be taken out
    // first and must live on without it.
    opened = opening.take();
    EXPECT_FALSE(opening.take().has_value()) << "the outcome is taken once";
  }
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->ok()) << opened->error().text();
  ManagedState state = std::move(*opened).value();
  // The finished set-up alone doesn't answer the waiting call; attaching the runtime does.
  calls.attach(*state.runtime);

  auto answered = backup_seen.get_future();
  ASSERT_EQ(answered.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(err.str(), "");
}

TEST(EarlyCallsTest, AFailedOpeningIsItsOutcome) {
  std::ostringstream err;
  std::promise<void> ended;
  // With neither value in the environment no data folder can be determined, so set-up fails. The
  // end callback must fire all the same, and take() then returns a filled optional whose Result
  // holds the error.
  VaultOpening opening(DataHomeEnvironment{std::nullopt, std::nullopt}, err, [&ended] { ended.set_value(); });
  ASSERT_EQ(ended.get_future().wait_for(60s), std::future_status::ready);
  std::optional<core::Result<ManagedState>> outcome = opening.take();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_TRUE(setup_failure_text(outcome->error()).starts_with("Failed to setup app: "));
}

}  // namespace
}  // namespace lumeno::desktop
