// lumeno: the desktop program, a window showing the embedded page.
#include "desktop/window/gtk/shell_run.h"

int main() { lumeno::desktop::run(lumeno::desktop::embedded_page()); }
