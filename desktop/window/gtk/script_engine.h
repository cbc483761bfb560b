#pragma once

namespace lumeno::desktop {

// Runs the page's script engine on its interpreter alone, in the web process this program starts
// and in this one. Called before the first web view is made.
void use_interpreting_script_engine();

}  // namespace lumeno::desktop
