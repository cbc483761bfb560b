#include "desktop/window/early_calls.h"

namespace lumeno::desktop {

// Both hold the lock while they hand calls on, so no call overtakes one that came before it.
void EarlyCalls::invoke(CommandCall call) {
  std::lock_guard lock(mutex_);
  if (runtime_ == nullptr) {
    waiting_.push_back(std::move(call));
    return;
  }
  runtime_->invoke(std::move(call));
}

void EarlyCalls::attach(CommandRuntime& runtime) {
  std::lock_guard lock(mutex_);
  for (CommandCall& call : waiting_) runtime.invoke(std::move(call));
  waiting_.clear();
  waiting_.shrink_to_fit();
  runtime_ = &runtime;
}

bool EarlyCalls::attached() {
  std::lock_guard lock(mutex_);
  return runtime_ != nullptr;
}

}  // namespace lumeno::desktop
