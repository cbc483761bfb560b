// lumeno-probe: the desktop program with the smoke test's probe page in place of the real one.
#include "desktop/window/gtk/shell_run.h"

namespace lumeno::desktop {
const EmbeddedPage& test_page();
}

int main() { lumeno::desktop::run(lumeno::desktop::test_page()); }
