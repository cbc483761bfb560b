// How the process keeps the memory of its answers. A listing answer is a block of several
// hundred kilobytes made and freed on every call, from whichever worker ran it; by default the
// allocator hands such blocks back to the kernel at once and takes them fresh next time, so
// every call pays for faulting in a hundred pages again. An answer of megabytes (a vault's whole
// map) is rare, and kept it would stay with the worker that made it for the life of the process:
// its blocks go straight back to the kernel, and once the last call in flight has answered, the
// heap's free pages follow. The command runtime sets this up once, when the first runtime of the
// process is made, and gives memory back after each large answer.
#pragma once

#include <cstddef>

namespace lumeno::desktop {

// An answer of at least this many bytes is large: its blocks are mapped for it alone.
inline constexpr size_t kLargeAnswerBytes = size_t{1} << 20;

// Blocks below kLargeAnswerBytes come from the reused heap, and up to 16 MB of freed heap is kept.
void keep_answer_memory();

// Hands the free pages of every heap of the process back to the kernel (a few milliseconds).
void give_back_answer_memory();

}  // namespace lumeno::desktop
