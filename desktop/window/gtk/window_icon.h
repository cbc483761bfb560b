// The window's icon: the page's own 256 px icon when the page carries one, else a drawn mark.
#pragma once

#include <gtk/gtk.h>

#include "desktop/window/page_assets.h"

namespace lumeno::desktop {

void set_window_icon(GtkWindow* window, const EmbeddedPage& page);

}  // namespace lumeno::desktop
