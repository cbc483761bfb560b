/*
 * Passes one App from holder to holder with a held_ flag and a queue of callbacks. acquire takes a
 * free flag and calls back at once, or queues the callback; releasing a guard gives the flag,
 * still set, to the oldest waiter, or clears it when nobody waits. mutex_ covers only the flag and
 * the queue, while app_ is reached through a guard.
 */
#include "desktop/runtime/service_lock.h"

namespace lumeno::desktop {

AppGuard& AppGuard::operator=(AppGuard&& other) noexcept {
  if (this != &other) {
    // The hold this guard already has must be given up first, or that lock would stay held with no
    // guard left to release it.
    release();
    lock_ = std::move(other.lock_);
  }
  return *this;
}

core::App& AppGuard::app() const { return *lock_->app_; }

core::Result<core::App*> AppGuard::open_app() const {
  if (!lock_->app_) TRY(reopen_app());
  return &*lock_->app_;
}

void AppGuard::close_app() const { lock_->app_.reset(); }

core::Status AppGuard::reopen_app() const {
  // Emptied before the opening, so the old and the new App never exist together and each failure
  // below leaves it closed.
  lock_->app_.reset();
  if (!lock_->reopen_) return core::plain("the vault cannot be opened again");
  core::Result<core::App> opened = lock_->reopen_();
  if (!opened.ok()) return opened.release_error();
  lock_->app_.emplace(std::move(opened).value());
  return {};
}

void AppGuard::release() {
  if (lock_ == nullptr) return;
  // Moved out first: the next holder may be granted (and finish) inside release().
  std::shared_ptr<ServiceLock> lock = std::move(lock_);
  lock_ = nullptr;
  // The local pointer keeps the ServiceLock alive through this call, even if this guard was its
  // last owner.
  lock->release();
}

std::shared_ptr<ServiceLock> ServiceLock::create(core::App app, Reopen reopen) {
  return std::shared_ptr<ServiceLock>(new ServiceLock(std::move(app), std::move(reopen)));
}

void ServiceLock::acquire(Waiter on_granted) {
  {
    std::lock_guard lock(mutex_);
    if (held_) {
      waiters_.push_back(std::move(on_granted));
      return;
    }
    held_ = true;
  }
  // Called with mutex_ let go, since a guard dropped inside the callback locks mutex_ again in
  // release.
  on_granted(AppGuard(shared_from_this()));
}

size_t ServiceLock::waiter_count() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void ServiceLock::release() {
  Waiter next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    // The lock passes straight to the oldest waiter; nobody can slip in between.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  next(AppGuard(shared_from_this()));
}

}  // namespace lumeno::desktop
