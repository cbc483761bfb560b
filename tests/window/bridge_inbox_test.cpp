#include "desktop/window/bridge_inbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/vault_open.h"
#include "desktop/commands/command_table.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

using testing::kPatience;

const std::string kTooDeep = "request is not valid JSON: recursion limit exceeded";

// The shell's main thread, played by the test's own: tasks queue here and run only when the
// test turns the loop.
class MainLoop {
 public:
  void post(BridgeInbox::MainThreadTask task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    queued_.notify_all();
  }

  // Runs the queued tasks here, in order, until `done` holds; false when nothing more comes.
  bool turn_until(const std::function<bool()>& done) {
    while (!done()) {
      BridgeInbox::MainThreadTask task;
      {
        std::unique_lock lock(mutex_);
        if (!queued_.wait_for(lock, kPatience, [this] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

  size_t queued() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<BridgeInbox::MainThreadTask> tasks_;
};

std::string invoke_text(const std::string& command, const std::string& args) {
  return R"({"kind":"invoke","cmd":")" + command + R"(","args":)" + args + "}";
}

std::string nested(int levels, char open, char close) { return std::string(levels, open) + std::string(levels, close); }

std::string nested_objects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

core::App opened(const std::filesystem::path& root) {
  auto app = core::open_as_user(root);
  EXPECT_TRUE(app.ok()) << app.error().text();
  return std::move(app).value();
}

class BridgeInboxTest : public ::testing::Test {
 protected:
  void start(std::vector<CommandSpec> table = command_table(), size_t workers = 4) {
    runtime_ = std::make_unique<CommandRuntime>(state_, std::move(table), workers);
    inbox_ = std::make_unique<BridgeInbox>(shell());
    inbox_->attach(*runtime_);
  }

  BridgeInbox::Shell shell() {
    return {[this](BridgeInbox::MainThreadTask task) { main_.post(std::move(task)); },
            [this](WindowRequest request) {
              events_.push_back(request == WindowRequest::Close ? "close the window" : "destroy the window");
            }};
  }

  // Handed over as the shell does; the reply, answered on a worker, is delivered on the main
  // thread as "LABEL: ANSWER".
  void hand_over(const std::string& label, const std::string& text) {
    MessageText owned(::strdup(text.c_str()), [](void* buffer) { std::free(buffer); });
    inbox_->hand_over(std::move(owned), [this, label](CommandResult result) {
      std::string seen = label + ": " + (result.ok ? result.json_text() : result.error);
      main_.post([this, seen = std::move(seen)] { events_.push_back(seen); });
    });
  }

  void turn_until_events(size_t count) {
    ASSERT_TRUE(main_.turn_until([&] { return events_.size() >= count; })) << "events so far: " << events_.size();
  }

  testing::TempDir dir_;
  AppState state_{dir_.path() / "LumenoVault", opened(dir_.path() / "LumenoVault")};
  MainLoop main_;
  std::vector<std::string> events_;  // touched on the main thread only
  std::unique_ptr<CommandRuntime> runtime_;
  std::unique_ptr<BridgeInbox> inbox_;
};

TEST_F(BridgeInboxTest, deeply_nested_messages_are_refused_and_the_next_call_is_answered) {
  start();
  hand_over("objects in args", invoke_text("idea_list", nested_objects(100000)));
  hand_over("arrays in args", invoke_text("idea_list", R"({"x":)" + nested(100000, '[', ']') + "}"));
  hand_over("beside args", R"({"kind":"invoke","cmd":"idea_list","args":{},"x":)" + nested_objects(100000) + "}");
  hand_over("arrays around the message", nested(100000, '[', ']'));
  hand_over("idea_list", invoke_text("idea_list", "{}"));
  turn_until_events(5);
  EXPECT_EQ(events_, (std::vector<std::string>{"objects in args: " + kTooDeep, "arrays in args: " + kTooDeep,
                                               "beside args: " + kTooDeep, "arrays around the message: " + kTooDeep,
                                               "idea_list: []"}));
}

// The shell's main thread hands the text over and goes back to its loop: with the runtime's one
// worker kept busy, nothing handed over is read (a reading on the handing thread would have
// refused the malformed messages at once), and once the worker is free every message is read in
// the order it came and answered.
TEST_F(BridgeInboxTest, the_handing_thread_does_not_read_the_messages) {
  std::latch entered(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<CommandSpec> table = command_table();
  table.push_back({"test_busy", Gate::None, LockUse::None, [&entered, released](const CommandArgs&) -> core::Result<CommandPlan> {
                     return CommandPlan(UsesState{[&entered, released](AppState&) {
                       entered.count_down();
                       released.wait();
                       return CommandResult::success("done");
                     }});
                   }});
  start(std::move(table), 1);
  hand_over("busy", invoke_text("test_busy", "{}"));
  entered.wait();

  hand_over("deep", invoke_text("idea_list", nested_objects(100000)));
  hand_over("not json", "{\"kind\":");
  hand_over("idea_list", invoke_text("idea_list", "{}"));
  EXPECT_EQ(main_.queued(), 0u);
  EXPECT_TRUE(events_.empty());

  release.set_value();
  turn_until_events(4);
  EXPECT_EQ(events_[0], R"(busy: "done")");
  EXPECT_EQ(events_[1], "deep: " + kTooDeep);
  EXPECT_TRUE(events_[2].starts_with("not json: bridge message is not valid JSON: ")) << events_[2];
  EXPECT_EQ(events_[3], "idea_list: []");
}

// The window shows and its page calls while the vault is still being opened: the messages wait
// in the inbox, unread, and once the runtime is attached they are read in the order they came.
TEST_F(BridgeInboxTest, messages_before_the_runtime_wait_for_it_and_keep_their_order) {
  inbox_ = std::make_unique<BridgeInbox>(shell());
  hand_over("first", invoke_text("idea_add", R"({"title":"first","body":""})"));
  hand_over("second", invoke_text("idea_add", R"({"title":"second","body":""})"));
  hand_over("deep", invoke_text("idea_list", nested_objects(100000)));
  hand_over("list", invoke_text("idea_list", "{}"));
  EXPECT_EQ(main_.queued(), 0u);

  // One worker: the calls run in the order they are read.
  runtime_ = std::make_unique<CommandRuntime>(state_, command_table(), 1);
  inbox_->attach(*runtime_);
  hand_over("later", invoke_text("idea_get", R"({"id":"idea_missing"})"));
  turn_until_events(5);
  ASSERT_EQ(events_.size(), 5u);
  EXPECT_EQ(events_[0], "deep: " + kTooDeep);
  EXPECT_TRUE(events_[1].starts_with(R"(first: "idea_)")) << events_[1];
  EXPECT_TRUE(events_[2].starts_with(R"(second: "idea_)")) << events_[2];
  // The list came after both additions, and the first addition took the first place.
  ASSERT_TRUE(events_[3].starts_with("list: ")) << events_[3];
  core::Json list = core::Json::parse(events_[3].substr(6));
  std::map<std::string, int64_t> places;
  for (const core::Json& idea : list) places[idea["title"].get<std::string>()] = idea["sort_order"].get<int64_t>();
  EXPECT_EQ(places, (std::map<std::string, int64_t>{{"first", 0}, {"second", 1}}));
  EXPECT_TRUE(events_[4].starts_with("later: {") && events_[4].ends_with(R"("error_code":"not_found"})")) << events_[4];
}

// The page's close and destroy are done on the main thread, each after its reply.
TEST_F(BridgeInboxTest, close_and_destroy_come_to_the_main_thread_after_their_replies) {
  start();
  hand_over("close", R"({"kind":"close"})");
  hand_over("destroy", R"({"kind":"destroy"})");
  turn_until_events(4);
  EXPECT_EQ(events_, (std::vector<std::string>{"close: null", "close the window", "destroy: null", "destroy the window"}));
}

}  // namespace
}  // namespace lumeno::desktop
