#include "desktop/runtime/command_runtime.h"

#include <exception>
#include <utility>

#include "desktop/runtime/answer_memory.h"
#include "desktop/runtime/command_args.h"
#include "desktop/runtime/error_payload.h"
#include "desktop/runtime/role_gate.h"

namespace lumeno::desktop {

namespace {

CommandResult internal_error() { return CommandResult::rejection(error_payload("internal server error", "internal_error")); }

CommandResult to_answer(core::Result<core::Json> outcome) {
  if (!outcome.ok()) return CommandResult::rejection(core_error_payload(outcome.error()));
  return CommandResult::success(std::move(outcome).value());
}

CommandResult to_answer(core::Result<CommandValue> outcome) {
  if (!outcome.ok()) return CommandResult::rejection(core_error_payload(outcome.error()));
  return std::visit([](auto&& made) { return CommandResult::success(std::move(made)); }, std::move(outcome).value());
}

// Step 8: the caller still holds the guard; a failure becomes its payload here, and nothing
// a command throws escapes the worker (it would end the process). An App that a restore
// could not open again is opened now, or the command fails without the core.
CommandResult convert_under_lock(const UsesApp& work, const AppGuard& guard) {
  try {
    core::Result<core::App*> app = guard.open_app();
    if (!app.ok()) return CommandResult::rejection(core_error_payload(app.error()));
    return to_answer(work.run(**app));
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

CommandResult replace_under_lock(const ReplacesApp& work, AppState& state, AppGuard& guard) {
  try {
    return to_answer(work.run(state, guard));
  } catch (...) {
    return internal_error();
  }
}

}  // namespace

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
  pool_.post([this, spec, call = std::move(call)]() mutable { run(*spec, std::move(call)); });
  return true;
}

void CommandRuntime::invoke(CommandCall call) {
  if (invoke_handler(call)) return;
  CommandResult rejected = CommandResult::rejection(command_not_found_text(call.name));
  call.respond(std::move(rejected));
}

void CommandRuntime::wait_idle() {
  std::unique_lock lock(idle_mutex_);
  idle_.wait(lock, [this] { return in_flight_ == 0; });
}

void CommandRuntime::answer(CommandCall& call, CommandResult result) {
  try {
    call.respond(std::move(result));
  } catch (...) {
    // The page is gone or the answer could not be written; the call is over either way.
  }
  std::lock_guard lock(idle_mutex_);
  if (--in_flight_ == 0) idle_.notify_all();
}

void CommandRuntime::run(const CommandSpec& spec, CommandCall call) {
  CommandPlan plan;
  try {
    CommandArgs args(spec.name, call.args, call.duplicate);
    core::Result<CommandPlan> decoded = spec.decode(args);
    if (!decoded.ok()) return answer(call, CommandResult::rejection(decoded.error().text()));
    plan = std::move(decoded).value();
  } catch (...) {
    return answer(call, internal_error());
  }
  if (auto* now = std::get_if<CommandResult>(&plan)) return answer(call, std::move(*now));

  if (spec.gate != Gate::None) {
    if (auto refusal = ensure_write_permission(state_, spec.gate == Gate::WriteFull)) {
      return answer(call, CommandResult::rejection(std::move(*refusal)));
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
    if (!next.ok()) return answer(call, CommandResult::rejection(core_error_payload(next.error())));
    plan = std::move(next).value();
  }

  if (auto* work = std::get_if<ReplacesApp>(&plan)) return run_replacing_app(std::move(call), std::move(*work));
  if (auto* work = std::get_if<UsesApp>(&plan)) {
    if (spec.lock == LockUse::None) return answer(call, internal_error());
    return run_with_app(spec.lock, std::move(call), std::move(*work));
  }
  if (auto* work = std::get_if<UsesState>(&plan)) {
    if (spec.lock != LockUse::None) return answer(call, internal_error());
    CommandResult result = [&] {
      try {
        return work->run(state_);
      } catch (...) {
        return internal_error();
      }
    }();
    return answer(call, std::move(result));
  }
  answer(call, internal_error());
}

void CommandRuntime::hand_on(Holder holder) {
  // A pool of one worker would let a run of holders keep a lockless command waiting; it posts.
  if (t_slot.runtime == this && t_slot.holder != nullptr && !*t_slot.holder && pool_.worker_count() > 1) {
    *t_slot.holder = std::move(holder);
    return;
  }
  pool_.post(std::move(holder));
}

void CommandRuntime::run_holders(Holder holder) {
  while (holder) {
    Holder current = std::move(holder);
    holder = nullptr;
    SlotScope scope(this, &holder);
    current();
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

void CommandRuntime::run_with_app(LockUse lock, CommandCall call, UsesApp work) {
  // The waiter is only a queued callback; once granted, the work runs on the worker that asked
  // (the lock was free) or that let it go, or goes back to the pool.
  auto on_granted = [this, call = std::move(call), work = std::move(work)](AppGuard guard) mutable {
    hand_on([this, call = std::move(call), work = std::move(work), guard = std::move(guard)]() mutable {
      CommandResult result = convert_under_lock(work, guard);
      guard.release();
      answer(call, std::move(result));
    });
  };
  acquire_then_run(lock, std::move(on_granted));
}

void CommandRuntime::run_replacing_app(CommandCall call, ReplacesApp work) {
  auto on_granted = [this, call = std::move(call), work = std::move(work)](AppGuard guard) mutable {
    hand_on([this, call = std::move(call), work = std::move(work), guard = std::move(guard)]() mutable {
      CommandResult result = replace_under_lock(work, state_, guard);
      guard.release();
      answer(call, std::move(result));
    });
  };
  acquire_then_run(LockUse::Write, std::move(on_granted));
}

}  // namespace lumeno::desktop
