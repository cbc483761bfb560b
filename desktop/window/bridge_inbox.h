// The page's bridge messages on their way from the shell's main thread to the command runtime.
// The main thread only hands each message's text over, with the reply that answers it: reading a
// message takes time in proportion to its size (an idea body has no length limit, so one
// message may be many megabytes), and the window must keep painting and delivering replies
// meanwhile. A worker of the runtime reads the texts one after another, in the order they came,
// so that the calls reach the runtime in the page's order, as they did when the main thread read
// them; then it starts each call, or refuses the message.
//
// What only the main thread may do goes back through the shell: every reply (the shell's reply
// type hands itself to the main thread, whichever thread answers it) and the page's requests to
// close or destroy its window.
//
// The inbox is there before the runtime: the window shows and its page boots while the vault is
// opened and backed up (VaultOpening), and a message that comes in that time waits here, unread,
// until the runtime is attached; then the waiting messages are read first, in the order they came.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "desktop/runtime/command_result.h"
#include "desktop/runtime/command_runtime.h"

namespace lumeno::desktop {

enum class WindowRequest { Close, Destroy };

// A message's text in the buffer the shell received it in (ending in a NUL), let go by its
// deleter: the main thread hands it on as it is rather than copying megabytes.
using MessageText = std::unique_ptr<char, void (*)(void*)>;

class BridgeInbox {
 public:
  // Answered once, on any thread: it must hand itself to the main thread. Dropped without
  // an answer (only when memory runs out on the way), it must answer by itself as it goes.
  using Reply = std::move_only_function<void(CommandResult)>;
  using MainThreadTask = std::move_only_function<void()>;

  struct Shell {
    // Queues a task for the main thread; never runs it in place.
    std::function<void(MainThreadTask)> post_to_main;
    // Runs on the main thread after the request's reply has been delivered.
    std::function<void(WindowRequest)> window_request;
  };

  explicit BridgeInbox(Shell shell);

  // Returns at once, without reading the text.
  void hand_over(MessageText text, Reply reply);

  // The runtime that serves the messages from now on, those waiting first. Called once; the
  // runtime outlives every message handed over (it waits for them as it goes).
  void attach(CommandRuntime& runtime);

 private:
  struct Message {
    MessageText text;
    Reply reply;
  };
  // Shared with the worker that reads, so the inbox itself may go while it still reads.
  struct Queue {
    explicit Queue(Shell s) : shell(std::move(s)) {}
    CommandRuntime* runtime = nullptr;  // none until attached
    Shell shell;
    std::mutex mutex;
    std::deque<Message> waiting;
    bool reading = false;
  };

  // Starts the worker that reads what waits (the queue's `reading` was just set).
  static void start_reader(const std::shared_ptr<Queue>& queue);
  static void read_all(const std::shared_ptr<Queue>& queue);
  static void read(Queue& queue, Message message);

  std::shared_ptr<Queue> queue_;
};

}  // namespace lumeno::desktop
