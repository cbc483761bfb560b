// How the process keeps the memory of its answers. A listing answer is a block of several
// hundred kilobytes made and freed on every call, from whichever worker ran it; by default the
// allocator hands such blocks back to the kernel at once and takes them fresh next time, so
// every call pays for faulting in a hundred pages again. The command runtime sets this up
// once, when the first runtime of the process is made.
#pragma once

namespace lumeno::desktop {

// Blocks below 4 MB come from the reused heap, and up to 16 MB of freed heap is kept.
void keep_answer_memory();

}  // namespace lumeno::desktop
