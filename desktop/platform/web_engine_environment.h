// What this program sets in its own environment for the web view: its processes are started
// with that environment, and it is the one way to give the page's script engine options. The
// programs it starts for the user (the default browser) get the environment as it was.
#pragma once

#include <gio/gio.h>

namespace lumeno::desktop {

// The page's script engine runs on its interpreter alone, in the web process and in this one.
// Called before the first web view is made; a value the user set is kept.
void use_interpreting_script_engine();

// Leaves out of the context's environment what use_interpreting_script_engine set.
void leave_web_engine_settings_out(GAppLaunchContext* context);

}  // namespace lumeno::desktop
