#include "desktop/window/gtk/main_window.h"

#include <memory>
#include <string>

#include "desktop/runtime/error_payload.h"
#include "desktop/window/app_config.h"
#include "desktop/window/app_origin.h"
#include "desktop/window/bridge_message.h"
#include "desktop/window/bridge_script.h"
#include "desktop/window/gtk/navigation_policy.h"
#include "desktop/window/gtk/window_icon.h"

namespace lumeno::desktop {

namespace {

#ifdef NDEBUG
constexpr bool kDeveloperBuild = false;
#else
constexpr bool kDeveloperBuild = true;
#endif

// A reply the page waits for, completed on the main thread whichever thread answers.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

gboolean complete_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  // The text's length is known: the page's string is made from the bytes as they stand.
  GBytes* bytes = g_bytes_new_static(pending->text.data(), pending->text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

// The answer to one bridge message, given on any thread: its text is written there, and the
// reply object is only touched on the main thread, through a queued task, never in place (a
// worker thread must not touch the web view even when the main loop has stopped). Dropped
// unanswered (a call lost on the way), it answers "internal server error", so the page never
// waits for ever and the reply is never let go on a worker.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : pending_(std::make_unique<PendingReply>(reply, context)) {}
  PageReply(PageReply&&) noexcept = default;
  PageReply& operator=(PageReply&&) = delete;
  ~PageReply() {
    if (pending_) answer(internal_error());
  }

  void operator()(CommandResult result) { answer(std::move(result)); }

 private:
  void answer(CommandResult result) noexcept {
    if (!pending_) return;
    try {
      pending_->text = bridge_reply_text(std::move(result));
    } catch (...) {
      pending_->text.clear();  // no memory for the text: the page's bridge fails the call
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, complete_reply, pending_.release(), nullptr);
  }

  std::unique_ptr<PendingReply> pending_;
};

// Queued for the main thread, in order with the replies.
void post_to_main(BridgeInbox::MainThreadTask task) {
  auto run = [](gpointer data) -> gboolean {
    std::unique_ptr<BridgeInbox::MainThreadTask> owned(static_cast<BridgeInbox::MainThreadTask*>(data));
    (*owned)();
    return G_SOURCE_REMOVE;
  };
  g_idle_add_full(G_PRIORITY_DEFAULT, run, new BridgeInbox::MainThreadTask(std::move(task)), nullptr);
}

std::string current_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

WebKitUserContentManager* content_manager_with_bridge() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string pattern = std::string(kAppScheme) + "://" + std::string(kAppHost) + "/*";
  const gchar* allowed[] = {pattern.c_str(), nullptr};
  std::string source(bridge_script());
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(), nullptr);
  return manager;
}

}  // namespace

GtkMainWindow::GtkMainWindow(WebKitWebContext* web_context, const AppContext& context,
                             std::function<void()> on_destroyed)
    : inbox_(std::make_unique<BridgeInbox>(
          BridgeInbox::Shell{post_to_main, [this](WindowRequest request) { on_window_request(request); }})),
      page_(context.page),
      on_destroyed_(std::move(on_destroyed)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  std::string title(kMainWindowTitle);
  std::string label(kMainWindowLabel);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_role(GTK_WINDOW(window_), label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kMainWindowWidth, kMainWindowHeight);
  GdkGeometry limits{};
  limits.min_width = kMainWindowMinWidth;
  limits.min_height = kMainWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);

  WebKitUserContentManager* manager = content_manager_with_bridge();
  std::string channel_signal = "script-message-with-reply-received::" + std::string(kBridgeChannel);
  g_signal_connect(manager, channel_signal.c_str(), G_CALLBACK(on_bridge_message), this);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       manager, nullptr));
  g_object_unref(manager);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, kDeveloperBuild);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, kDeveloperBuild);
  // The page is flat 2D: painting it without GL compositing starts it about twice as fast and
  // saves the web process some 180 MB where GL is software (virtual machines, Xvfb).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  refuse_foreign_navigation(view_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

void GtkMainWindow::load_page() { webkit_web_view_load_uri(view_, app_entry_uri().c_str()); }

void GtkMainWindow::open() {
  gtk_window_maximize(GTK_WINDOW(window_));
  gtk_widget_show_all(window_);
  // The icon is handed to the window manager once the window is up, while the web process
  // starts: given before, the first showing took ~20 ms longer (a 256 px icon crosses to X).
  g_idle_add_full(G_PRIORITY_LOW, [](gpointer self) -> gboolean {
    auto* window = static_cast<GtkMainWindow*>(self);
    if (window->window_ != nullptr && window->page_ != nullptr) {
      set_window_icon(GTK_WINDOW(window->window_), *window->page_);
    }
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

bool GtkMainWindow::request_close() {
  if (window_ == nullptr) return false;
  gtk_window_close(GTK_WINDOW(window_));
  return true;
}

void GtkMainWindow::destroy() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

core::Status GtkMainWindow::show() {
  if (window_ == nullptr) return core::plain("the window is gone");
  gtk_widget_show(window_);
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

core::Status GtkMainWindow::set_focus() {
  if (window_ == nullptr) return core::plain("the window is gone");
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

void GtkMainWindow::emit_to_page(std::string_view event, const core::Json& payload,
                                 std::move_only_function<void(core::Status)> sent) {
  run_in_page(page_event_script(event, payload), std::move(sent));
}

void GtkMainWindow::run_in_page(const std::string& script, std::move_only_function<void(core::Status)> done) {
  if (view_ == nullptr) return done(core::plain("the window is gone"));
  using Done = std::move_only_function<void(core::Status)>;
  auto finished = [](GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Done> callback(static_cast<Done*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) {
      std::string message = error->message != nullptr ? error->message : "unknown error";
      g_error_free(error);
      return (*callback)(core::plain(std::move(message)));
    }
    (*callback)(core::Status{});
  };
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, finished, new Done(std::move(done)));
}

gboolean GtkMainWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // A page that cannot answer cannot hold the close either; nor can one whose answer would wait
  // for the vault's opening.
  if (!window->runtime_attached_ || !webkit_web_view_get_is_web_process_responsive(window->view_)) return FALSE;
  window->run_in_page(close_request_script(), [window](core::Status asked) {
    if (!asked.ok() && window->window_ != nullptr) gtk_widget_destroy(window->window_);
  });
  return TRUE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->on_destroyed_) window->on_destroyed_();
}

gboolean GtkMainWindow::on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkMainWindow*>(self)->handle_bridge_message(message, reply);
  return TRUE;
}

void GtkMainWindow::handle_bridge_message(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  PageReply reply(raw_reply, jsc_value_get_context(message));
  // Only our own page, checked at every call: the bridge is never served to another origin.
  if (view_ == nullptr || !is_app_uri(current_uri(view_))) {
    return reply(CommandResult::rejection("the bridge serves only the application's page"));
  }
  if (!jsc_value_is_string(message)) return reply(CommandResult::rejection("bridge message is not a text"));
  inbox_->hand_over(MessageText(jsc_value_to_string(message), g_free), std::move(reply));
}

void GtkMainWindow::attach_runtime(CommandRuntime& runtime) {
  runtime_attached_ = true;
  inbox_->attach(runtime);
}

void GtkMainWindow::on_window_request(WindowRequest request) {
  if (window_ == nullptr) return;
  if (request == WindowRequest::Close) {
    gtk_window_close(GTK_WINDOW(window_));
  } else {
    gtk_widget_destroy(window_);
  }
}

}  // namespace lumeno::desktop
