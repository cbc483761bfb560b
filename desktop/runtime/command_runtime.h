// CommandRuntime runs the command calls: invoke_handler matches a call's name against the
// table and starts the call as a task on the worker pool; the task decodes the arguments,
// passes the gate, takes the service lock, does its work, converts the outcome while still
// holding the lock, lets the lock go and only then answers. A task waiting for the service
// lock holds no worker thread, so the lockless commands always find one. The worker that lets
// the lock go runs the next holder itself (after its own answer), rather than waking another
// worker for it: one holder at a time means one such worker at a time, and the others stay
// free for the lockless commands.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api_dto/json_arguments.h"
#include "core/json_text.h"
#include "desktop/runtime/app_state.h"
#include "desktop/runtime/command_result.h"
#include "desktop/runtime/command_spec.h"
#include "desktop/runtime/task_pool.h"

namespace lumeno::desktop {

// One invocation from the page: the name, the argument object and the one-shot responder
// through which the answer goes back (on a worker thread). The argument object keeps one value
// per key, so whoever reads the argument text notes a key given twice in `duplicate`; the
// arguments read as records refuse it.
struct CommandCall {
  std::string name;
  core::Json args;
  std::move_only_function<void(CommandResult)> respond;
  std::optional<core::DuplicateJsonKey> duplicate = std::nullopt;
};

class CommandRuntime {
 public:
  // `table` is every command the runtime serves (the application's: command_table()).
  CommandRuntime(AppState& state, std::vector<CommandSpec> table, size_t workers = TaskPool::default_worker_count());
  CommandRuntime(const CommandRuntime&) = delete;
  CommandRuntime& operator=(const CommandRuntime&) = delete;
  // Waits for the calls in flight.
  ~CommandRuntime();

  // True when the name is a command: the call then belongs to its task (moved out of `call`)
  // and is answered by it. False leaves the call untouched and unanswered for the shell.
  bool invoke_handler(CommandCall& call);

  // What the shell does with every call: dispatch it, or reject it itself with
  // "Command {} not found".
  void invoke(CommandCall call);

  // Runs `task` on a worker, counted in flight as a call is (wait_idle waits for it too): a
  // shell reads what it receives there, off its own thread, and starts the calls from it.
  // Throws only when the task cannot be queued (no memory); the task is then dropped.
  void post(TaskPool::Task task);

  // Returns once every call started so far has been answered.
  void wait_idle();

 private:
  class PendingCall;
  using Holder = TaskPool::Task;

  void run(const CommandSpec& spec, PendingCall call);
  void run_with_app(LockUse lock, PendingCall call, UsesApp work);
  void run_replacing_app(PendingCall call, ReplacesApp work);
  // Asks for the service lock; a grant that comes at once is run here, on this worker.
  void acquire_then_run(LockUse lock, ServiceLock::Waiter on_granted);
  // What a grant does with its holder: run it on this worker when it is one of ours that asked
  // or released just now, else post it.
  void hand_on(Holder holder);
  // Runs the holder, then every holder its release hands to this worker, one after another.
  void run_holders(Holder holder) noexcept;
  void finish(CommandCall& call, CommandResult result) noexcept;
  // A call or task is over; after a large answer, the last one to leave gives the heap's free
  // pages back.
  void leave_flight(bool large_answer = false) noexcept;

  AppState& state_;
  std::vector<CommandSpec> table_;
  std::mutex idle_mutex_;
  std::condition_variable idle_;
  size_t in_flight_ = 0;
  // A large answer was made since the calls in flight last came to none.
  bool large_answer_since_idle_ = false;
  // Last: its workers are joined before the members they use are gone.
  TaskPool pool_;
};

}  // namespace lumeno::desktop
