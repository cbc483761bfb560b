// ServiceLock owns the opened App and lets one task at a time use it: an exclusive lock, for
// readers and writers alike, that serves its waiters in the order in which they asked. A
// waiter is a callback, not a blocked thread: it receives the owned AppGuard when its turn
// comes, and the App goes to the next waiter when that guard is released or destroyed.
//
// The holder may close the App (a restore replaces the vault's files, which no open connection
// may see) and open the vault again; when that opening fails the App stays closed, and the
// next holder's open_app tries once more.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/app.h"
#include "core/result.h"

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

  // The App; only while it is open (after open_app succeeded).
  core::App& app() const;
  // The App, the vault opened again first when it was closed.
  core::Result<core::App*> open_app() const;
  // Closes the App: its connection is gone until reopen_app or the next open_app.
  void close_app() const;
  core::Status reopen_app() const;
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
  // Opens the vault once more; called by the holder only.
  using Reopen = std::function<core::Result<core::App>()>;

  static std::shared_ptr<ServiceLock> create(core::App app, Reopen reopen = {});

  // Queues on_granted behind every earlier waiter. It is called with the guard on the thread
  // that asks (when the lock is free) or on the thread that releases it, so it must only hand
  // the guard on (for example post a task), never do the work itself or block.
  void acquire(Waiter on_granted);

  // How many callers wait for their turn (not counting the holder).
  size_t waiter_count() const;

 private:
  friend class AppGuard;
  ServiceLock(core::App app, Reopen reopen) : app_(std::move(app)), reopen_(std::move(reopen)) {}
  void release();

  // Touched only by the holder of the lock.
  std::optional<core::App> app_;
  Reopen reopen_;
  mutable std::mutex mutex_;
  bool held_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace lumeno::desktop
