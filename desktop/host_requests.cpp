/*
 * Turns one line of JSON into a command call, and its result into one line of JSON. Rejected
 * requests and finished commands answer through the same AnswerWriter, matched to their request by
 * id.
 */
#include "desktop/host_requests.h"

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
  // The line is built before locking; write and flush share the lock so that answers from
  // different threads cannot interleave.
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void handle_request_line(CommandRuntime& runtime, std::string_view line, AnswerWriter& writer) {
  core::Json request;
  try {
    request = core::Json::parse(line);
  } catch (const core::Json::exception& e) {
    writer.write(nullptr, CommandResult::rejection(std::string("request is not valid JSON: ") + e.what()));
    return;
  }
  if (!request.is_object()) {
    writer.write(nullptr, CommandResult::rejection("request is not a JSON object"));
    return;
  }
  // A missing id becomes null and is echoed as null.
  core::Json id = request.value("id", core::Json());
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    writer.write(id, CommandResult::rejection("request has no \"cmd\" text"));
    return;
  }
  core::Json args = request.value("args", core::Json());
  // The callback copies the id but only refers to the writer, which must outlive the command.
  runtime.invoke({cmd->get<std::string>(), std::move(args),
                  [&writer, id](CommandResult result) { writer.write(id, result); }});
}

}  // namespace lumeno::desktop
