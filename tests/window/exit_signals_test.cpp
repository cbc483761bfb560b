/*
 * Raises real signals in the test's own process and checks the order in which ExitSignals asks the
 * window to close and then exits. Its callbacks run when the default GLib main context is turned,
 * which the tests do by hand through iterate_until and settle, so Recorder can note the steps
 * without a lock. The grace time given to make() decides whether the timer can play a part in a
 * test.
 */
#include "desktop/window/gtk/exit_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace lumeno::desktop {
namespace {

using std::chrono::milliseconds;

// Runs the default main context until `done` holds or `limit` has passed.
bool iterate_until(const std::function<bool()>& done, milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Doesn't block when nothing is ready, so the deadline is checked again after about a
    // millisecond.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Lets every source that is ready now run, without waiting for timers.
void settle() {
  // Fifty rounds last at least 50 ms, time for an unwanted extra step to show, yet far less than
  // the 60000 ms grace of the tests that expect no timer.
  for (int i = 0; i < 50; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
}

struct Recorder {
  std::vector<std::string> steps;
  bool has_window = true;
  // The callbacks hold this recorder's address, so it must be declared before the ExitSignals made
  // from it. The object is built directly in the caller's variable and never moved.
  ExitSignals make(milliseconds grace) {
    return ExitSignals(
        [this] {
          steps.push_back("close");
          return has_window;
        },
        [this] { steps.push_back("exit"); }, grace);
  }
};

const std::vector<std::string> kAskedOnly{"close"};
const std::vector<std::string> kAskedThenExit{"close", "exit"};

TEST(ExitSignalsTest, OneSignalAsksTheWindowToCloseAndWaitsForIt) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Recorder recorder;
    // A minute can't run out within this test, so an exit recorded here would not be the timer's.
    ExitSignals signals = recorder.make(milliseconds(60000));
    std::raise(signal);
    ASSERT_TRUE(iterate_until([&] { return !recorder.steps.empty(); }, milliseconds(5000)));
    settle();
    // The page holds the close while it saves; closing the window is what ends the program then.
    EXPECT_EQ(recorder.steps, kAskedOnly);
  }
}

TEST(ExitSignalsTest, AWindowStillThereAfterTheGraceTimeExitsOnce) {
  Recorder recorder;
  // Short enough to run out while the loop below still turns; settle() then shows that the exit
  // isn't repeated.
  ExitSignals signals = recorder.make(milliseconds(200));
  std::raise(SIGTERM);
  ASSERT_TRUE(iterate_until([&] { return recorder.steps.size() >= 2; }, milliseconds(5000)));
  settle();
  EXPECT_EQ(recorder.steps, kAskedThenExit);
}

TEST(ExitSignalsTest, ASecondSignalWhileWaitingExitsAtOnce) {
  for (int second : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(second);
    Recorder recorder;
    ExitSignals signals = recorder.make(milliseconds(60000));
    std::raise(SIGTERM);
    // The first signal must be taken before the second is raised, because two pending signals of
    // the same kind can merge into one.
    ASSERT_TRUE(iterate_until([&] { return !recorder.steps.empty(); }, milliseconds(5000)));
    std::raise(second);
    ASSERT_TRUE(iterate_until([&] { return recorder.steps.size() >= 2; }, milliseconds(5000)));
    EXPECT_EQ(recorder.steps, kAskedThenExit);
  }
}

TEST(ExitSignalsTest, AfterASecondSignalTheGraceTimeExitsNoMore) {
  Recorder recorder;
  ExitSignals signals = recorder.make(milliseconds(300));
  std::raise(SIGTERM);
  ASSERT_TRUE(iterate_until([&] { return !recorder.steps.empty(); }, milliseconds(5000)));
  std::raise(SIGTERM);
  ASSERT_TRUE(iterate_until([&] { return recorder.steps.size() >= 2; }, milliseconds(5000)));
  // The condition never holds, so this simply turns the loop for 600 ms, twice the grace time. A
  // timer still running would add a second exit.
  iterate_until([] { return false; }, milliseconds(600));
  EXPECT_EQ(recorder.steps, kAskedThenExit);
}

// A signal in the first moments of a start, before anything watches it, waits for the watch
// instead of ending the program.
TEST(ExitSignalsTest, ASignalHeldFromTheStartIsTakenOnceWatched) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Has to come before the raise: a signal neither held nor watched would end the test process
    // by its default action.
    hold_exit_signals();
    std::raise(signal);
    Recorder recorder;
    ExitSignals signals = recorder.make(milliseconds(60000));
    ASSERT_TRUE(iterate_until([&] { return !recorder.steps.empty(); }, milliseconds(5000)));
    settle();
    EXPECT_EQ(recorder.steps, kAskedOnly);
  }
}

TEST(ExitSignalsTest, NoWindowToCloseExitsAtOnce) {
  Recorder recorder;
  // The close is still asked for and recorded; the false it returns is what brings the exit
  // without waiting out the grace time.
  recorder.has_window = false;
  ExitSignals signals = recorder.make(milliseconds(60000));
  std::raise(SIGINT);
  ASSERT_TRUE(iterate_until([&] { return recorder.steps.size() >= 2; }, milliseconds(5000)));
  settle();
  EXPECT_EQ(recorder.steps, kAskedThenExit);
}

}  // namespace
}  // namespace lumeno::desktop
