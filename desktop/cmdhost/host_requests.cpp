#include "desktop/cmdhost/host_requests.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "api_dto/json_arguments.h"

namespace lumeno::desktop {

std::string answer_line(const core::Json& id, const CommandResult& result) {
  core::Json answer = {{"id", id}, {"ok", result.ok}};
  if (result.ok) {
    answer["value"] = result.value;
  } else {
    answer["error"] = result.error;
  }
  return core::compact_json(answer) + "\n";
}

void AnswerWriter::write(const core::Json& id, const CommandResult& result) {
  std::string line = answer_line(id, result);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void handle_request_line(CommandRuntime& runtime, std::string_view line, AnswerWriter& writer) {
  if (core::json_nesting_exceeds_limit(line)) {
    writer.write(nullptr, CommandResult::rejection("request is not valid JSON: recursion limit exceeded"));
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
  core::Json id = request.value("id", core::Json());
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    writer.write(id, CommandResult::rejection("request has no \"cmd\" text"));
    return;
  }
  core::Json args = request.value("args", core::Json());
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
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    ssize_t got = ::read(input_fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      handle_request_line(runtime, std::string_view(pending).substr(start, end - start), writer);
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) handle_request_line(runtime, pending, writer);
}

}  // namespace lumeno::desktop
