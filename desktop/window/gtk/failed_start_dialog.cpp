#include "desktop/window/gtk/failed_start_dialog.h"

#include <gtk/gtk.h>

#include "desktop/window/app_config.h"

namespace lumeno::desktop {

void show_failed_start(const std::string& message) {
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", message.c_str());
  std::string title(kMainWindowTitle);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace lumeno::desktop
