// The request lines of lumeno-cmdhost: one JSON object per line, {"id", "cmd", "args"}, handed
// to the runtime as the shell hands the page's calls, and one compact answer line per request
// ({"id", "ok", "value"} or {"error", "id", "ok"}), written whole. Answers come in the order
// the commands finish.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json_text.h"
#include "desktop/runtime/command_result.h"
#include "desktop/runtime/command_runtime.h"

namespace lumeno::desktop {

// Writes answer lines to one stream; lines from many threads never interleave.
class AnswerWriter {
 public:
  explicit AnswerWriter(std::FILE* out) : out_(out) {}
  void write(const core::Json& id, const CommandResult& result);

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

std::string answer_line(const core::Json& id, const CommandResult& result);

// Starts the line's command without waiting for it; a line that is not a request is answered
// at once with the reason.
void handle_request_line(CommandRuntime& runtime, std::string_view line, AnswerWriter& writer);

}  // namespace lumeno::desktop
