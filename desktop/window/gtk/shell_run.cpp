#include "desktop/window/gtk/shell_run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "desktop/platform/web_engine_environment.h"
#include "desktop/window/app_config.h"
#include "desktop/window/app_context.h"
#include "desktop/window/app_lifecycle.h"
#include "desktop/window/gtk/exit_signals.h"
#include "desktop/window/gtk/failed_start_dialog.h"
#include "desktop/window/gtk/global_shortcut.h"
#include "desktop/window/gtk/main_window.h"
#include "desktop/window/gtk/page_scheme.h"
#include "desktop/window/quick_capture.h"
#include "desktop/window/vault_instance.h"
#include "desktop/window/vault_opening.h"

namespace lumeno::desktop {

namespace {

// How long SIGTERM and SIGINT wait for the page to write its pending saves and close the window.
constexpr std::chrono::milliseconds kSignalCloseGrace{5000};
// How long a second start on a vault waits for the first program to answer (it may still be
// opening the vault, which it does before it listens).
constexpr std::chrono::milliseconds kFirstProgramPatience{10000};
// How long a second start waits, from its beginning, for a first program that does not answer
// to end (it may be taking its exit backup, some seconds on a large vault).
constexpr std::chrono::seconds kEndingProgramPatience{60};

// What the exit touches, set as run() makes it; on the main thread only.
struct Running {
  GtkMainWindow* window = nullptr;
  VaultInstance* instance = nullptr;
  guint listener_source = 0;
  bool exiting = false;
  // The runtime came after the window had gone: the page's calls that waited in the window's
  // inbox for it are served only now, and the exit waits for them.
  bool attached_after_close = false;
};
Running running;

// The exit begins (the window went, a second signal, a failed start). Later starts are answered
// no more, first of all: none is told that a window comes forward while this program goes; they
// wait for its lock instead. Then the window goes at once, and the loop ends.
void begin_exit() {
  if (std::exchange(running.exiting, true)) return;
  if (running.listener_source != 0) g_source_remove(std::exchange(running.listener_source, 0));
  if (running.instance != nullptr) running.instance->stop_listening();
  if (running.window != nullptr) running.window->destroy();
  if (gtk_main_level() > 0) gtk_main_quit();
}

// A failed start on a display: the window goes, the message shows until it is closed.
[[noreturn]] void stop_start_up_on_screen(const std::string& message) {
  stop_start_up(message, [](const std::string& shown) {
    begin_exit();
    show_failed_start(shown);
  });
}

// One program per vault: a later start asks the first one to bring its window forward and ends
// here with exit code 0, without opening the vault or the web view's storage beside it. When the
// first one does not answer (it is ending, or hangs) this start waits for it to end, then goes on
// as the first; a signal ends the wait at any moment, and the program with it. However the first
// one fails to answer, this start gives up a minute after it began.
VaultInstance claim_vault_or_end(const std::filesystem::path& vault_dir) {
  auto give_up_at = std::chrono::steady_clock::now() + kEndingProgramPatience;
  auto keep_waiting = [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return !running.exiting;
  };
  InstanceClaim claim = claim_vault(vault_dir, kFirstProgramPatience, keep_waiting);
  auto* first_try = std::get_if<AlreadyRunning>(&claim);
  if (first_try != nullptr && *first_try == AlreadyRunning::Unreachable && !running.exiting) {
    std::cerr << waiting_for_vault_text(vault_dir) << std::endl;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up_at - std::chrono::steady_clock::now());
    claim = wait_for_vault(vault_dir, kFirstProgramPatience, std::max(left, std::chrono::milliseconds(0)),
                           keep_waiting);
  }
  if (auto* first = std::get_if<VaultInstance>(&claim)) return std::move(*first);
  if (auto* unguarded = std::get_if<GuardUnavailable>(&claim)) stop_start_up_on_screen(unguarded->text);
  if (std::get<AlreadyRunning>(claim) == AlreadyRunning::Unreachable && !running.exiting) {
    stop_start_up_on_screen(gave_up_waiting_text(vault_dir, kEndingProgramPatience));
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

// Web storage and caches persist beside the vault, so preferences and drafts survive restarts.
WebKitWebContext* make_web_context(const std::optional<std::filesystem::path>& vault_dir) {
  WebKitWebsiteDataManager* data = nullptr;
  if (vault_dir) {
    std::filesystem::path storage = app_data_dir_of(*vault_dir) / kWebViewFolderName;
    std::string base = storage.string();
    std::string cache = (storage / "cache").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                           cache.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One window with one page: no page cache, small memory caches.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// Once the opening has ended: a failed one stops the program, a finished one gives the window
// its runtime. The outcome is taken once, whichever comes first: the loop, or the exit.
void take_opened_vault(VaultOpening& opening, ManagedState& state, GtkMainWindow& window) {
  std::optional<core::Result<ManagedState>> outcome = opening.take();
  if (!outcome) return;
  if (!outcome->ok()) {
    opening.wait();
    stop_start_up_on_screen(setup_failure_text(outcome->error()));
  }
  state = std::move(*outcome).value();
  running.attached_after_close = !window.alive();
  window.attach_runtime(*state.runtime);
}

std::string display_failure() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return "no display: DISPLAY and WAYLAND_DISPLAY are unset (without a desktop, run it under Xvfb: "
           "xvfb-run -a build/bin/lumeno)";
  }
  return "cannot open the display";
}

}  // namespace

void run(const EmbeddedPage& page, RunPauses pauses) {
  hold_exit_signals();
  use_interpreting_script_engine();
  static const AppContext context = generate_context_on_own_thread(page);

  // The global shortcut needs X11; on Wayland the window goes through XWayland.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) stop_start_up("failed to build Lumeno desktop app: " + display_failure());

  // SIGTERM, SIGINT and SIGHUP close the window as its close button does, so the page keeps its
  // close hold. Watched from here on (held until now): one that comes before the loop runs (while
  // the vault is claimed) waits for it, and the window is there by then; one that comes while
  // this start waits for another program ends it.
  if (pauses.before_watching_signals) pauses.before_watching_signals();
  static ExitSignals signals([] { return running.window != nullptr && running.window->request_close(); },
                             begin_exit, kSignalCloseGrace);

  DataHomeEnvironment environment = DataHomeEnvironment::from_process();
  core::Result<std::filesystem::path> vault_dir = resolve_vault_dir(environment);
  // Without a vault folder there is nothing to hold; set-up then fails and says why.
  static VaultInstance instance = vault_dir.ok() ? claim_vault_or_end(*vault_dir) : VaultInstance();
  running.instance = &instance;
  WebKitWebContext* web_context = make_web_context(vault_dir.ok() ? std::optional(*vault_dir) : std::nullopt);
  serve_page_scheme(web_context, context);

  // The window's end is the exit's beginning.
  static GtkMainWindow window(web_context, context, begin_exit);
  running.window = &window;
  // The window shows and the page boots while the vault is opened and backed up on a thread of
  // its own; the page's calls wait in the window until the runtime is attached, on this thread.
  // The page first: its web process starts while the rest is set up here.
  window.load_page();
  register_quick_capture_shortcut([] {
    on_quick_capture_shortcut(window.alive() ? &window : nullptr, kQuickCaptureShortcut, ShortcutState::Pressed,
                              std::cerr);
  });
  window.open();
  // Later starts on this vault are answered from here on (until then they wait in the queue),
  // and no longer once the exit has begun: the window's end removes this watch.
  if (instance.listener() >= 0) {
    running.listener_source = g_unix_fd_add(instance.listener(), G_IO_IN, [](gint, GIOCondition, gpointer) -> gboolean {
      if (instance.take_requests() > 0) {
        (void)window.show();
        (void)window.set_focus();
      }
      return G_SOURCE_CONTINUE;
    }, nullptr);
  }
  static ManagedState state;
  static VaultOpening opening(
      environment, std::cerr,
      [] {
        g_idle_add_full(G_PRIORITY_HIGH, [](gpointer) {
          take_opened_vault(opening, state, window);
          return G_SOURCE_REMOVE;
        }, nullptr, nullptr);
      },
      std::move(pauses.before_opening));
  gtk_main();
  begin_exit();
  // The window is off the screen now, not after the exit backup.
  gdk_display_flush(gdk_display_get_default());

  // A window closed before the opening ended: the exit waits for it and for the page's calls that
  // waited for it (a save sent before the close), then backs up as usual.
  opening.wait();
  take_opened_vault(opening, state, window);
  if (running.attached_after_close && state.runtime != nullptr) state.runtime->wait_idle();
  if (pauses.before_exit_backup) pauses.before_exit_backup();
  on_run_event(&state, RunEvent::ExitRequested, std::cerr);
  on_run_event(&state, RunEvent::Exit, std::cerr);
  // The service lock stays held, so no command starts after the exit backup; the first App is
  // closed cleanly and the process ends without waiting for calls the page can no longer see.
  if (state.exit_hold) state.exit_hold->close_app();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace lumeno::desktop
