// The request lines of lumeno-cmdhost: one JSON object per line, {"id", "cmd", "args"}, handed
// to the runtime as the shell hands the page's calls, and one compact answer line per request
// ({"id", "ok", "value"} or {"error", "id", "ok"}), written whole. Answers come in the order
// the commands finish.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/runtime/command_result.h"
#include "desktop/runtime/command_runtime.h"
#include "desktop/runtime/vocabulary.h"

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

// Starts the line's command without waiting for it; a line that is not a request (no JSON, no
// object, nested deeper than JSON documents may be) is answered at once with the reason.
void handle_request_line(CommandRuntime& runtime, std::string_view line, AnswerWriter& writer);

// Reads request lines from `input_fd` and starts each one, until the end of the input or until
// `stop_fd` becomes readable (a signal to end, read through a signalfd), whichever comes first.
// A last line without its line feed still counts at the end of the input. Returns without
// waiting for the commands it started.
void serve_request_lines(CommandRuntime& runtime, AnswerWriter& writer, int input_fd, int stop_fd);

}  // namespace lumeno::desktop
