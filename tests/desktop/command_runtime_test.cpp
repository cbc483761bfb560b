/*
 * Tests the path a command takes through CommandRuntime: its arguments are decoded, the role gate
 * is checked, optional work runs before the lock, the service lock is awaited, the core work runs,
 * and the answer is given once the lock is free. Most tests use a table of small probe commands
 * that share one Probe, where they count core calls and record who held the lock. Holding the
 * service lock from the test thread is the main tool: an answer that arrives meanwhile did not
 * need the lock, and the waiter count shows who is queued. Two tests use the real command table
 * through CommandHarness, one for dispatch and one for the memory a large answer leaves behind.
 */
#include "desktop/runtime/command_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/commands/command_table.h"
#include "desktop/runtime/answer_memory.h"
#include "desktop/runtime/error_payload.h"
#include "desktop/runtime/id_lists.h"
#include "support/allocation_failure.h"
#include "support/command_harness.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::kInternalError;
using testing::kPatience;
using namespace std::chrono_literals;

// Fills in the root and the actor type and leaves the rest of App at its defaults. That is enough
// here because the probe commands ignore the App they are given.
core::App bare_app(const std::filesystem::path& root) {
  core::App app;
  app.root = root;
  app.actor_type = "user";
  return app;
}

// Takes the service lock from outside the runtime (it is free when this is called).
AppGuard hold_service_lock(AppState& state) {
  // The guard arrives through a callback that writes to this local, so the callback must run
  // before the function returns. It does so when the lock is free, and the check below reports it
  // when it did not.
  std::optional<AppGuard> held;
  app_for_write(state, [&held](AppGuard guard) { held.emplace(std::move(guard)); });
  EXPECT_TRUE(held.has_value());
  return std::move(*held);
}

// Commands for the runtime's rules, built the way the real ones are.
struct Probe {
  // Guards under_lock apart from the service lock. The lockless "mark" command appends to the list
  // too, and tests read it while workers are running.
  std::mutex mutex;
  std::vector<std::string> under_lock;
  // Raised inside the part of a probe that runs with the App. A count of 0 shows that a refusal
  // came before the core work.
  std::atomic<int> core_calls = 0;
  // True while a "record" command is inside its locked section. Finding it already true on entry
  // means two holders at once, which sets overlapped for the rest of the test.
  std::atomic<bool> lock_busy = false;
  std::atomic<bool> overlapped = false;
  // What "blocked" waits for while it holds the lock.
  std::shared_future<void> gate;

  void record(std::string event) {
    std::lock_guard lock(mutex);
    under_lock.push_back(std::move(event));
  }
  // Returns a copy, so a test can compare or poll it while workers go on appending.
  std::vector<std::string> events() {
    std::lock_guard lock(mutex);
    return under_lock;
  }
};

// Each entry decodes its arguments first and returns a plan for the rest. UsesApp runs under the
// service lock, UsesState runs without it, and BeforeLock does a step without the lock and then
// yields a UsesApp. The probe is captured by reference and must outlive the runtime that owns the
// table.
std::vector<CommandSpec> probe_table(Probe& probe) {
  return {
      // Like idea_add: two required texts and two optional ones, behind the gate.
      {"idea_add", Gate::WriteSafe, LockUse::Write,
       [&probe](const CommandArgs& args) -> core::Result<CommandPlan> {
         // TRY returns the error from the decoder at once, so the order of these lines decides
         // which argument is reported when several are wrong: title comes before body.
         auto title = TRY(args.text("title"));
         auto body = TRY(args.text("body"));
         auto folder = TRY(args.optional_text("folderId"));
         auto state = TRY(args.optional_text("workflowStateId"));
         // The decoded values are captured by copy, because this runs later, when the lock is
         // granted and the decoder has returned.
         return CommandPlan(UsesApp{[&probe, title, body, folder, state](core::App&) -> core::Result<Json> {
           ++probe.core_calls;
           return Json{{"title", title}, {"folder", folder ? Json(*folder) : Json(nullptr)},
                       {"state", state ? Json(*state) : Json(nullptr)}};
         }});
       }},
      {"idea_delete", Gate::WriteFull, LockUse::Write,
       [&probe](const CommandArgs&) -> core::Result<CommandPlan> {
         return CommandPlan(UsesApp{[&probe](core::App&) -> core::Result<Json> {
           ++probe.core_calls;
           return Json(nullptr);
         }});
       }},
      // Like idea_reorder: an id list parsed under the lock.
      {"idea_reorder", Gate::WriteSafe, LockUse::Write,
       [&probe](const CommandArgs& args) -> core::Result<CommandPlan> {
         auto texts = TRY(args.text_list("ids"));
         return CommandPlan(UsesApp{[&probe, texts](core::App&) -> core::Result<Json> {
           // The ids were accepted as plain texts above; their form is checked here with the lock
           // already held. The counter follows the parse, so a malformed id leaves it at 0.
           auto ids = TRY(parse_idea_ids(texts));
           ++probe.core_calls;
           return Json(ids.size());
         }});
       }},
      // Records its argument while it holds the lock and notes any overlap with another holder.
      {"record", Gate::None, LockUse::Read,
       [&probe](const CommandArgs& args) -> core::Result<CommandPlan> {
         auto label = TRY(args.text("label"));
         return CommandPlan(UsesApp{[&probe, label](core::App&) -> core::Result<Json> {
           // The exchange sets the flag and returns its former value in one step, so two holders
           // arriving together can't both see it clear.
           if (probe.lock_busy.exchange(true)) probe.overlapped = true;
           probe.record(label);
           // Keeps the section open long enough for a second holder, if one were let in, to run
           // into the flag.
           std::this_thread::sleep_for(1ms);
           probe.lock_busy = false;
           return Json(label);
         }});
       }},
      {"fail", Gate::None, LockUse::Write,
       [](const CommandArgs& args) -> core::Result<CommandPlan> {
         // Picks the failure to produce. A word that matches none of the tests below ends in the
         // exception, which is how the "throw" case reaches it.
         auto how = TRY(args.text("how"));
         return CommandPlan(UsesApp{[how](core::App&) -> core::Result<Json> {
           if (how == "internal") return core::CoreError::internal("disk /home/secret failed");
           if (how == "validation") return core::CoreError::validation("title", "say \"hi\" \\ there");
           if (how == "plain") return core::plain("SQLITE_CORRUPT at page 7");
           if (how == "caused") return core::plain("failed to backup ops.jsonl", core::plain("No space left on device"));
           throw std::runtime_error("thrown");
         }});
       }},
      // Holds the lock until the test opens the gate.
      {"blocked", Gate::None, LockUse::Write,
       [&probe](const CommandArgs&) -> core::Result<CommandPlan> {
         return CommandPlan(UsesApp{[&probe](core::App&) -> core::Result<Json> {
           // Recorded before the wait, so a test can see that this command now holds the lock and
           // has not finished.
           probe.record("blocked");
           // The gate must be set before this command is sent, since a shared_future without a
           // state can't be waited on.
           probe.gate.wait();
           return Json(nullptr);
         }});
       }},
      // A lockless command that leaves a trace among the holders' records.
      {"mark", Gate::None, LockUse::None,
       [&probe](const CommandArgs&) -> core::Result<CommandPlan> {
         return CommandPlan(UsesState{[&probe](AppState&) {
           // Writes to the same list as the lock holders, so the list shows where a lockless
           // command ran relative to them.
           probe.record("lockless");
           return CommandResult::success(nullptr);
         }});
       }},
      {"ping", Gate::None, LockUse::None,
       [](const CommandArgs&) -> core::Result<CommandPlan> {
         return CommandPlan(UsesState{[](AppState& state) { return CommandResult::success(state.vault_dir.string()); }});
       }},
      // Like todo_add: a status parsed between the gate and the lock.
      {"todo_add", Gate::WriteSafe, LockUse::Write,
       [&probe](const CommandArgs& args) -> core::Result<CommandPlan> {
         auto status = TRY(args.text("status"));
         return CommandPlan(BeforeLock{[&probe, status]() -> core::Result<UsesApp> {
           // A status that doesn't parse ends the command here, before it joins the queue for the
           // lock. On success the parsed value is carried into the locked part, which has no
           // parsing left to do.
           auto parsed = TRY(core::parse_todo_status(status));
           return UsesApp{[&probe, parsed](core::App&) -> core::Result<Json> {
             ++probe.core_calls;
             return Json(std::string(core::todo_status_text(parsed)));
           }};
         }});
       }},
  };
}

// Gives each test a fresh vault directory, state and probe. The runtime is not built until a test
// calls start, because the tests differ in their table and number of workers.
class CommandRuntimeTest : public ::testing::Test {
 protected:
  void start(std::vector<CommandSpec> table, size_t workers = 2) {
    runtime_ = std::make_unique<CommandRuntime>(state_, std::move(table), workers);
  }
  void start_with_probes(size_t workers = 2) { start(probe_table(probe_), workers); }

  // The role has its own mutex, so a test can change it while it holds the service lock.
  void set_role(core::Role role) {
    std::lock_guard lock(state_.role.mutex);
    state_.role.role = role;
  }

  std::future<CommandResult> send(std::string name, Json args) {
    // The promise is shared with the callback, so it lives until the answer comes, even if the
    // test has stopped waiting. A second answer to the same call would make set_value throw.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    runtime_->invoke({std::move(name), std::move(args), [answer](CommandResult r) { answer->set_value(std::move(r)); }});
    return future;
  }

  CommandResult call(std::string name, Json args = Json::object()) {
    auto future = send(std::move(name), std::move(args));
    // A lost answer becomes a test failure after kPatience instead of a hang. The rejection
    // returned then lets the caller's own checks go on.
    if (future.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return CommandResult::rejection("no answer");
    }
    return future.get();
  }

  // Waits until that many calls are queued for the service lock. A test needs this after send,
  // which returns before the call has reached the queue.
  void wait_for_waiters(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (state_.app->waiter_count() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    // Checked for equality, so more waiters than expected fail as well as too few.
    ASSERT_EQ(state_.app->waiter_count(), count);
  }

  // The order of these members matters. The state is built from the directory's path, and
  // destruction runs backwards: the runtime goes first, while the state and the probe its commands
  // refer to still exist.
  testing::TempDir dir_;
  AppState state_{dir_.path(), bare_app(dir_.path())};
  Probe probe_;
  std::unique_ptr<CommandRuntime> runtime_;
};

TEST_F(CommandRuntimeTest, names_differing_in_case_or_by_a_trailing_blank_are_not_commands) {
  // Uses the real table on the bare App. None of these names matches an entry, so no real command
  // gets to run against it.
  start(command_table());
  for (const char* name : {"Idea_list", "IDEA_LIST", "idea_list ", "idea_list\t", "nope"}) {
    SCOPED_TRACE(name);
    CommandResult r = call(name);
    EXPECT_FALSE(r.ok);
    // The name is repeated exactly as sent, with its case and its trailing blank or tab.
    EXPECT_EQ(r.error, std::string("Command ") + name + " not found");
  }
  // "idea_lis" is idea_list without its last letter, so this also shows that the beginning of a
  // name is not a match. The callback must neither be called nor moved away, since whoever offered
  // the call still has to answer it.
  CommandCall unknown{"idea_lis", Json::object(), [](CommandResult) { ADD_FAILURE() << "answered"; }};
  EXPECT_FALSE(runtime_->invoke_handler(unknown));
  EXPECT_TRUE(unknown.respond) << "an unmatched call is handed back whole";
}

// Every command the page may call, written out here rather than read from the table, so that a
// command missing from the table, renamed or added to it is caught. `first_key` is the first
// argument the command requires ("" when it needs none): called without arguments, a command's
// own decoding names it, which shows that the name reached that command's handler.
struct ExpectedCommand {
  std::string_view name;
  Gate gate;
  LockUse lock;
  std::string_view first_key;
};
const std::vector<ExpectedCommand> kCommands = {
    {"idea_list", Gate::None, LockUse::Read, ""},
    {"idea_search", Gate::None, LockUse::Read, "query"},
    {"idea_get", Gate::None, LockUse::Read, "id"},
    {"idea_add", Gate::WriteSafe, LockUse::Write, "title"},
    {"idea_edit", Gate::WriteSafe, LockUse::Write, "id"},
    {"idea_reorder", Gate::WriteSafe, LockUse::Write, "ids"},
    {"idea_folder_list", Gate::None, LockUse::Read, ""},
    {"idea_folder_idea_counts", Gate::None, LockUse::Read, ""},
    {"idea_folder_create", Gate::WriteSafe, LockUse::Write, "name"},
    {"idea_folder_rename", Gate::WriteSafe, LockUse::Write, "id"},
    {"idea_folder_move", Gate::WriteSafe, LockUse::Write, "id"},
    {"idea_folder_reorder", Gate::WriteSafe, LockUse::Write, "ids"},
    {"idea_folder_delete", Gate::WriteSafe, LockUse::Write, "id"},
    {"idea_set_folder", Gate::WriteSafe, LockUse::Write, "ideaId"},
    {"workflow_get", Gate::None, LockUse::Read, ""},
    {"workflow_state_save", Gate::WriteSafe, LockUse::Write, "workflowState"},
    {"workflow_state_delete", Gate::WriteSafe, LockUse::Write, "stateId"},
    {"workflow_transition_save", Gate::WriteSafe, LockUse::Write, "transition"},
    {"workflow_transition_delete", Gate::WriteSafe, LockUse::Write, "transitionId"},
    {"perspective_list", Gate::None, LockUse::Read, ""},
    {"perspective_add", Gate::WriteSafe, LockUse::Write, "name"},
    {"perspective_remove", Gate::WriteSafe, LockUse::Write, "id"},
    {"vote_list", Gate::None, LockUse::Read, "idea"},
    {"vote_add", Gate::WriteSafe, LockUse::Write, "idea"},
    {"vote_delete", Gate::WriteSafe, LockUse::Write, "vote"},
    {"decision_add", Gate::WriteSafe, LockUse::Write, "entityType"},
    {"decision_list", Gate::None, LockUse::Read, "entityType"},
    {"idea_status", Gate::WriteSafe, LockUse::Write, "id"},
    {"idea_bulk_status", Gate::WriteSafe, LockUse::Write, "ids"},
    {"idea_delete", Gate::WriteFull, LockUse::Write, "id"},
    {"idea_hard_delete", Gate::WriteFull, LockUse::Write, "id"},
    {"idea_empty_trash", Gate::WriteFull, LockUse::Write, ""},
    {"idea_restore", Gate::WriteFull, LockUse::Write, "id"},
    {"trash_list", Gate::None, LockUse::Read, ""},
    {"todo_list", Gate::None, LockUse::Read, ""},
    {"todo_get", Gate::None, LockUse::Read, "id"},
    {"todo_add", Gate::WriteSafe, LockUse::Write, "title"},
    {"todo_edit", Gate::WriteSafe, LockUse::Write, "id"},
    {"todo_status", Gate::WriteSafe, LockUse::Write, "id"},
    {"todo_delete", Gate::WriteFull, LockUse::Write, "id"},
    {"todo_reorder", Gate::WriteSafe, LockUse::Write, "ids"},
    {"calendar_list", Gate::None, LockUse::Read, ""},
    {"calendar_get", Gate::None, LockUse::Read, "id"},
    {"calendar_add", Gate::WriteSafe, LockUse::Write, "title"},
    {"calendar_edit", Gate::WriteSafe, LockUse::Write, "id"},
    {"calendar_delete", Gate::WriteFull, LockUse::Write, "id"},
    {"export_obsidian", Gate::WriteFull, LockUse::Write, "idea"},
    {"agent_proposal_list", Gate::None, LockUse::Read, ""},
    {"agent_proposal_accept", Gate::WriteSafe, LockUse::Write, "file"},
    {"agent_proposal_reject", Gate::WriteSafe, LockUse::Write, "file"},
    {"backup_auto", Gate::None, LockUse::Write, ""},
    {"backup_export", Gate::None, LockUse::Write, ""},
    {"backup_restore", Gate::None, LockUse::None, "path"},
    {"welcome_seeded_get", Gate::None, LockUse::None, ""},
    {"welcome_seeded_mark", Gate::None, LockUse::None, ""},
    {"update_check", Gate::None, LockUse::None, "manifestUrl"},
    {"update_open_download", Gate::None, LockUse::None, "url"},
    {"waitlist_record_interest", Gate::None, LockUse::None, "email"},
};

// The real commands read and write a real vault.
TEST(CommandTableDispatch, every_command_of_the_table_is_dispatched) {
  // Catches a row dropped from the list and the table together, which the comparison of the two
  // below could not notice.
  ASSERT_EQ(kCommands.size(), 58u);
  std::vector<std::string_view> written;
  for (const auto& c : kCommands) written.push_back(c.name);
  std::vector<std::string_view> tabled;
  for (const auto& spec : command_table()) tabled.push_back(spec.name);
  // set_difference needs both ranges sorted. It also counts repeats, so a name that stood twice in
  // the table and once in the list would show up as extra.
  std::ranges::sort(written);
  std::ranges::sort(tabled);
  std::vector<std::string_view> missing;
  std::vector<std::string_view> extra;
  std::ranges::set_difference(written, tabled, std::back_inserter(missing));
  std::ranges::set_difference(tabled, written, std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string_view>{}) << "commands the table lacks";
  EXPECT_EQ(extra, std::vector<std::string_view>{}) << "commands the table has beyond the list";

  testing::CommandHarness h;
  for (const auto& c : kCommands) {
    const std::string name(c.name);
    SCOPED_TRACE(name);
    const CommandSpec* spec = find_command(command_table(), c.name);
    // The row is skipped rather than dereferenced, so one missing command doesn't hide the results
    // of the others.
    if (spec == nullptr) continue;  // reported above
    EXPECT_EQ(spec->gate, c.gate);
    EXPECT_EQ(spec->lock, c.lock);
    CommandResult r = h.call(name);
    if (c.first_key.empty()) {
      // A command that requires no argument is really carried out here, against the harness's
      // vault, and has to succeed.
      EXPECT_TRUE(r.ok) << r.error;
    } else {
      const std::string key(c.first_key);
      // The whole sentence is compared, so a name wired to another command's handler fails when
      // that handler asks for a different first key or names itself differently.
      EXPECT_EQ(r.error, "invalid args `" + key + "` for command `" + name + "`: command " + name +
                             " missing required key " + key);
    }
  }
}

TEST_F(CommandRuntimeTest, a_missing_key_is_refused_before_the_gate_and_the_lock) {
  start_with_probes();
  // Two obstacles are set up behind the decoding: a role that may not call idea_add, and a lock
  // that is taken. Getting the argument's own error shows that decoding came before both, as the
  // gate would answer the general internal error and the lock no answer at all.
  set_role(core::Role::ReadOnly);
  AppGuard held = hold_service_lock(state_);
  CommandResult r = call("idea_add", Json{{"body", ""}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "invalid args `title` for command `idea_add`: command idea_add missing required key title");
  r = call("idea_add", Json{{"title", 7}, {"body", ""}});
  EXPECT_EQ(r.error, "invalid args `title` for command `idea_add`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(state_.app->waiter_count(), 0u);
  EXPECT_EQ(probe_.core_calls, 0);
}

TEST_F(CommandRuntimeTest, a_gate_refusal_answers_the_internal_error_and_takes_no_lock) {
  start_with_probes();
  struct Case {
    core::Role role;
    const char* command;
  };
  const std::vector<Case> refused = {
      {core::Role::ReadOnly, "idea_add"},
      {core::Role::ProposeOnly, "idea_add"},
      {core::Role::WriteSafe, "idea_delete"},
      {core::Role::ProposeOnly, "todo_add"},
  };
  // The lock stays held: a refused command that waited for it would never answer.
  AppGuard held = hold_service_lock(state_);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.command);
    set_role(c.role);
    // One set of arguments serves all the commands, with the keys a command doesn't know ignored.
    // Nothing required is missing, so the refusal can't come from the decoding.
    CommandResult r = call(c.command, Json{{"title", "t"}, {"body", ""}, {"status", "open"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kInternalError);
    EXPECT_EQ(state_.app->waiter_count(), 0u);
  }
  // The accepted calls below need the lock, so it must be let go first.
  held.release();
  EXPECT_EQ(probe_.core_calls, 0);

  // The counterpart to the refusals: the same commands pass once the role is high enough, which
  // shows that the gate, and not some other error, stopped them.
  set_role(core::Role::WriteSafe);
  EXPECT_TRUE(call("idea_add", Json{{"title", "t"}, {"body", ""}}).ok);
  set_role(core::Role::WriteFull);
  EXPECT_TRUE(call("idea_delete").ok);
  EXPECT_EQ(probe_.core_calls, 2);
}

TEST_F(CommandRuntimeTest, an_optional_key_given_as_null_is_absent) {
  start_with_probes();
  // The body is required and must be given, while the two optional keys are left out here and sent
  // as null in the next call. Both have to give the same value.
  Json missing = call("idea_add", Json{{"title", "t"}, {"body", "b"}}).value;
  Json nulled = call("idea_add", Json{{"title", "t"}, {"body", "b"}, {"folderId", nullptr}, {"workflowStateId", nullptr}}).value;
  EXPECT_EQ(missing, nulled);
  EXPECT_EQ(missing, (Json{{"title", "t"}, {"folder", nullptr}, {"state", nullptr}}));
  // The unknown key "extra" is passed over and does not make the call fail.
  Json given = call("idea_add", Json{{"title", "t"}, {"body", "b"}, {"folderId", "idea_folder_1"}, {"extra", 1}}).value;
  EXPECT_EQ(given["folder"], "idea_folder_1");
}

TEST_F(CommandRuntimeTest, a_malformed_id_never_reaches_the_core) {
  start_with_probes();
  // Both entries are texts, so the decoding accepts the list and the refusal comes from
  // parse_idea_ids under the lock. The page gets the general internal error and not the reason.
  CommandResult r = call("idea_reorder", Json{{"ids", {"idea_1", "todo_2"}}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kInternalError);
  EXPECT_EQ(probe_.core_calls, 0);
  // An empty list is valid input: it reaches the core part and its size, 0, is the answer.
  r = call("idea_reorder", Json{{"ids", Json::array()}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(probe_.core_calls, 1);
}

TEST_F(CommandRuntimeTest, work_before_the_lock_refuses_without_waiting_for_it) {
  start_with_probes();
  AppGuard held = hold_service_lock(state_);
  // The capital letter makes the status invalid. The answer arrives while the test still holds the
  // lock, so the parse ran without it.
  EXPECT_EQ(call("todo_add", Json{{"status", "Open"}}).error, kInternalError);
  EXPECT_EQ(state_.app->waiter_count(), 0u);
  // A valid status passes the same step and then queues, which the waiter count of 1 confirms
  // before the lock is released.
  auto accepted = send("todo_add", Json{{"status", "completed"}});
  wait_for_waiters(1);
  held.release();
  ASSERT_EQ(accepted.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(accepted.get().value, "completed");
}

TEST_F(CommandRuntimeTest, failures_become_payloads_and_always_release_the_lock) {
  start_with_probes();
  struct Case {
    const char* how;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"internal", kInternalError},
      {"plain", kInternalError},
      {"validation", R"({"error":"say \"hi\" \\ there","error_code":"validation_error"})"},
      {"throw", kInternalError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    CommandResult r = call("fail", Json{{"how", c.how}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.payload);
    // Each payload must parse as JSON with exactly two members, so an unescaped quote in a message
    // would be caught here.
    EXPECT_EQ(Json::parse(r.error).size(), 2u);
    // The next command still gets the lock.
    EXPECT_EQ(call("record", Json{{"label", c.how}}).value, c.how);
  }
}

// The page reads "internal server error" only; the cause is written to standard error, one line
// with the command's name. Failures the page is told about are not repeated there.
TEST_F(CommandRuntimeTest, an_internal_error_writes_its_cause_to_stderr) {
  start_with_probes();
  struct Case {
    const char* how;
    std::string logged;
  };
  // A cause is appended to its error after a colon and a space, so "caused" logs both messages on
  // one line. The validation case expects no output at all.
  const std::vector<Case> cases = {
      {"plain", "fail failed: SQLITE_CORRUPT at page 7\n"},
      {"caused", "fail failed: failed to backup ops.jsonl: No space left on device\n"},
      {"internal", "fail failed: disk /home/secret failed\n"},
      {"validation", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ::testing::internal::CaptureStderr();
    // The capture is read as soon as the answer is in, so the line has to be written before the
    // answer is given.
    CommandResult r = call("fail", Json{{"how", c.how}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
    EXPECT_FALSE(r.ok);
    if (!c.logged.empty()) {
      EXPECT_EQ(r.error, kInternalError);
    }
  }
}

TEST_F(CommandRuntimeTest, the_service_lock_serves_callers_in_the_order_they_arrived_one_at_a_time) {
  // Four workers, so the order seen below comes from the lock's queue and can't be the side effect
  // of a single thread.
  start_with_probes(4);
  AppGuard held = hold_service_lock(state_);
  std::vector<std::future<CommandResult>> answers;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    expected.push_back("call " + std::to_string(i));
    answers.push_back(send("record", Json{{"label", expected.back()}}));
    // Each call is queued before the next one is sent, so the arrival order is known.
    wait_for_waiters(i + 1);
  }
  // Lets the first of the eight waiters in; each one that finishes passes the lock to the next.
  held.release();
  for (auto& answer : answers) ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(probe_.events(), expected);

  // Many at once: never two holders together.
  answers.clear();
  // The lock is free now and nothing paces the calls, so the workers compete for it. The order is
  // left unchecked, as it is not known in which order they arrive.
  for (int i = 0; i < 40; ++i) answers.push_back(send("record", Json{{"label", "x"}}));
  for (auto& answer : answers) ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  // The flag is not reset between the two rounds, so this covers the eight ordered calls as well.
  EXPECT_FALSE(probe_.overlapped);
}

TEST_F(CommandRuntimeTest, callers_waiting_for_the_lock_leave_the_workers_to_lockless_commands) {
  start_with_probes(2);
  AppGuard held = hold_service_lock(state_);
  std::vector<std::future<CommandResult>> waiting;
  for (int i = 0; i < 10; ++i) waiting.push_back(send("record", Json{{"label", std::to_string(i)}}));
  // Ten queued on two workers: none of them occupies a thread.
  wait_for_waiters(10);
  // Had waiting callers blocked their threads, both workers would be taken and this call would run
  // into the time limit.
  CommandResult pong = call("ping");
  ASSERT_TRUE(pong.ok);
  EXPECT_EQ(pong.value, dir_.path().string());
  // A wait of zero just looks: all ten calls must still be unanswered, so ping did not get through
  // because the queue had drained.
  for (auto& answer : waiting) EXPECT_EQ(answer.wait_for(0ms), std::future_status::timeout);
  held.release();
  for (auto& answer : waiting) ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
}

// The worker that lets the lock go runs the next holder itself; the holders still come in
// their order, and the lockless commands still find a worker.
TEST_F(CommandRuntimeTest, holders_run_in_order_while_lockless_commands_are_answered) {
  struct Case {
    size_t workers;
    // Where the lockless command sent while "blocked" holds the lock lands among the records.
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Another worker is free: the lockless command is done before the gate opens.
      {2, {"blocked", "lockless", "0", "1", "2"}},
      {4, {"blocked", "lockless", "0", "1", "2"}},
      // The one worker is busy: the lockless command comes next, before the next holder.
      {1, {"blocked", "lockless", "0", "1", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workers);
    // Cleared without the mutex, which is fine at this point because no runtime exists: none has
    // been started yet, or the last round's was dropped.
    probe_.under_lock.clear();
    start_with_probes(c.workers);
    // Opens the gate for "blocked". If an assertion leaves the test early, destroying this promise
    // makes the future ready too, so the worker is not left waiting.
    std::promise<void> open;
    probe_.gate = open.get_future().share();
    AppGuard held = hold_service_lock(state_);
    std::vector<std::future<CommandResult>> holders;
    holders.push_back(send("blocked", Json::object()));
    wait_for_waiters(1);
    for (int i = 0; i < 3; ++i) {
      holders.push_back(send("record", Json{{"label", std::to_string(i)}}));
      // One more than the records sent so far, as "blocked" is queued ahead of them: with i = 0
      // there are 2 waiters.
      wait_for_waiters(i + 2);
    }
    held.release();
    // Waits until "blocked" has recorded itself and so holds the lock. Sent earlier, the lockless
    // command could land in front of it.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (probe_.events().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    auto lockless = send("mark", Json::object());
    // With a single worker this wait could not succeed, because that worker sits in "blocked"
    // until the gate opens. With more, the answer must come while the gate is still shut.
    if (c.workers > 1) {
      ASSERT_EQ(lockless.wait_for(kPatience), std::future_status::ready) << "a lockless command waited for a holder";
    }
    open.set_value();
    ASSERT_EQ(lockless.wait_for(kPatience), std::future_status::ready);
    for (auto& answer : holders) ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(probe_.events(), c.expected);
    EXPECT_FALSE(probe_.overlapped);
    // Drops this round's runtime before the next one clears the records and replaces the gate.
    // Leaving it to the assignment in start would be too late, and would build the new runtime
    // before the old one is gone.
    runtime_.reset();
  }
}

TEST_F(CommandRuntimeTest, the_answer_is_given_after_the_lock_is_let_go) {
  std::atomic<bool> free_when_answered = false;
  std::vector<CommandSpec> table = {{"idea_get", Gate::None, LockUse::Read, [](const CommandArgs&) -> core::Result<CommandPlan> {
                                       return CommandPlan(UsesApp{[](core::App&) -> core::Result<Json> { return Json(1); }});
                                     }}};
  start(std::move(table));
  std::promise<void> done;
  runtime_->invoke({"idea_get", Json::object(), [&](CommandResult) {
                      // Free means the lock can be taken and handed back at once.
                      auto probe = std::make_shared<std::optional<AppGuard>>();
                      // With the lock free, acquire calls back before it returns and the optional
                      // is filled. If the answering thread still held it, the request would be
                      // queued and the optional would be empty at the next line. It is shared so
                      // that a queued callback would still have somewhere to write.
                      state_.app->acquire([probe](AppGuard g) { probe->emplace(std::move(g)); });
                      free_when_answered = probe->has_value();
                      // Hands the lock back before the test is told to go on.
                      probe->reset();
                      // Comes last, because the test thread reads the result and leaves once this
                      // is set.
                      done.set_value();
                    }});
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(free_when_answered);
}

TEST_F(CommandRuntimeTest, wait_idle_returns_once_every_call_is_answered) {
  start_with_probes(3);
  std::atomic<int> answered = 0;
  for (int i = 0; i < 20; ++i) {
    runtime_->invoke({"record", Json{{"label", "n"}}, [&answered](CommandResult) { ++answered; }});
  }
  // Returns after the callbacks have run, not merely after the calls were taken up: a count below
  // 20 would mean that some answers were still on their way.
  runtime_->wait_idle();
  EXPECT_EQ(answered, 20);
}

// The lock is handed on by whichever thread lets it go; when passing the granted call back to
// the workers runs out of memory there, the call is still answered, the lock still passes on,
// and nothing is thrown at the thread that let go.
TEST_F(CommandRuntimeTest, a_failed_hand_off_after_the_lock_answers_and_keeps_the_count) {
  start_with_probes();
  AppGuard held = hold_service_lock(state_);
  auto waiting = send("record", Json{{"label", "a"}});
  wait_for_waiters(1);
  // Must stand directly before the release. The failure is set for this thread, and it is this
  // thread's release that hands the lock to the waiting call.
  testing::fail_next_allocation_on_this_thread();
  EXPECT_NO_THROW(held.release());
  ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
  CommandResult r = waiting.get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kInternalError);
  // A later call gets through, so the failed hand-off did not leave the lock taken.
  EXPECT_EQ(call("record", Json{{"label", "b"}}).value, "b");
  // Would not return if the failed call were still counted as unfinished.
  runtime_->wait_idle();
}

// A listing of a megabyte or more read most of the vault through the connection's page cache;
// those pages go with the answer's memory, where a small answer leaves the cache as it was.
TEST(CommandRuntimeMemory, a_large_answer_lets_go_of_the_pages_the_connection_cached) {
  testing::CommandHarness h;
  // Must equal the limit written in the SQL text below, which can't refer to it.
  constexpr int kIdeas = 4000;  // with their long titles, a listing of about 1.3 MB
  {
    // The braces end the guard's life before the calls below, which need the lock for themselves.
    AppGuard guard = h.hold();
    // Builds the rows inside SQLite with a counter from 1 to 4000. The 70 zero bytes become 140
    // hex digits, each replaced by an x, so with its prefix of 10 characters a title is 150
    // characters long, and an id is 37.
    ASSERT_TRUE(guard.app().db->exec(R"(
      INSERT INTO ideas (id, title, body, workflow_state_id, created_at, updated_at)
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
      SELECT printf('idea_%032d', i), printf('idea %04d ', i) || replace(hex(zeroblob(70)), '0', 'x'),
             'body', 'wfstate_inbox', i, i FROM n)").ok());
  }
  auto cached_bytes = [&h] {
    // The connection is shared with the commands, so its cache is measured with the service lock
    // held.
    AppGuard guard = h.hold();
    int used = 0;
    int highest = 0;
    EXPECT_EQ(sqlite3_db_status(guard.app().db->conn(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    return used;
  };

  // A small answer first, so that the figure taken after it is the cache as a small answer leaves
  // it.
  CommandResult small = h.call("workflow_get");
  ASSERT_TRUE(small.ok) << small.error;
  ASSERT_LT(small.value_text.size(), kLargeAnswerBytes);
  int before = cached_bytes();
  // 1 << 19 is 524288 bytes. Without a well-filled cache to begin with, the drop checked at the
  // end would prove nothing.
  EXPECT_GT(before, 1 << 19) << "the ideas just written stay cached";

  CommandResult large = h.call("idea_list");
  ASSERT_TRUE(large.ok) << large.error;
  // Makes sure the listing is on the large side of the threshold; below it, the release under test
  // would not be triggered.
  ASSERT_GE(large.value_text.size(), kLargeAnswerBytes);
  EXPECT_EQ(large.json().size(), size_t{kIdeas});
  // Less than an eighth must remain: from 800000 bytes before, under 100000 after. The margin
  // leaves room for pages the connection keeps or reads again.
  EXPECT_LT(cached_bytes(), before / 8);
}

}  // namespace
}  // namespace lumeno::desktop
