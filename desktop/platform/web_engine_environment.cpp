#include "desktop/platform/web_engine_environment.h"

#include <atomic>

namespace lumeno::desktop {

namespace {

constexpr const char* kUseJit = "JSC_useJIT";
std::atomic<bool> g_set_here = false;

}  // namespace

// The page's scripts run in short bursts (the heaviest, a 10,000-idea map grouped and sorted
// again, takes about 14 ms on the interpreter against 9 ms compiled) where the engine's compilers
// barely pay for themselves; they and the code they make cost some 5 MB in the web process.
// JavaScriptCore reads its options from the environment.
void use_interpreting_script_engine() {
  if (g_getenv(kUseJit) != nullptr) return;
  g_setenv(kUseJit, "0", TRUE);
  g_set_here = true;
}

void leave_web_engine_settings_out(GAppLaunchContext* context) {
  if (g_set_here) g_app_launch_context_unsetenv(context, kUseJit);
}

}  // namespace lumeno::desktop
