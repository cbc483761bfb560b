#include "desktop/runtime/task_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace lumeno::desktop {

TaskPool::TaskPool(size_t workers) {
  workers = std::max<size_t>(workers, 1);
  wake_.reserve(workers);
  asleep_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) wake_.push_back(std::make_unique<std::binary_semaphore>(0));
  workers_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(i); });
}

TaskPool::~TaskPool() {
  std::vector<size_t> sleepers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    sleepers.swap(asleep_);
  }
  for (size_t index : sleepers) wake_[index]->release();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::post(Task task) {
  std::optional<size_t> sleeper;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!asleep_.empty()) {
      sleeper = asleep_.back();
      asleep_.pop_back();
    }
  }
  // A worker is taken off the list as it is woken, so its semaphore is never given twice.
  if (sleeper) wake_[*sleeper]->release();
}

size_t TaskPool::default_worker_count() { return std::max(4u, std::thread::hardware_concurrency()); }

void TaskPool::work(size_t index) {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      if (tasks_.empty()) {
        // Stopping still drains what was posted before it.
        if (stopping_) return;
        asleep_.push_back(index);
        lock.unlock();
        wake_[index]->acquire();
        continue;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    run_contained(task);
  }
}

void TaskPool::run_contained(Task& task) noexcept {
  // A task that throws ends itself, never the process or this worker.
  try {
    task();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "task failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "task failed\n");
  }
}

}  // namespace lumeno::desktop
