/*
 * Builds the application context on a thread with a stack of a set size, and ends the program when
 * that fails. generate_context_on_own_thread starts run_context_job, which calls generate_context
 * and leaves the outcome in a ContextJob on the starter's stack. The starter reads it after the
 * join and returns the context by value.
 */
#include "desktop/window/app_context.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "desktop/window/app_config.h"
#include "desktop/window/content_policy.h"

namespace lumeno::desktop {

namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kFailedStartExitCode = 101;

// Shared by the two threads without a lock: the starter reads the result only after the join.
struct ContextJob {
  const EmbeddedPage* page;
  std::optional<core::Result<AppContext>> result;
};

void* run_context_job(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  // An exception that left a thread's start function would end the process, so it becomes a failed
  // result instead.
  try {
    job->result.emplace(generate_context(*job->page));
  } catch (...) {
    job->result.emplace(core::plain("unexpected failure"));
  }
  return nullptr;
}

}  // namespace

core::Result<AppContext> generate_context(const EmbeddedPage& page) {
  const PageAsset* entry = find_page_asset(page, kPageEntry);
  // An asset found under any path other than the entry's own counts as missing.
  if (entry == nullptr || entry->path != kPageEntry) return core::plain("the page has no " + std::string(kPageEntry));
  // The inflated result is not kept; the call is here so that an entry that does not inflate fails
  // now.
  TRY(inflate_page_asset(*entry));
  // The context holds a pointer to the page, so the page must outlive it.
  return AppContext{&page, content_security_policy(page.inline_script_hashes)};
}

AppContext generate_context_on_own_thread(const EmbeddedPage& page) {
  ContextJob job{&page, std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  // The chain stops at the first failure, so no thread is created unless its stack size was set.
  bool started = pthread_attr_init(&attributes) == 0 &&
                 pthread_attr_setstacksize(&attributes, kContextStackBytes) == 0 &&
                 pthread_create(&thread, &attributes, run_context_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) stop_start_up("unable to create thread with 8MiB stack");
  // The job lives in this stack frame, so the function must not return while the thread can still
  // write to it.
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    std::string why = job.result ? job.result->error().text() : "no result";
    std::cerr << "the generated application context failed during its creation: " << why << std::endl;
    std::exit(kFailedStartExitCode);
  }
  return std::move(*job.result).value();
}

void stop_start_up(const std::string& message, const std::function<void(const std::string&)>& show_on_screen) {
  std::cerr << message << std::endl;
  if (show_on_screen) show_on_screen(message);
  // As a run's own end: the toolkit and the web engine are not taken down piece by piece (the
  // system takes their memory back), nor is a thread of the start waited for.
  std::fflush(nullptr);
  // Runs no destructors or atexit handlers, which is why the C streams are flushed just before it.
  std::_Exit(kFailedStartExitCode);
}

}  // namespace lumeno::desktop
