// A command runtime on a freshly opened vault in a temporary folder, for tests that drive the
// real commands through invoke_handler as the shell does and read their answers. Between calls
// the runtime is idle, so a test may also take the service lock itself to look at the App.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_dto/json_arguments.h"
#include "core/statement.h"
#include "core/vault_open.h"
#include "desktop/commands/command_table.h"
#include "desktop/runtime/command_runtime.h"
#include "support/error_payloads.h"
#include "support/temp_dir.h"
#include "support/test_vault.h"

namespace lumeno::testing {

inline core::App open_test_vault(const std::filesystem::path& root) {
  auto app = core::open_as_user(root);
  EXPECT_TRUE(app.ok()) << app.error().text();
  return std::move(app).value();
}

class CommandHarness {
 public:
  explicit CommandHarness(core::Role role = core::Role::WriteFull)
      : state_(dir_.path() / "LumenoVault", open_test_vault(dir_.path() / "LumenoVault"), role),
        runtime_(std::make_unique<desktop::CommandRuntime>(state_, desktop::command_table())) {}

  // Invokes the command and waits for its answer.
  desktop::CommandResult call(const std::string& name, core::Json args = core::Json::object()) {
    auto answer = std::make_shared<std::promise<desktop::CommandResult>>();
    auto future = answer->get_future();
    runtime_->invoke({name, std::move(args), [answer](desktop::CommandResult r) { answer->set_value(std::move(r)); }});
    return future.get();
  }

  // Invokes the command with an argument text, read as the shell reads it: a key repeated in
  // the text is noted beside the parsed object.
  desktop::CommandResult call_text(const std::string& name, std::string_view args_text) {
    auto parsed = core::parse_arguments_json(args_text);
    EXPECT_TRUE(parsed.ok()) << parsed.error().text();
    if (!parsed.ok()) return desktop::CommandResult::rejection("unreadable test arguments");
    auto answer = std::make_shared<std::promise<desktop::CommandResult>>();
    auto future = answer->get_future();
    runtime_->invoke({name, std::move(parsed->value),
                      [answer](desktop::CommandResult r) { answer->set_value(std::move(r)); },
                      std::move(parsed->duplicate)});
    return future.get();
  }

  // The answer's value; a rejection fails the test.
  core::Json value(const std::string& name, core::Json args = core::Json::object()) {
    desktop::CommandResult r = call(name, std::move(args));
    EXPECT_TRUE(r.ok) << name << " " << r.error;
    return r.json();
  }

  // The rejection text; a success fails the test.
  std::string rejection(const std::string& name, core::Json args = core::Json::object()) {
    desktop::CommandResult r = call(name, std::move(args));
    EXPECT_FALSE(r.ok) << name << " answered " << r.json_text();
    return r.error;
  }

  // The App behind the service lock, for looking at what a command left behind. Only while
  // no command is in flight.
  desktop::AppGuard hold() {
    std::optional<desktop::AppGuard> held;
    desktop::app_for_write(state_, [&held](desktop::AppGuard guard) { held.emplace(std::move(guard)); });
    EXPECT_TRUE(held.has_value());
    return std::move(*held);
  }

  // The first column of every row of a query, as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) {
    desktop::AppGuard guard = hold();
    return query_column(guard.app().db->conn(), sql);
  }
  int64_t count(const std::string& sql) {
    auto rows = column(sql);
    return rows.empty() ? -1 : std::stoll(rows.front());
  }

  desktop::AppState& state() { return state_; }
  const std::filesystem::path& vault() const { return state_.vault_dir; }

 private:
  TempDir dir_;
  desktop::AppState state_;
  std::unique_ptr<desktop::CommandRuntime> runtime_;
};

// What an idea_add call gives beside the title. A state or a folder left unset is not sent: the
// idea then starts in the workflow's entry state, in no folder.
struct IdeaFields {
  std::string body{};
  std::optional<std::string> state{};
  std::optional<std::string> folder{};
};

// Adds an idea through idea_add and returns its id; a refusal fails the test and gives "".
inline std::string add_idea(CommandHarness& h, const std::string& title, const IdeaFields& fields = {}) {
  core::Json args = {{"title", title}, {"body", fields.body}};
  if (fields.state) args["workflowStateId"] = *fields.state;
  if (fields.folder) args["folderId"] = *fields.folder;
  core::Json id = h.value("idea_add", std::move(args));
  return id.is_string() ? id.get<std::string>() : std::string();
}

// One refused call of a command: a label, the arguments and the exact rejection text.
struct Refusal {
  const char* label;
  core::Json args;
  std::string error;
};

// Sends every refused call to `command` and expects its exact rejection; `after`, when given,
// checks what must still hold after each one (usually that nothing changed).
inline void expect_refusals(CommandHarness& h, const std::string& command, const std::vector<Refusal>& refusals,
                            const std::function<void()>& after = {}) {
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(h.rejection(command, r.args), r.error);
    if (after) after();
  }
}

}  // namespace lumeno::testing
