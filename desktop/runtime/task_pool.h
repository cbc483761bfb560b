// TaskPool is the runtime's set of worker threads: every command call runs as a task posted
// here. Tasks never wait for the service lock on a worker; they are posted again once the lock
// is theirs, so a long queue of waiters cannot take every thread from the lockless commands.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace lumeno::desktop {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit TaskPool(size_t workers);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Runs every task already posted, then joins the workers.
  ~TaskPool();

  // A task that throws is ended with one line on standard error; the worker goes on.
  void post(Task task);

  size_t worker_count() const { return workers_.size(); }

  // At least four, so a few slow lockless calls (network) leave room for the rest.
  static size_t default_worker_count();

 private:
  void work(size_t index);
  static void run_contained(Task& task) noexcept;

  std::mutex mutex_;
  std::deque<Task> tasks_;
  // The workers asleep, the one that went to sleep last at the end: a new task wakes that one,
  // whose caches still hold what the last tasks used, rather than the one asleep longest.
  std::vector<size_t> asleep_;
  std::vector<std::unique_ptr<std::binary_semaphore>> wake_;
  bool stopping_ = false;
  // Last, so the threads are joined before anything they use is destroyed.
  std::vector<std::thread> workers_;
};

}  // namespace lumeno::desktop
