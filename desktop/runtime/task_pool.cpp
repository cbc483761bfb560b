#include "desktop/runtime/task_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace lumeno::desktop {

TaskPool::TaskPool(size_t workers) {
  workers = std::max<size_t>(workers, 1);
  workers_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
}

TaskPool::~TaskPool() {
  for (auto& worker : workers_) worker.request_stop();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

size_t TaskPool::default_worker_count() { return std::max(4u, std::thread::hardware_concurrency()); }

void TaskPool::work(std::stop_token stop) {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // A stop request still drains what was posted before it.
      if (!ready_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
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
