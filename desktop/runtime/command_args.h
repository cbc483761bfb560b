// CommandArgs reads a command's arguments out of the JSON object the page sent, by their
// camelCase keys, the way the shell decodes them for every command before the command's own
// work: a required argument must be present and of its kind, an optional one is absent when
// its key is missing or null, unknown keys are ignored, and arguments that are no object count
// as an object without keys. A failure is a plain error holding the shell's rejection text,
// which the runtime answers as it stands; reading touches no lock and no stored data.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_dto/json_arguments.h"
#include "core/json_text.h"
#include "core/result.h"

namespace lumeno::desktop {

// The shell's own rejection texts (plain strings, not error payloads).
std::string command_not_found_text(std::string_view name);
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);
std::string missing_key_detail(std::string_view command, std::string_view key);

// The JSON reader's description of a value that is not of the expected kind, such as
// "invalid type: integer `5`, expected a string".
std::string invalid_type_detail(const core::Json& value, std::string_view expected);

class CommandArgs {
 public:
  // `duplicate` is the first key that the argument text repeated, when the caller read it.
  CommandArgs(std::string_view command, const core::Json& args,
              std::optional<core::DuplicateJsonKey> duplicate = std::nullopt);

  core::Result<std::string> text(std::string_view key) const;
  core::Result<std::optional<std::string>> optional_text(std::string_view key) const;
  core::Result<int64_t> integer(std::string_view key) const;
  core::Result<std::optional<int64_t>> optional_integer(std::string_view key) const;
  core::Result<bool> boolean(std::string_view key) const;
  core::Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  core::Result<std::optional<double>> optional_number(std::string_view key) const;
  core::Result<uint32_t> unsigned32(std::string_view key) const;
  core::Result<std::vector<std::string>> text_list(std::string_view key) const;
  core::Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;

  // A required argument with a reader of its own (the workflow records): the key must be
  // present and must not repeat a field; the reader gets its value as sent, null included, and
  // the text of its failure becomes the detail of the rejection.
  template <class Reader>
  auto record(std::string_view key, Reader&& reader) const -> std::invoke_result_t<Reader, const core::Json&> {
    const core::Json* value = find(key);
    if (value == nullptr) return missing(key);
    if (duplicate_ && duplicate_->argument == key) return mismatch(key, duplicate_->message());
    auto read = std::forward<Reader>(reader)(*value);
    if (!read.ok()) return mismatch(key, read.error().text());
    return read;
  }

  const std::string& command() const { return command_; }

 private:
  const core::Json* find(std::string_view key) const;
  // Absent for a missing key or null.
  const core::Json* find_present(std::string_view key) const;
  core::Error missing(std::string_view key) const;
  core::Error mismatch(std::string_view key, std::string_view detail) const;

  std::string command_;
  const core::Json& args_;
  std::optional<core::DuplicateJsonKey> duplicate_;
};

}  // namespace lumeno::desktop
