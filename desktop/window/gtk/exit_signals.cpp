/*
 * Turns the exit signals into main loop callbacks, so the close and exit functions run as ordinary
 * code rather than inside a signal handler. The first signal sets closing_, arms the timer and
 * asks for the close; a second signal, the timer or a refused request leads to exit_now_.
 */
#include "desktop/window/gtk/exit_signals.h"

#include <glib-unix.h>

#include <pthread.h>

#include <csignal>

namespace lumeno::desktop {

namespace {

sigset_t exit_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void hold_exit_signals() {
  sigset_t set = exit_signal_set();
  // Threads inherit this mask when they are created, hence the call before any of them starts.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ExitSignals::ExitSignals(std::function<bool()> request_close, std::function<void()> exit_now,
                         std::chrono::milliseconds grace)
    : request_close_(std::move(request_close)), exit_now_(std::move(exit_now)), grace_(grace) {
  term_source_ = g_unix_signal_add(SIGTERM, on_signal, this);
  interrupt_source_ = g_unix_signal_add(SIGINT, on_signal, this);
  hangup_source_ = g_unix_signal_add(SIGHUP, on_signal, this);
  // A signal held since the start is delivered now, to the handler just set.
  sigset_t set = exit_signal_set();
  // Changes the calling thread's mask alone; threads started under the block keep it.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

ExitSignals::~ExitSignals() {
  if (overdue_source_ != 0) g_source_remove(overdue_source_);
  g_source_remove(hangup_source_);
  g_source_remove(interrupt_source_);
  g_source_remove(term_source_);
}

gboolean ExitSignals::on_signal(gpointer data) {
  auto* self = static_cast<ExitSignals*>(data);
  if (self->closing_) {
    self->exit_at_once();
    // Keeps the watch installed, so its id stays valid for the destructor.
    return G_SOURCE_CONTINUE;
  }
  self->closing_ = true;
  // Armed before the request: a window that goes at once ends the program on its own.
  self->overdue_source_ = g_timeout_add(static_cast<guint>(self->grace_.count()), on_overdue, self);
  if (!self->request_close_()) self->exit_at_once();
  return G_SOURCE_CONTINUE;
}

gboolean ExitSignals::on_overdue(gpointer data) {
  auto* self = static_cast<ExitSignals*>(data);
  // Returning G_SOURCE_REMOVE destroys this source, so the id is cleared for the destructor not to
  // remove it again.
  self->overdue_source_ = 0;
  self->exit_now_();
  return G_SOURCE_REMOVE;
}

void ExitSignals::exit_at_once() {
  // Cancels the timer so that it cannot run exit_now_ a second time.
  if (overdue_source_ != 0) {
    g_source_remove(overdue_source_);
    overdue_source_ = 0;
  }
  exit_now_();
}

}  // namespace lumeno::desktop
