#include "support/allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool fail_next = false;
}  // namespace

namespace lumeno::testing {
void fail_next_allocation_on_this_thread() { fail_next = true; }
}  // namespace lumeno::testing

// The other forms of new and delete of the standard library end up here.
void* operator new(std::size_t size) {
  if (fail_next) {
    fail_next = false;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
