/*
 * Shows the message in a modal dialog whose nested main loop also serves the signal watches, so a
 * button press and a signal both end the same gtk_dialog_run.
 */
#include "desktop/window/gtk/failed_start_dialog.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "desktop/window/app_config.h"

namespace lumeno::desktop {

namespace {

gboolean close_dialog(gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  // The source must survive a signal, since its id is removed after the dialog has run.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void show_failed_start(const std::string& message) {
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", message.c_str());
  std::string title(kMainWindowTitle);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  guint term = g_unix_signal_add(SIGTERM, close_dialog, dialog);
  guint interrupt = g_unix_signal_add(SIGINT, close_dialog, dialog);
  guint hangup = g_unix_signal_add(SIGHUP, close_dialog, dialog);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // The watches hold the dialog's pointer, so they go before it is destroyed.
  g_source_remove(hangup);
  g_source_remove(interrupt);
  g_source_remove(term);
  gtk_widget_destroy(dialog);
}

}  // namespace lumeno::desktop
