/*
 * Runs setup_app on its own thread and passes the result through outcome_, which mutex_ guards
 * between that thread and callers of take.
 */
#include "desktop/window/vault_opening.h"

namespace lumeno::desktop {

VaultOpening::VaultOpening(DataHomeEnvironment env, std::ostream& err, std::function<void()> ended,
                           std::function<void()> before)
    : thread_([this, env = std::move(env), &err, ended = std::move(ended), before = std::move(before)] {
        if (before) before();
        core::Result<ManagedState> opened = setup_app(env, err);
        {
          std::lock_guard lock(mutex_);
          outcome_.emplace(std::move(opened));
        }
        if (ended) ended();
      }) {}

VaultOpening::~VaultOpening() { wait(); }

std::optional<core::Result<ManagedState>> VaultOpening::take() {
  std::lock_guard lock(mutex_);
  // A plain move would leave the optional engaged, so a second take would hand out a moved-from
  // result.
  return std::exchange(outcome_, std::nullopt);
}

void VaultOpening::wait() {
  // A thread cannot join itself, so a call made from within `ended` returns at once.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace lumeno::desktop
