// ServiceLock owns the opened App and lets one task at a time use it: an exclusive lock, for
// readers and writers alike, that serves its waiters in the order in which they asked. A
// waiter is a callback, not a blocked thread: it receives the owned AppGuard when its turn
// comes, and the App goes to the next waiter when that guard is released or destroyed.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/app.h"

namespace lumeno::desktop {

class ServiceLock;

// An owned hold on the App; it keeps the lock (and the App) alive by itself, so it may outlive
// the AppState it came from. Releasing twice is harmless.
class AppGuard {
 public:
  AppGuard(AppGuard&& other) noexcept = default;
  AppGuard& operator=(AppGuard&& other) noexcept;
  AppGuard(const AppGuard&) = delete;
  AppGuard& operator=(const AppGuard&) = delete;
  ~AppGuard() { release(); }

  core::App& app() const;
  bool holds() const { return lock_ != nullptr; }
  void release();

 private:
  friend class ServiceLock;
  explicit AppGuard(std::shared_ptr<ServiceLock> lock) : lock_(std::move(lock)) {}
  std::shared_ptr<ServiceLock> lock_;
};

class ServiceLock : public std::enable_shared_from_this<ServiceLock> {
 public:
  using Waiter = std::move_only_function<void(AppGuard)>;

  static std::shared_ptr<ServiceLock> create(core::App app);

  // Queues on_granted behind every earlier waiter. It is called with the guard on the thread
  // that asks (when the lock is free) or on the thread that releases it, so it must only hand
  // the guard on (for example post a task), never do the work itself or block.
  void acquire(Waiter on_granted);

  // How many callers wait for their turn (not counting the holder).
  size_t waiter_count() const;

 private:
  friend class AppGuard;
  explicit ServiceLock(core::App app) : app_(std::move(app)) {}
  void release();

  core::App app_;
  mutable std::mutex mutex_;
  bool held_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace lumeno::desktop
