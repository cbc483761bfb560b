#include "desktop/window/bridge_inbox.h"

#include <optional>
#include <utility>
#include <variant>

#include "desktop/runtime/error_payload.h"
#include "desktop/window/bridge_message.h"

namespace lumeno::desktop {

BridgeInbox::BridgeInbox(Shell shell) : queue_(std::make_shared<Queue>(std::move(shell))) {}

void BridgeInbox::hand_over(MessageText text, Reply reply) {
  bool start = false;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->waiting.push_back(Message{std::move(text), std::move(reply)});
    // Without a runtime the message waits for it; with one, the worker reading now takes it too.
    start = queue_->runtime != nullptr && !std::exchange(queue_->reading, true);
  }
  if (start) start_reader(queue_);
}

void BridgeInbox::attach(CommandRuntime& runtime) {
  bool start = false;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->runtime = &runtime;
    start = !queue_->waiting.empty() && !std::exchange(queue_->reading, true);
  }
  if (start) start_reader(queue_);
}

void BridgeInbox::start_reader(const std::shared_ptr<Queue>& queue) {
  try {
    queue->runtime->post([queue] { read_all(queue); });
  } catch (...) {
    // No memory to start the reader: what waits is refused, and the next message tries again.
    std::deque<Message> refused;
    {
      std::lock_guard lock(queue->mutex);
      refused.swap(queue->waiting);
      queue->reading = false;
    }
    for (Message& message : refused) message.reply(internal_error());
  }
}

void BridgeInbox::read_all(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    Message message{MessageText(nullptr, nullptr), nullptr};
    {
      std::lock_guard lock(queue->mutex);
      if (queue->waiting.empty()) {
        queue->reading = false;
        return;
      }
      message = std::move(queue->waiting.front());
      queue->waiting.pop_front();
    }
    try {
      read(*queue, std::move(message));
    } catch (...) {
      // Out of memory while starting the call: its reply went unanswered and answers as it
      // goes; the reader goes on with the next message.
    }
  }
}

void BridgeInbox::read(Queue& queue, Message message) {
  Reply reply = std::move(message.reply);
  std::optional<BridgeMessage> parsed;
  try {
    core::Result<BridgeMessage> read = parse_bridge_message(message.text ? message.text.get() : "");
    if (!read.ok()) return reply(CommandResult::rejection(read.error().text()));
    parsed.emplace(std::move(read).value());
  } catch (...) {
    // A message too large for the memory left is refused; the messages after it are read.
    return reply(internal_error());
  }
  message.text.reset();  // the tree holds what the call needs

  if (auto* invoke = std::get_if<InvokeMessage>(&*parsed)) {
    return queue.runtime->invoke(
        {std::move(invoke->command), std::move(invoke->args), std::move(reply), std::move(invoke->duplicate)});
  }
  WindowRequest request = std::holds_alternative<CloseMessage>(*parsed) ? WindowRequest::Close : WindowRequest::Destroy;
  reply(CommandResult::success(nullptr));
  queue.shell.post_to_main([window_request = queue.shell.window_request, request] { window_request(request); });
}

}  // namespace lumeno::desktop
