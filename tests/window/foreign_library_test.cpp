// The program shares the standard library's inline methods with the libraries it loads. An
// instrumented copy of ours that took the place of theirs would run the sanitizers' vptr check
// on their objects, which carry no RTTI, and end the program (it did once in the window, when
// JavaScriptCore let go of a shared_ptr); each side must keep its own copy.
#include <gtest/gtest.h>

#include <memory>

extern "C" int foreign_library_release_shared();

namespace {

struct OurShared : std::enable_shared_from_this<OurShared> {};

TEST(ForeignLibrary, releases_its_shared_pointers_through_its_own_code) {
  // Our own copy of the release path, present in the program as it is in the window.
  auto ours = std::make_shared<OurShared>();
  EXPECT_EQ(ours->shared_from_this().use_count(), 2);
  ours.reset();
  EXPECT_EQ(foreign_library_release_shared(), 1);
}

}  // namespace
