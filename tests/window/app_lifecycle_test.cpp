/*
 * Sets up the app in a temporary home and feeds it run events, to see when the vault is backed up
 * and what is reported. start() runs setup_app on a data folder inside that home, and most tests
 * then call on_run_event with the resulting state and look at the files under backups/auto. The
 * error stream is handed along the whole way, so a check that it is empty covers set-up and exit
 * together.
 */
#include "desktop/window/app_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "core/idea_operations.h"
#include "support/temp_dir.h"
#include "support/test_vault.h"

namespace lumeno::desktop {
namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the state goes before the temporary folder its vault
// lies in. Keep home first.
struct Started {
  testing::TempDir home;
  fs::path vault;
  ManagedState state;
};

// A failed set-up is noted as a test failure, yet the struct still comes back with an empty state.
// The vault path is put together by hand, so the tests also pin down where under the data folder
// setup_app creates it.
std::unique_ptr<Started> start(std::ostream& err) {
  auto started = std::make_unique<Started>();
  DataHomeEnvironment env{(started->home.path() / "data").string(), std::nullopt};
  auto state = setup_app(env, err);
  EXPECT_TRUE(state.ok()) << state.error().text();
  if (state.ok()) started->state = std::move(state).value();
  started->vault = started->home.path() / "data" / "app.lumeno.local" / "LumenoVault";
  return started;
}

// Reads the backup file itself through a separate connection, so only what had reached the copy is
// seen.
std::vector<std::string> backed_up_titles(const fs::path& vault) {
  sqlite3* conn = testing::open_connection(vault / "backups" / "auto" / "lumeno.sqlite");
  auto titles = testing::query_column(conn, "SELECT title FROM ideas ORDER BY title");
  sqlite3_close(conn);
  return titles;
}

TEST(AppLifecycleTest, FirstStartCreatesTheVaultAndItsStartUpBackup) {
  std::ostringstream err;
  auto started = start(err);
  EXPECT_TRUE(fs::is_regular_file(started->vault / "lumeno.sqlite"));
  EXPECT_TRUE(fs::is_regular_file(started->vault / "backups" / "auto" / "lumeno.sqlite"));
  ASSERT_NE(started->state.app_state, nullptr);
  EXPECT_EQ(started->state.app_state->vault_dir, started->vault);
  EXPECT_EQ(started->state.app_state->role.role, core::Role::WriteFull);
  EXPECT_EQ(err.str(), "");
}

TEST(AppLifecycleTest, SetUpFailsWithoutADataFolder) {
  std::ostringstream err;
  auto state = setup_app(DataHomeEnvironment{std::nullopt, std::nullopt}, err);
  ASSERT_FALSE(state.ok());
  EXPECT_TRUE(setup_failure_text(state.error()).starts_with("Failed to setup app: error encountered during setup hook: could not determine"));
}

TEST(AppLifecycleTest, ExitBackupWaitsForTheCommandHoldingTheVault) {
  std::ostringstream err;
  auto started = start(err);
  AppState& app_state = *started->state.app_state;
  // The guard arrives through a callback; the promise carries it out to this thread, and get()
  // blocks until it is granted.
  std::promise<AppGuard> granted;
  app_for_write(app_state, [&granted](AppGuard guard) mutable { granted.set_value(std::move(guard)); });
  AppGuard held = granted.get_future().get();

  // The exit writes to a stream of its own because it runs on another thread; it is read only
  // after the join.
  std::ostringstream exit_err;
  std::thread exiting([&] { on_run_event(&started->state, RunEvent::ExitRequested, exit_err); });
  // The exit queues behind the command, then the command commits.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app_state.app->waiter_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(app_state.app->waiter_count(), 1u);
  auto added = core::create_idea(held.app(), "committed before the exit backup", "", std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(added.ok()) << added.error().text();
  // The release has to come before the join: the exit is waiting for the guard held here, and
  // joining first would block both threads.
  held.release();
  exiting.join();

  EXPECT_EQ(backed_up_titles(started->vault), (std::vector<std::string>{"committed before the exit backup"}));
  EXPECT_TRUE(started->state.exit_hold.has_value());
  EXPECT_EQ(exit_err.str(), "");
}

TEST(AppLifecycleTest, OnlyTheExitRequestTakesABackup) {
  std::ostringstream err;
  auto started = start(err);
  // With the start-up backup gone, a file found here later can only come from a run event.
  fs::remove_all(started->vault / "backups" / "auto");
  on_run_event(&started->state, RunEvent::Ready, err);
  on_run_event(&started->state, RunEvent::Exit, err);
  // An exit request without a state must be accepted and takes no backup either.
  on_run_event(nullptr, RunEvent::ExitRequested, err);
  EXPECT_FALSE(fs::exists(started->vault / "backups" / "auto"));
  on_run_event(&started->state, RunEvent::ExitRequested, err);
  EXPECT_TRUE(fs::is_regular_file(started->vault / "backups" / "auto" / "lumeno.sqlite"));
  EXPECT_EQ(err.str(), "");
}

TEST(AppLifecycleTest, AVaultThatCannotBeOpenedAgainIsLeftSilently) {
  std::ostringstream err;
  auto started = start(err);
  // The open App keeps its files; a second opening finds a plain file where the vault was.
  fs::path moved = started->home.path() / "moved";
  fs::rename(started->vault, moved);
  std::ofstream(started->vault) << "not a vault";
  // Clears the moved folder too, so a backup written there through the still open App would show
  // up below.
  fs::remove_all(moved / "backups" / "auto");
  on_run_event(&started->state, RunEvent::ExitRequested, err);
  EXPECT_TRUE(fs::is_regular_file(started->vault));
  EXPECT_FALSE(fs::exists(moved / "backups" / "auto"));
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace lumeno::desktop
