// The page's command calls that come before the command runtime exists. The window shows and its
// page boots while the vault is opened and backed up on a thread of its own (VaultOpening); a call
// made in that time waits here, and once the runtime is attached the waiting calls go to it in
// the order they came, ahead of any later one. Calls and the attach may come from any thread.
#pragma once

#include <mutex>
#include <vector>

#include "desktop/runtime/command_runtime.h"

namespace lumeno::desktop {

class EarlyCalls {
 public:
  // Passes the call to the runtime, or keeps it until attach.
  void invoke(CommandCall call);
  // Hands the kept calls to `runtime`, then every later one. Called once; the runtime outlives
  // every call.
  void attach(CommandRuntime& runtime);
  bool attached();

 private:
  std::mutex mutex_;
  CommandRuntime* runtime_ = nullptr;
  std::vector<CommandCall> waiting_;
};

}  // namespace lumeno::desktop
