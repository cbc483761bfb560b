// SIGTERM, SIGINT and SIGHUP (the terminal the program was started from has gone) end the
// program the way the window's close button does: the page gets its close request and may hold
// it while it writes what it still has pending (a state box moved a moment ago), then closes the
// window. The wait is bounded: when the window is not gone after the grace time (the page hangs,
// or has not loaded yet) or a second signal comes, `exit_now` runs. Used by the GTK shell; runs
// on the default main context.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace lumeno::desktop {

// First thing in the program, before any thread starts: the three signals are blocked until an
// ExitSignals watches them, so one that comes in the first moments of a start waits for it
// instead of ending the program on the spot (no exit backup, exit code 143).
void hold_exit_signals();

class ExitSignals {
 public:
  // `request_close` asks the window to close and answers whether there was a window to ask. From
  // here on the signals come through the default main context (held ones too).
  ExitSignals(std::function<bool()> request_close, std::function<void()> exit_now, std::chrono::milliseconds grace);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  static gboolean on_signal(gpointer self);
  static gboolean on_overdue(gpointer self);
  void exit_at_once();

  std::function<bool()> request_close_;
  std::function<void()> exit_now_;
  std::chrono::milliseconds grace_;
  bool closing_ = false;
  guint term_source_ = 0;
  guint interrupt_source_ = 0;
  guint hangup_source_ = 0;
  guint overdue_source_ = 0;
};

}  // namespace lumeno::desktop
