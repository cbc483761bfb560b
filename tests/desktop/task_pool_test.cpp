#include "desktop/runtime/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumeno::desktop {
namespace {

// A task that throws ends itself; the worker and the process go on.
TEST(TaskPool, a_throwing_task_leaves_the_worker_running) {
  TaskPool pool(1);
  pool.post([] { throw std::runtime_error("thrown"); });
  pool.post([] { throw std::bad_alloc(); });
  pool.post([] { throw 7; });
  std::promise<int> after;
  pool.post([&after] { after.set_value(1); });
  auto done = after.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(done.get(), 1);
}

// Every worker can hold a task at once: a task that waits for all the others only finishes
// when each worker has been woken for one, whichever worker went to sleep last.
TEST(TaskPool, all_workers_take_tasks_at_once) {
  for (size_t workers : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(workers);
    TaskPool pool(workers);
    for (int round = 0; round < 3; ++round) {
      std::latch all_running(static_cast<std::ptrdiff_t>(workers));
      std::atomic<size_t> done{0};
      for (size_t i = 0; i < workers; ++i) {
        pool.post([&] {
          all_running.arrive_and_wait();
          ++done;
        });
      }
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (done.load() < workers && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_EQ(done.load(), workers);
    }
  }
}

// Posts from several threads at once, some from inside tasks, none lost; the pool's end runs
// whatever was posted before it.
TEST(TaskPool, every_task_posted_runs_before_the_pool_ends) {
  std::atomic<int> posted{0};
  std::atomic<int> ran{0};
  {
    TaskPool pool(4);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          ++posted;
          pool.post([&] {
            if (++ran % 7 == 0) {
              ++posted;
              pool.post([&] { ++ran; });
            }
          });
          if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
      });
    }
    for (auto& poster : posters) poster.join();
  }
  EXPECT_GT(posted.load(), 8000);
  EXPECT_EQ(ran.load(), posted.load());
}

}  // namespace
}  // namespace lumeno::desktop
