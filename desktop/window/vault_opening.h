// The vault's opening at start (setup_app: the folder, the vault opened as the user, the start-up
// backup, the command runtime) on a thread of its own, so that the window shows and its page boots
// meanwhile. The page's calls wait for it in EarlyCalls: the runtime that serves them is made only
// once the start-up backup has been taken.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>

#include "desktop/window/app_lifecycle.h"

namespace lumeno::desktop {

class VaultOpening {
 public:
  // Starts the opening; `ended` runs on the opening's thread once its outcome can be taken, and
  // `before` (when given) on the same thread before the vault is opened.
  VaultOpening(DataHomeEnvironment env, std::ostream& err, std::function<void()> ended,
               std::function<void()> before = {});
  VaultOpening(const VaultOpening&) = delete;
  VaultOpening& operator=(const VaultOpening&) = delete;
  // Waits for the opening to end.
  ~VaultOpening();

  // The outcome, once: nothing before the opening has ended, nor after it was taken.
  std::optional<core::Result<ManagedState>> take();
  // Waits for the opening to end (the vault open and backed up, or the failure known).
  void wait();

 private:
  std::mutex mutex_;
  std::optional<core::Result<ManagedState>> outcome_;
  std::thread thread_;
};

}  // namespace lumeno::desktop
