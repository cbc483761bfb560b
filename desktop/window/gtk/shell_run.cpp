#include "desktop/window/gtk/shell_run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "desktop/platform/web_engine_environment.h"
#include "desktop/window/app_config.h"
#include "desktop/window/app_context.h"
#include "desktop/window/app_lifecycle.h"
#include "desktop/window/gtk/exit_signals.h"
#include "desktop/window/gtk/global_shortcut.h"
#include "desktop/window/gtk/main_window.h"
#include "desktop/window/gtk/page_scheme.h"
#include "desktop/window/quick_capture.h"
#include "desktop/window/vault_instance.h"
#include "desktop/window/vault_opening.h"

namespace lumeno::desktop {

namespace {

void request_exit() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

// How long SIGTERM and SIGINT wait for the page to write its pending saves and close the window.
constexpr std::chrono::milliseconds kSignalCloseGrace{5000};
// How long a second start on a vault waits for the first program to answer (it may still be
// opening the vault, which it does before it listens).
constexpr std::chrono::milliseconds kFirstProgramPatience{10000};

// One program per vault: a later start asks the first one to bring its window forward and ends
// here with exit code 0, without opening the vault or the web view's storage beside it.
VaultInstance claim_vault_or_end(const std::filesystem::path& vault_dir) {
  InstanceClaim claim = claim_vault(vault_dir, kFirstProgramPatience);
  if (auto* first = std::get_if<VaultInstance>(&claim)) return std::move(*first);
  if (std::get<AlreadyRunning>(claim) == AlreadyRunning::Unreachable) std::cerr << already_running_text(vault_dir) << "\n";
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
    stop_start_up(setup_failure_text(outcome->error()));
  }
  state = std::move(*outcome).value();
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

void run(const EmbeddedPage& page) {
  use_interpreting_script_engine();
  static const AppContext context = generate_context_on_own_thread(page);

  // The global shortcut needs X11; on Wayland the window goes through XWayland.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) stop_start_up("failed to build Lumeno desktop app: " + display_failure());

  // SIGTERM and SIGINT close the window as its close button does, so the page keeps its close
  // hold. Watched from here on: one that comes before the loop runs (while the vault is claimed)
  // waits for it, and the window is there by then.
  static GtkMainWindow* main_window = nullptr;
  static ExitSignals signals([] { return main_window != nullptr && main_window->request_close(); }, request_exit,
                             kSignalCloseGrace);

  DataHomeEnvironment environment = DataHomeEnvironment::from_process();
  core::Result<std::filesystem::path> vault_dir = resolve_vault_dir(environment);
  // Without a vault folder there is nothing to hold; set-up then fails and says why.
  static VaultInstance instance = vault_dir.ok() ? claim_vault_or_end(*vault_dir) : VaultInstance();
  WebKitWebContext* web_context = make_web_context(vault_dir.ok() ? std::optional(*vault_dir) : std::nullopt);
  serve_page_scheme(web_context, context);

  static GtkMainWindow window(web_context, context, request_exit);
  main_window = &window;
  // The window shows and the page boots while the vault is opened and backed up on a thread of
  // its own; the page's calls wait in the window until the runtime is attached, on this thread.
  // The page first: its web process starts while the rest is set up here.
  window.load_page();
  register_quick_capture_shortcut([] {
    on_quick_capture_shortcut(window.alive() ? &window : nullptr, kQuickCaptureShortcut, ShortcutState::Pressed,
                              std::cerr);
  });
  window.open();
  // Later starts on this vault are answered from here on; until then they wait in the queue.
  if (instance.listener() >= 0) {
    g_unix_fd_add(instance.listener(), G_IO_IN, [](gint, GIOCondition, gpointer) -> gboolean {
      if (instance.take_requests() > 0 && window.alive()) {
        (void)window.show();
        (void)window.set_focus();
      }
      return G_SOURCE_CONTINUE;
    }, nullptr);
  }
  static ManagedState state;
  static VaultOpening opening(environment, std::cerr, [] {
    g_idle_add_full(G_PRIORITY_HIGH, [](gpointer) {
      take_opened_vault(opening, state, window);
      return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
  });
  gtk_main();
  instance.stop_listening();

  // A window closed before the opening ended: the exit waits for it, then backs up as usual.
  opening.wait();
  take_opened_vault(opening, state, window);
  on_run_event(&state, RunEvent::ExitRequested, std::cerr);
  on_run_event(&state, RunEvent::Exit, std::cerr);
  // The service lock stays held, so no command starts after the exit backup; the first App is
  // closed cleanly and the process ends without waiting for calls the page can no longer see.
  if (state.exit_hold) state.exit_hold->close_app();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace lumeno::desktop
