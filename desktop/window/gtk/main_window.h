// The window "main" on GTK 3 with WebKitGTK: the web view with the page's bridge, the close
// request held while the page asks for it, and the ShellWindow steps of quick capture. The
// page's calls wait in the bridge's inbox until attach_runtime has been called, then reach the
// command runtime through it. Before that the page has nothing to save and cannot answer a close
// request (its answer would wait in the inbox too): the window closes at once, and the calls it
// handed in stay in the inbox for the runtime.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "desktop/runtime/command_runtime.h"
#include "desktop/window/app_context.h"
#include "desktop/window/bridge_inbox.h"
#include "desktop/window/shell_window.h"

namespace lumeno::desktop {

class GtkMainWindow final : public ShellWindow {
 public:
  // `on_destroyed` runs once when the window is gone (the last window: the exit request).
  GtkMainWindow(WebKitWebContext* web_context, const AppContext& context, std::function<void()> on_destroyed);
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  void attach_runtime(CommandRuntime& runtime);
  void load_page();
  void open();  // shown and maximised
  bool alive() const { return window_ != nullptr; }
  // Asks for the close as the window manager's close button does (the page may hold it);
  // false when the window is already gone.
  bool request_close();
  // The window goes now, whatever the page holds; on_destroyed runs.
  void destroy();

  core::Status show() override;
  core::Status set_focus() override;
  void emit_to_page(std::string_view event, const core::Json& payload,
                    std::move_only_function<void(core::Status)> sent) override;

 private:
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  void handle_bridge_message(JSCValue* message, WebKitScriptMessageReply* raw_reply);
  void on_window_request(WindowRequest request);
  void run_in_page(const std::string& script, std::move_only_function<void(core::Status)> done);

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<BridgeInbox> inbox_;
  bool runtime_attached_ = false;
  const EmbeddedPage* page_;  // the window's icon is among its files
  std::function<void()> on_destroyed_;
};

}  // namespace lumeno::desktop
