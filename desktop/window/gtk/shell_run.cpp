#include "desktop/window/gtk/shell_run.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "desktop/window/app_config.h"
#include "desktop/window/app_context.h"
#include "desktop/window/app_lifecycle.h"
#include "desktop/window/gtk/exit_signals.h"
#include "desktop/window/gtk/global_shortcut.h"
#include "desktop/window/gtk/main_window.h"
#include "desktop/window/gtk/page_scheme.h"
#include "desktop/window/quick_capture.h"

namespace lumeno::desktop {

namespace {

void request_exit() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

// How long SIGTERM and SIGINT wait for the page to write its pending saves and close the window.
constexpr std::chrono::milliseconds kSignalCloseGrace{5000};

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

std::string display_failure() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    return "no display: DISPLAY and WAYLAND_DISPLAY are unset (without a desktop, run it under Xvfb: "
           "xvfb-run -a build/bin/lumeno)";
  }
  return "cannot open the display";
}

}  // namespace

void run(const EmbeddedPage& page) {
  static const AppContext context = generate_context_on_own_thread(page);

  // The global shortcut needs X11; on Wayland the window goes through XWayland.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) stop_start_up("failed to build Lumeno desktop app: " + display_failure());

  DataHomeEnvironment environment = DataHomeEnvironment::from_process();
  core::Result<std::filesystem::path> vault_dir = resolve_vault_dir(environment);
  WebKitWebContext* web_context = make_web_context(vault_dir.ok() ? std::optional(*vault_dir) : std::nullopt);
  serve_page_scheme(web_context, context);

  static GtkMainWindow window(web_context, context, request_exit);
  // SIGTERM and SIGINT close the window as its close button does, so the page keeps its close
  // hold. Watched from here on: one that comes while the vault is opened waits for the loop.
  static ExitSignals signals([] { return window.request_close(); }, request_exit, kSignalCloseGrace);
  register_quick_capture_shortcut([] {
    on_quick_capture_shortcut(window.alive() ? &window : nullptr, kQuickCaptureShortcut, ShortcutState::Pressed,
                              std::cerr);
  });
  // The web process starts on the page while the vault is opened; no call is served before
  // set-up has finished, since the event loop is not running yet.
  window.load_page();

  core::Result<ManagedState> managed = setup_app(environment, std::cerr);
  if (!managed.ok()) stop_start_up(setup_failure_text(managed.error()));
  static ManagedState state = std::move(managed).value();
  window.attach_runtime(state.runtime.get());

  window.open();
  gtk_main();

  on_run_event(&state, RunEvent::ExitRequested, std::cerr);
  on_run_event(&state, RunEvent::Exit, std::cerr);
  // The service lock stays held, so no command starts after the exit backup; the first App is
  // closed cleanly and the process ends without waiting for calls the page can no longer see.
  if (state.exit_hold) state.exit_hold->close_app();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace lumeno::desktop
