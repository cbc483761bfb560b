#include "desktop/window/gtk/script_engine.h"

#include <glib.h>

namespace lumeno::desktop {

// The page's scripts run in short bursts (the heaviest, the map of a 10,000-idea vault sorted and
// grouped again, takes about 14 ms on the interpreter against 9 ms compiled), where the engine's
// compilers barely pay for themselves; they and the code they make cost some 5 MB in the web
// process. JavaScriptCore reads its options from the environment, which the web process inherits
// when it starts; a value already set (by someone measuring) is kept.
void use_interpreting_script_engine() { g_setenv("JSC_useJIT", "0", FALSE); }

}  // namespace lumeno::desktop
