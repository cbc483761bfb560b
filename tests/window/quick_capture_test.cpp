/*
 * Drives the quick capture shortcut's handler with a window that only records what it is asked to
 * do. A press must show the window, focus it and send the page one event, in that order, while
 * failures go to the stream passed in. The tests compare the whole list of steps and the whole
 * error text, so an extra call or line fails them too.
 */
#include "desktop/window/quick_capture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumeno::desktop {
namespace {

// Records the steps in order; each may be told to fail.
class FakeWindow : public ShellWindow {
 public:
  bool fail_show = false, fail_focus = false, fail_emit = false;
  std::vector<std::string> steps;

  // The step is recorded before the failure is returned, so a failed call still shows in the list.
  core::Status show() override {
    steps.push_back("show");
    if (fail_show) return core::plain("no surface");
    return {};
  }
  core::Status set_focus() override {
    steps.push_back("focus");
    if (fail_focus) return core::plain("refused");
    return {};
  }
  // Calls sent before returning, so a failure to emit is already in the error stream when the
  // handler comes back.
  void emit_to_page(std::string_view event, const core::Json& payload,
                    std::move_only_function<void(core::Status)> sent) override {
    steps.push_back(std::string(event) + " " + payload.dump());
    if (fail_emit) return sent(core::plain("page gone"));
    sent({});
  }
};

// The event's name, a space and its payload as emit_to_page records them; a null payload dumps as
// "null".
const std::string kEmitted = "lumeno:quick-capture null";

TEST(QuickCaptureTest, PressShowsFocusesAndSendsOneEventReleaseNothing) {
  FakeWindow window;
  std::ostringstream err;
  on_quick_capture_shortcut(&window, kQuickCaptureShortcut, ShortcutState::Pressed, err);
  on_quick_capture_shortcut(&window, kQuickCaptureShortcut, ShortcutState::Released, err);
  EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "focus", kEmitted}));
  EXPECT_EQ(err.str(), "");
}

TEST(QuickCaptureTest, OtherShortcutsAndAMissingWindowDoNothing) {
  FakeWindow window;
  std::ostringstream err;
  // The right key with one modifier too many; the next call has Control alone but another key.
  // Neither may count as the shortcut.
  Shortcut shifted{static_cast<unsigned>(ShortcutModifier::Control) | static_cast<unsigned>(ShortcutModifier::Shift),
                   "space"};
  on_quick_capture_shortcut(&window, shifted, ShortcutState::Pressed, err);
  on_quick_capture_shortcut(&window, Shortcut{static_cast<unsigned>(ShortcutModifier::Control), "Return"},
                            ShortcutState::Pressed, err);
  on_quick_capture_shortcut(nullptr, kQuickCaptureShortcut, ShortcutState::Pressed, err);
  EXPECT_TRUE(window.steps.empty());
  EXPECT_EQ(err.str(), "");
}

TEST(QuickCaptureTest, EachFailureIsItsOwnLineAndTheNextStepsStillRun) {
  FakeWindow window;
  window.fail_show = window.fail_focus = window.fail_emit = true;
  std::ostringstream err;
  on_quick_capture_shortcut(&window, kQuickCaptureShortcut, ShortcutState::Pressed, err);
  // The same list as for a press where nothing fails: a window that could not be shown is still
  // focused, and the page still gets its event.
  EXPECT_EQ(window.steps, (std::vector<std::string>{"show", "focus", kEmitted}));
  EXPECT_EQ(err.str(),
            "failed to show Lumeno window: no surface\n"
            "failed to focus Lumeno window: refused\n"
            "failed to emit quick capture event: page gone\n");
}

}  // namespace
}  // namespace lumeno::desktop
