/*
 * Pins down the exact texts and forms of the core's ids, statuses, clock and errors. Parsers are
 * fed accepted and refused texts, generated ids are matched against a pattern and then drawn in a
 * forked child and a second thread, and errors are compared word for word in display and debug
 * form. No vault is needed; the state carried from one call to the next is the generator's pool of
 * random bytes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>

#include "core/ids.h"

namespace lumeno::core {
namespace {

TEST(Ids, PrefixParsersAcceptThePrefixAndRefuseEverythingElse) {
  struct Case {
    const char* label;
    // The parsers return different id types, so each is wrapped in a lambda that drops the value
    // and passes on only success or the error; one table can then hold them all.
    std::function<Status(std::string_view)> parse;
    std::string text;
    std::string refusal;  // empty when accepted
  };
  auto idea = [](std::string_view t) -> Status {
    auto r = parse_idea_id(t);
    if (!r.ok()) return r.release_error();
    // This is the one wrapper that also checks the value: the id must hold the given text
    // unchanged.
    EXPECT_EQ(r->value, t);
    return {};
  };
  auto todo = [](std::string_view t) -> Status {
    auto r = parse_todo_id(t);
    return r.ok() ? Status() : r.release_error();
  };
  auto event = [](std::string_view t) -> Status {
    auto r = parse_event_id(t);
    return r.ok() ? Status() : r.release_error();
  };
  auto folder = [](std::string_view t) -> Status {
    auto r = parse_idea_folder_id(t);
    return r.ok() ? Status() : r.release_error();
  };
  const std::string bad_idea = "invalid IdeaId: must start with 'idea_'";
  // Only the prefix is tested. "idea_" with nothing after it passes, and "idea_folder_abc" passes
  // as an idea id because it starts with "idea_" too, so parse_idea_id cannot tell the two kinds
  // apart.
  const std::vector<Case> cases = {
      {"prefix alone", idea, "idea_", ""},
      {"full id", idea, "idea_0123", ""},
      {"folder id is an idea id", idea, "idea_folder_abc", ""},
      {"no underscore", idea, "idea", bad_idea},
      {"empty", idea, "", bad_idea},
      {"capital", idea, "Idea_x", bad_idea},
      {"leading blank", idea, " idea_x", bad_idea},
      {"todo prefix", todo, "todo_", ""},
      {"todo refused", todo, "todo", "invalid TodoId: must start with 'todo_'"},
      {"event prefix", event, "event_", ""},
      {"event refused", event, "event", "invalid EventId: must start with 'event_'"},
      {"folder ok", folder, "idea_folder_1", ""},
      {"folder refused", folder, "idea_1", "invalid IdeaFolderId: must start with 'idea_folder_'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Status s = c.parse(c.text);
    if (c.refusal.empty()) {
      EXPECT_TRUE(s.ok());
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_FALSE(s.error().is_core());
      EXPECT_EQ(s.error().text(), c.refusal);
    }
  }
}

TEST(Ids, TodoStatusIsExactText) {
  EXPECT_EQ(*parse_todo_status("open"), TodoStatus::Open);
  EXPECT_EQ(*parse_todo_status("completed"), TodoStatus::Completed);
  EXPECT_EQ(*parse_todo_status("deleted"), TodoStatus::Deleted);
  // The refused text is repeated as it came, without quotes or trimming; for "" the message ends
  // right after the colon and blank.
  for (std::string text : {"Open", "open ", ""}) {
    auto r = parse_todo_status(text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid todo status: " + text);
  }
  EXPECT_EQ(todo_status_text(TodoStatus::Completed), "completed");
  EXPECT_EQ(calendar_event_status_text(CalendarEventStatus::Scheduled), "scheduled");
  EXPECT_EQ(calendar_event_status_text(CalendarEventStatus::Deleted), "deleted");
}

TEST(Ids, NewIdsAreVersion4UuidsInLowercaseHex) {
  // The groups add up to 32 hex digits: 12 + 1 + 3 + 1 + 15. The 13th is the UUID version, 4, and
  // the 17th holds the variant bits, which leave only 8, 9, a or b.
  const std::regex form("op_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = new_prefixed_id("op");
    // Three characters of "op_" and 32 digits, with no hyphens.
    ASSERT_EQ(id.size(), 35u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_TRUE(new_prefixed_id("idea_folder").starts_with("idea_folder_"));
}

// Ids come from random bytes fetched ahead: a forked child must not hand out the ones its
// parent hands out next, nor may two threads share theirs.
TEST(Ids, ForkedChildrenAndOtherThreadsMakeTheirOwnIds) {
  new_prefixed_id("op");  // the pool of this thread now holds bytes for the ids to come
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The fork comes after the pool was filled, so the child starts with a copy of the same unused
  // bytes.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child sends its id through the pipe and leaves with _exit; returning would run the
  // remaining tests a second time in the child.
  if (child == 0) {
    std::string id = new_prefixed_id("op");
    ssize_t written = ::write(pipe_fds[1], id.data(), id.size());
    ::_exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  char buffer[64] = {};
  // The parent has closed its own write end by now, so if the child dies without writing, this
  // read returns 0 instead of waiting forever.
  ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  std::string from_child(buffer, got > 0 ? static_cast<size_t>(got) : 0);
  // This is the parent's first id since the fork, the very one a child reading from the copied
  // pool would have made.
  std::string from_parent = new_prefixed_id("op");
  EXPECT_EQ(from_child.size(), 35u);
  EXPECT_NE(from_child, from_parent);

  std::string from_thread;
  // The join comes before from_thread is read, so the two threads do not touch it at once.
  std::thread([&from_thread] { from_thread = new_prefixed_id("op"); }).join();
  EXPECT_NE(from_thread, new_prefixed_id("op"));
}

TEST(Ids, NowMsIsMillisecondsSinceTheEpoch) {
  auto now = now_ms();
  ASSERT_TRUE(now.ok());
  EXPECT_GT(*now, 1700000000000);  // after 2023
  EXPECT_LT(*now, 4102444800000);  // before 2100
}

TEST(CoreErrors, DisplayAndDebugTexts) {
  struct Case {
    CoreError error;
    // The index is the position of the error's kind, 0 to 6 in the order of this table.
    int index;
    std::string display;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {CoreError::validation("title", "title cannot be empty"), 0, "title cannot be empty",
       R"(Validation { field: "title", message: "title cannot be empty" })"},
      {CoreError::not_found("idea", "idea_1"), 1, "idea not found: idea_1",
       R"(NotFound { entity: "idea", id: "idea_1" })"},
      {CoreError::permission_denied("x"), 2, "permission denied: x", R"(PermissionDenied { action: "x" })"},
      {CoreError::conflict("c"), 3, "c", R"(Conflict("c"))"},
      {CoreError::storage_busy("b"), 4, "b", R"(StorageBusy("b"))"},
      {CoreError::state_transition("wfstate_inbox", "wfstate_voted"), 5,
       "invalid status transition: wfstate_inbox -> wfstate_voted",
       R"(StateTransition { from: "wfstate_inbox", to: "wfstate_voted" })"},
      {CoreError::internal("boom \"q\""), 6, "boom \"q\"", R"(Internal("boom \"q\""))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.error.index(), c.index);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
    // Wrapping a CoreError in the general Error must keep its kind, which callers read back
    // through core().
    Error general = c.error;
    ASSERT_TRUE(general.is_core());
    EXPECT_EQ(general.core()->kind(), c.error.kind());
  }
}

TEST(CoreErrors, BuildersKeepTheirKind) {
  Error unknown = unknown_state_error("nowhere");
  ASSERT_TRUE(unknown.is_core());
  EXPECT_EQ(unknown.core()->first(), "workflow_state_id");
  EXPECT_EQ(unknown.text(), "unknown state: nowhere");

  Error entry = no_entry_state_error();
  EXPECT_EQ(entry.core()->first(), "workflow");
  EXPECT_EQ(entry.text(), "no entry state configured");

  EXPECT_FALSE(search_query_too_long_error().is_core());
  EXPECT_EQ(search_query_too_long_error().text(), "search query exceeds 200 characters");
  EXPECT_EQ(unsupported_proposal_type_error("x").text(), "unsupported proposal type: x");

  // Only the inner error's message is carried over, after the refused kind; its field
  // "decision_type" is lost and the result is a plain error.
  Error kind = invalid_decision_kind_error("nope", CoreError::validation("decision_type", "unknown kind"));
  EXPECT_FALSE(kind.is_core());
  EXPECT_EQ(kind.text(), "invalid decision kind 'nope': unknown kind");
}

}  // namespace
}  // namespace lumeno::core
