#include "desktop/runtime/command_runtime.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "desktop/runtime/answer_memory.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/error_payload.h"
#include "desktop/runtime/role_gate.h"

namespace lumeno::desktop {

namespace {

// The page reads only "internal server error"; the cause goes to standard error, one line with
// the command's name, so that someone can act on it.
void log_internal_error(std::string_view command, const core::Error& error) {
  const core::CoreError* core = error.core();
  if (core != nullptr && core->kind() != core::CoreError::Kind::Internal) return;
  std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(command.size()), command.data(),
               error.text_with_causes().c_str());
}

CommandResult rejection_for(std::string_view command, const core::Error& error) {
  log_internal_error(command, error);
  return CommandResult::rejection(core_error_payload(error));
}

CommandResult to_answer(std::string_view command, core::Result<core::Json> outcome) {
  if (!outcome.ok()) return rejection_for(command, outcome.error());
  return CommandResult::success(std::move(outcome).value());
}

CommandResult to_answer(std::string_view command, core::Result<CommandValue> outcome) {
  if (!outcome.ok()) return rejection_for(command, outcome.error());
  return std::visit([](auto&& made) { return CommandResult::success(std::move(made)); }, std::move(outcome).value());
}

// Step 8: the caller still holds the guard; a failure becomes its payload here, and nothing
// a command throws escapes the worker (it would end the process). An App that a restore
// could not open again is opened now, or the command fails without the core.
CommandResult convert_under_lock(std::string_view command, const UsesApp& work, const AppGuard& guard) {
  try {
    core::Result<core::App*> app = guard.open_app();
    if (!app.ok()) return rejection_for(command, app.error());
    CommandResult result = to_answer(command, work.run(**app));
    // An answer that large read much of the vault through the connection's page cache, which
    // would keep those pages for the life of the process: they go with the answer's own memory.
    if (result.value_text.size() >= kLargeAnswerBytes) (*app)->db->release_cached_pages();
    return result;
  } catch (...) {
    return internal_error();
  }
}

CommandResult replace_under_lock(std::string_view command, const ReplacesApp& work, AppState& state,
                                 AppGuard& guard) {
  try {
    return to_answer(command, work.run(state, guard));
  } catch (...) {
    return internal_error();
  }
}

// Where a worker of the runtime keeps the holder that a grant hands to it: set while the worker
// asks for the lock and while it runs a holder (whose release may grant the next one).
struct HolderSlot {
  const CommandRuntime* runtime = nullptr;
  TaskPool::Task* holder = nullptr;
};
thread_local HolderSlot t_slot;

// Sets the slot of this thread for its scope.
class SlotScope {
 public:
  SlotScope(const CommandRuntime* runtime, TaskPool::Task* holder) : saved_(t_slot) { t_slot = {runtime, holder}; }
  SlotScope(const SlotScope&) = delete;
  SlotScope& operator=(const SlotScope&) = delete;
  ~SlotScope() { t_slot = saved_; }

 private:
  HolderSlot saved_;
};

}  // namespace

// A call that has been counted in flight. It is answered exactly once: by its command, or, when
// an exception unwinds past it (a failed allocation while it is handed between threads), with
// "internal server error" as it is destroyed, so wait_idle never waits for a call that is gone.
class CommandRuntime::PendingCall {
 public:
  PendingCall(CommandRuntime& runtime, CommandCall call) : runtime_(&runtime), call_(std::move(call)) {}
  PendingCall(PendingCall&& other) noexcept
      : runtime_(std::exchange(other.runtime_, nullptr)), call_(std::move(other.call_)) {}
  PendingCall& operator=(PendingCall&&) = delete;
  ~PendingCall() {
    if (runtime_ == nullptr) return;
    try {
      answer(internal_error());
    } catch (...) {
      answer(CommandResult{false, nullptr, {}, {}});  // no memory even for the text
    }
  }

  const CommandCall& call() const { return call_; }
  void answer(CommandResult result) noexcept {
    if (CommandRuntime* runtime = std::exchange(runtime_, nullptr)) runtime->finish(call_, std::move(result));
  }

 private:
  CommandRuntime* runtime_;
  CommandCall call_;
};

CommandRuntime::CommandRuntime(AppState& state, std::vector<CommandSpec> table, size_t workers)
    : state_(state), table_(std::move(table)), pool_(workers) {
  keep_answer_memory();
}

CommandRuntime::~CommandRuntime() { wait_idle(); }

bool CommandRuntime::invoke_handler(CommandCall& call) {
  const CommandSpec* spec = find_command(table_, call.name);
  if (spec == nullptr) return false;
  {
    std::lock_guard lock(idle_mutex_);
    ++in_flight_;
  }
  try {
    pool_.post([this, spec, pending = PendingCall(*this, std::move(call))]() mutable { run(*spec, std::move(pending)); });
  } catch (...) {
    // The call was answered as its PendingCall went; it belongs to the runtime all the same.
  }
  return true;
}

void CommandRuntime::invoke(CommandCall call) {
  if (invoke_handler(call)) return;
  CommandResult rejected = CommandResult::rejection(command_not_found_text(call.name));
  call.respond(std::move(rejected));
}

void CommandRuntime::post(TaskPool::Task task) {
  {
    std::lock_guard lock(idle_mutex_);
    ++in_flight_;
  }
  // Leaves the flight however the task ends, a throw included (the pool contains it).
  struct Landing {
    CommandRuntime* runtime;
    ~Landing() { runtime->leave_flight(); }
  };
  try {
    pool_.post([this, task = std::move(task)]() mutable {
      Landing landing{this};
      task();
    });
  } catch (...) {
    leave_flight();
    throw;
  }
}

void CommandRuntime::wait_idle() {
  std::unique_lock lock(idle_mutex_);
  idle_.wait(lock, [this] { return in_flight_ == 0; });
}

void CommandRuntime::finish(CommandCall& call, CommandResult result) noexcept {
  bool large = result.value_text.size() >= kLargeAnswerBytes;
  try {
    call.respond(std::move(result));
  } catch (...) {
    // The page is gone or the answer could not be written; the call is over either way.
  }
  leave_flight(large);
}

void CommandRuntime::leave_flight(bool large_answer) noexcept {
  bool give_back = false;
  {
    std::lock_guard lock(idle_mutex_);
    large_answer_since_idle_ = large_answer_since_idle_ || large_answer;
    if (--in_flight_ == 0) {
      give_back = std::exchange(large_answer_since_idle_, false);
      idle_.notify_all();
    }
  }
  // No member is touched from here on: a waiter in the destructor may be ending the runtime.
  if (give_back) give_back_answer_memory();
}

void CommandRuntime::run(const CommandSpec& spec, PendingCall call) {
  CommandPlan plan;
  try {
    CommandArgs args(spec.name, call.call().args, call.call().duplicate);
    core::Result<CommandPlan> decoded = spec.decode(args);
    if (!decoded.ok()) return call.answer(CommandResult::rejection(decoded.error().text()));
    plan = std::move(decoded).value();
  } catch (...) {
    return call.answer(internal_error());
  }
  if (auto* now = std::get_if<CommandResult>(&plan)) return call.answer(std::move(*now));

  if (spec.gate != Gate::None) {
    if (auto refusal = ensure_write_permission(state_, spec.gate == Gate::WriteFull)) {
      return call.answer(CommandResult::rejection(std::move(*refusal)));
    }
  }

  if (auto* before = std::get_if<BeforeLock>(&plan)) {
    core::Result<UsesApp> next = [&]() -> core::Result<UsesApp> {
      try {
        return before->run();
      } catch (...) {
        return core::plain("command failed before taking the lock");
      }
    }();
    if (!next.ok()) return call.answer(rejection_for(spec.name, next.error()));
    plan = std::move(next).value();
  }

  if (auto* work = std::get_if<ReplacesApp>(&plan)) return run_replacing_app(std::move(call), std::move(*work));
  if (auto* work = std::get_if<UsesApp>(&plan)) {
    if (spec.lock == LockUse::None) return call.answer(internal_error());
    return run_with_app(spec.lock, std::move(call), std::move(*work));
  }
  if (auto* work = std::get_if<UsesState>(&plan)) {
    if (spec.lock != LockUse::None) return call.answer(internal_error());
    CommandResult result = [&] {
      try {
        return work->run(state_);
      } catch (...) {
        return internal_error();
      }
    }();
    return call.answer(std::move(result));
  }
  call.answer(internal_error());
}

void CommandRuntime::hand_on(Holder holder) {
  // A pool of one worker would let a run of holders keep a lockless command waiting; it posts.
  if (t_slot.runtime == this && t_slot.holder != nullptr && !*t_slot.holder && pool_.worker_count() > 1) {
    *t_slot.holder = std::move(holder);
    return;
  }
  pool_.post(std::move(holder));
}

void CommandRuntime::run_holders(Holder holder) noexcept {
  while (holder) {
    Holder current = std::move(holder);
    holder = nullptr;
    SlotScope scope(this, &holder);
    // A holder that throws ends itself (its call answered as it goes), never this worker.
    try {
      current();
    } catch (...) {
    }
  }
}

void CommandRuntime::acquire_then_run(LockUse lock, ServiceLock::Waiter on_granted) {
  Holder granted;
  {
    SlotScope scope(this, &granted);
    if (lock == LockUse::Read) {
      app_for_read(state_, std::move(on_granted));
    } else {
      app_for_write(state_, std::move(on_granted));
    }
  }
  run_holders(std::move(granted));
}

// The hand-offs below run on whichever thread grants the lock: the worker that asked (the lock
// was free) or that let it go runs the holder itself, any other thread posts it. Should posting
// fail, the call and the guard are dropped with the task that held them: the call is answered
// as it goes and the lock passes on, and nothing escapes into the releasing thread.
void CommandRuntime::run_with_app(LockUse lock, PendingCall call, UsesApp work) {
  auto on_granted = [this, call = std::move(call), work = std::move(work)](AppGuard guard) mutable {
    try {
      hand_on([call = std::move(call), work = std::move(work), guard = std::move(guard)]() mutable {
        CommandResult result = convert_under_lock(call.call().name, work, guard);
        guard.release();
        call.answer(std::move(result));
      });
    } catch (...) {
    }
  };
  acquire_then_run(lock, std::move(on_granted));
}

void CommandRuntime::run_replacing_app(PendingCall call, ReplacesApp work) {
  auto on_granted = [this, call = std::move(call), work = std::move(work)](AppGuard guard) mutable {
    try {
      hand_on([this, call = std::move(call), work = std::move(work), guard = std::move(guard)]() mutable {
        CommandResult result = replace_under_lock(call.call().name, work, state_, guard);
        guard.release();
        call.answer(std::move(result));
      });
    } catch (...) {
    }
  };
  acquire_then_run(LockUse::Write, std::move(on_granted));
}

}  // namespace lumeno::desktop
