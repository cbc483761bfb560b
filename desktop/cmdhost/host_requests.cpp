/*
 * Carries each request line to the runtime and each result back as an answer line.
 * serve_request_lines cuts the input at line feeds, and handle_request_line either answers a
 * malformed line itself or starts its command with a responder. That responder may run on another
 * thread after the loop has returned, so the AnswerWriter it refers to must still exist then.
 */
#include "desktop/cmdhost/host_requests.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "api_dto/json_arguments.h"
#include "api_dto/json_writer.h"
#include "desktop/runtime/request_nesting.h"

namespace lumeno::desktop {

namespace {

// The answer line around a success's value text (head, value, tail), so that a long value is
// written out as it is instead of copied into the line; keys in the order a sorted object
// writes them.
struct AnswerParts {
  std::string head;
  std::string tree_text;  // the value's text when it came as a tree
  // Null for a rejection, whose whole line is already in head.
  const std::string* value = nullptr;
  std::string_view tail;
};

// With id 7, a success holding null gives {"id":7,"ok":true,"value":null}, and a rejection "no"
// gives {"error":"no","id":7,"ok":false}.
AnswerParts answer_parts(const core::Json& id, const CommandResult& result) {
  AnswerParts parts;
  if (result.ok) {
    parts.head = "{\"id\":" + core::compact_json(id) + ",\"ok\":true,\"value\":";
    if (result.value_text.empty()) {
      parts.tree_text = core::compact_json(result.value);
      parts.value = &parts.tree_text;
    } else {
      // Points into the result, which therefore has to outlive the parts.
      parts.value = &result.value_text;
    }
    parts.tail = "}\n";
  } else {
    parts.head = "{\"error\":";
    core::append_json_string(parts.head, result.error);
    parts.head += ",\"id\":" + core::compact_json(id) + ",\"ok\":false}\n";
  }
  return parts;
}

}  // namespace

std::string answer_line(const core::Json& id, const CommandResult& result) {
  AnswerParts parts = answer_parts(id, result);
  if (parts.value != nullptr) parts.head += *parts.value;
  parts.head += parts.tail;
  return parts.head;
}

void AnswerWriter::write(const core::Json& id, const CommandResult& result) {
  // Built before the lock is taken, so turning a large tree into text does not hold up other
  // threads' answers.
  AnswerParts parts = answer_parts(id, result);
  std::lock_guard lock(mutex_);
  std::fwrite(parts.head.data(), 1, parts.head.size(), out_);
  if (parts.value != nullptr) std::fwrite(parts.value->data(), 1, parts.value->size(), out_);
  if (!parts.tail.empty()) std::fwrite(parts.tail.data(), 1, parts.tail.size(), out_);
  // Without the flush a short answer could sit in the stream's buffer while the reader waits for
  // it.
  std::fflush(out_);
}

void handle_request_line(CommandRuntime& runtime, std::string_view line, AnswerWriter& writer) {
  if (auto nesting = check_request_nesting(line); !nesting.ok()) {
    writer.write(nullptr, CommandResult::rejection(nesting.error().text()));
    return;
  }
  // Read from the text, so that a field repeated inside "args" is still seen.
  auto parsed = core::parse_member_arguments_json(line, "args");
  if (!parsed.ok()) {
    writer.write(nullptr, CommandResult::rejection("request is not valid JSON: " + parsed.error().text()));
    return;
  }
  core::Json request = std::move(parsed->value);
  if (!request.is_object()) {
    writer.write(nullptr, CommandResult::rejection("request is not a JSON object"));
    return;
  }
  // A missing id becomes null; one that is present is echoed whatever its type.
  core::Json id = request.value("id", core::Json());
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    writer.write(id, CommandResult::rejection("request has no \"cmd\" text"));
    return;
  }
  auto given = request.find("args");
  core::Json args = given == request.end() ? core::Json() : std::move(*given);
  // The id is captured by copy because this call's locals are gone when a command finishes later.
  runtime.invoke({cmd->get<std::string>(), std::move(args),
                  [&writer, id](CommandResult result) { writer.write(id, result); }, std::move(parsed->duplicate)});
}

void serve_request_lines(CommandRuntime& runtime, AnswerWriter& writer, int input_fd, int stop_fd) {
  std::string pending;
  char buffer[65536];
  for (;;) {
    pollfd watched[2] = {{input_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Looked at before the input: when both are ready, the unread requests and any half line in
    // pending are dropped.
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    ssize_t got = ::read(input_fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    // With "a\nb\nc" pending, "a" and "b" are handled, start ends at 4 and the erase leaves "c"
    // for the next read.
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      handle_request_line(runtime, std::string_view(pending).substr(start, end - start), writer);
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) handle_request_line(runtime, pending, writer);
}

}  // namespace lumeno::desktop
