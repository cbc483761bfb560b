#include "desktop/runtime/task_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>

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

}  // namespace
}  // namespace lumeno::desktop
