// The small values every core concern shares: typed record ids and their prefix rules,
// the making of new ids, the millisecond clock, the todo and calendar-event statuses, and
// the builders of failures that several concerns raise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lumeno::core {

// A record id checked only by its prefix; nothing after the prefix is examined.
template <class Tag>
struct PrefixedId {
  std::string value;
  const std::string& str() const { return value; }
  bool operator==(const PrefixedId&) const = default;
};

struct IdeaIdTag {
  static constexpr std::string_view name = "IdeaId";
  static constexpr std::string_view prefix = "idea_";
};
struct TodoIdTag {
  static constexpr std::string_view name = "TodoId";
  static constexpr std::string_view prefix = "todo_";
};
struct EventIdTag {
  static constexpr std::string_view name = "EventId";
  static constexpr std::string_view prefix = "event_";
};
struct IdeaFolderIdTag {
  static constexpr std::string_view name = "IdeaFolderId";
  static constexpr std::string_view prefix = "idea_folder_";
};

using IdeaId = PrefixedId<IdeaIdTag>;
using TodoId = PrefixedId<TodoIdTag>;
using EventId = PrefixedId<EventIdTag>;
using IdeaFolderId = PrefixedId<IdeaFolderIdTag>;

// The text of an id that may be absent, as a statement binds it (NULL when absent).
template <class Tag>
std::optional<std::string> optional_id_text(const std::optional<PrefixedId<Tag>>& id) {
  return id ? std::optional<std::string>(id->str()) : std::nullopt;
}

template <class Tag>
Status check_prefixed_id(std::string_view text) {
  if (!text.starts_with(Tag::prefix)) {
    return plain("invalid " + std::string(Tag::name) + ": must start with '" + std::string(Tag::prefix) + "'");
  }
  return {};
}

template <class Tag>
Result<PrefixedId<Tag>> parse_prefixed_id(std::string_view text) {
  TRY(check_prefixed_id<Tag>(text));
  return PrefixedId<Tag>{std::string(text)};
}

inline Result<IdeaId> parse_idea_id(std::string_view t) { return parse_prefixed_id<IdeaIdTag>(t); }
inline Result<TodoId> parse_todo_id(std::string_view t) { return parse_prefixed_id<TodoIdTag>(t); }
inline Result<EventId> parse_event_id(std::string_view t) { return parse_prefixed_id<EventIdTag>(t); }
inline Result<IdeaFolderId> parse_idea_folder_id(std::string_view t) {
  return parse_prefixed_id<IdeaFolderIdTag>(t);
}

enum class TodoStatus { Open, Completed, Deleted };
enum class CalendarEventStatus { Scheduled, Deleted };

std::string_view todo_status_text(TodoStatus status);
std::string_view calendar_event_status_text(CalendarEventStatus status);
Result<TodoStatus> parse_todo_status(std::string_view text);

// prefix + "_" + the 32 lowercase hex digits of a fresh random version-4 UUID.
std::string new_prefixed_id(std::string_view prefix);

// Milliseconds since the Unix epoch; fails when the clock is set before the epoch.
Result<int64_t> now_ms();

// Failure builders shared across the core.
Error new_validation_error(std::string field, std::string message);
Error no_entry_state_error();
Error unknown_state_error(std::string_view state);
Error search_query_too_long_error();
Error unsupported_proposal_type_error(std::string_view type);
Error invalid_decision_kind_error(std::string_view kind, const CoreError& error);

}  // namespace lumeno::core
