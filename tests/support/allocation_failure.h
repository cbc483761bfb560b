// Makes one allocation fail on purpose, for tests of what the code does when memory runs out at
// a place no test could reach otherwise. The test binary that includes this replaces the global
// operator new (allocation_failure.cpp); nothing changes until a test arms it.
#pragma once

namespace lumeno::testing {

// The next operator new on the calling thread throws std::bad_alloc; later ones succeed.
void fail_next_allocation_on_this_thread();

}  // namespace lumeno::testing
