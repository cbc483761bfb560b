#include "core/ids.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace lumeno::core {

std::string_view todo_status_text(TodoStatus status) {
  switch (status) {
    case TodoStatus::Open:
      return "open";
    case TodoStatus::Completed:
      return "completed";
    case TodoStatus::Deleted:
      return "deleted";
  }
  return "open";
}

std::string_view calendar_event_status_text(CalendarEventStatus status) {
  return status == CalendarEventStatus::Scheduled ? "scheduled" : "deleted";
}

Result<TodoStatus> parse_todo_status(std::string_view text) {
  if (text == "open") return TodoStatus::Open;
  if (text == "completed") return TodoStatus::Completed;
  if (text == "deleted") return TodoStatus::Deleted;
  return plain("invalid todo status: " + std::string(text));
}

namespace {

// Fills the buffer from the system's random source. Without it no id can be made safely,
// and every caller would then write rows under colliding ids, so the process stops.
void fill_random(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = getrandom(out + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "system random source failed: %s\n", std::strerror(errno));
      std::abort();
    }
    done += static_cast<size_t>(got);
  }
}

// Random bytes are fetched a few hundred at a time: a new idea takes two ids, and a system
// call for every sixteen bytes was a measurable part of making one. A forked child starts
// with an empty pool, so it never hands out bytes its parent has handed out too.
std::atomic<uint64_t> g_fork_generation{1};

struct RandomPool {
  unsigned char bytes[512];
  size_t next = sizeof bytes;
  uint64_t generation = 0;
};
thread_local RandomPool t_random_pool;

void take_random(unsigned char* out, size_t size) {
  static std::once_flag watching_forks;
  std::call_once(watching_forks, [] {
    pthread_atfork(nullptr, nullptr, [] { g_fork_generation.fetch_add(1, std::memory_order_relaxed); });
  });
  RandomPool& pool = t_random_pool;
  uint64_t generation = g_fork_generation.load(std::memory_order_relaxed);
  if (pool.generation != generation || size > sizeof pool.bytes - pool.next) {
    fill_random(pool.bytes, sizeof pool.bytes);
    pool.next = 0;
    pool.generation = generation;
  }
  std::memcpy(out, pool.bytes + pool.next, size);
  pool.next += size;
}

}  // namespace

std::string new_prefixed_id(std::string_view prefix) {
  unsigned char bytes[16];
  take_random(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(prefix);
  id.reserve(prefix.size() + 33);
  id.push_back('_');
  for (unsigned char b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0x0f]);
  }
  return id;
}

Result<int64_t> now_ms() {
  struct timespec ts {};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    return plain(std::string("system clock unavailable: ") + std::strerror(errno));
  }
  if (ts.tv_sec < 0) {
    return plain("system clock is set before the Unix epoch");
  }
  return static_cast<int64_t>(ts.tv_sec) * 1000 + static_cast<int64_t>(ts.tv_nsec) / 1000000;
}

Error new_validation_error(std::string field, std::string message) {
  return CoreError::validation(std::move(field), std::move(message));
}

Error no_entry_state_error() { return CoreError::validation("workflow", "no entry state configured"); }

Error unknown_state_error(std::string_view state) {
  return CoreError::validation("workflow_state_id", "unknown state: " + std::string(state));
}

Error search_query_too_long_error() { return plain("search query exceeds 200 characters"); }

Error unsupported_proposal_type_error(std::string_view type) {
  return plain("unsupported proposal type: " + std::string(type));
}

Error invalid_decision_kind_error(std::string_view kind, const CoreError& error) {
  return plain("invalid decision kind '" + std::string(kind) + "': " + error.display());
}

}  // namespace lumeno::core
