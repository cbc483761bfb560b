// lumeno-probe: the desktop program with the smoke test's probe page in place of the real one.
// A smoke check may hold it still at moments that pass too quickly to hit otherwise: while the
// file that LUMENO_PROBE_HOLD_SIGNALS names exists, the start waits with its exit signals held,
// before they are watched; while the one that LUMENO_PROBE_HOLD_OPENING names exists, the vault's
// opening waits; while the one that LUMENO_PROBE_HOLD_EXIT_BACKUP names exists, the exit backup
// waits. Each hold, once reached, makes a file of the same name with ".reached" appended.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "desktop/window/gtk/shell_run.h"

namespace lumeno::desktop {
const EmbeddedPage& test_page();
}

namespace {

void hold_while_named_file_exists(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr) return;
  std::ofstream(std::string(path) + ".reached").flush();
  while (std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

int main() {
  lumeno::desktop::run(lumeno::desktop::test_page(),
                       {.before_watching_signals = [] { hold_while_named_file_exists("LUMENO_PROBE_HOLD_SIGNALS"); },
                        .before_opening = [] { hold_while_named_file_exists("LUMENO_PROBE_HOLD_OPENING"); },
                        .before_exit_backup = [] { hold_while_named_file_exists("LUMENO_PROBE_HOLD_EXIT_BACKUP"); }});
}
