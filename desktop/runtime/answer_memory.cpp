#include "desktop/runtime/answer_memory.h"

#include <malloc.h>

#include <mutex>

namespace lumeno::desktop {

void keep_answer_memory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both fixed: setting either one stops the allocator's own adjustment of the other.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeAnswerBytes));
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
  });
}

void give_back_answer_memory() { malloc_trim(0); }

}  // namespace lumeno::desktop
