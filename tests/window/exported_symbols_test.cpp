#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lumeno::desktop {
namespace {

// The window links with --export-dynamic; the SQLite bundled for the vault must stay inside
// the program, so that WebKit, which keeps the page's storage with SQLite, finds the system's.
TEST(ExportedSymbols, the_bundled_sqlite_is_not_offered_to_other_libraries) {
  // Loaded as WebKit loads it; a lookup in the global scope searches the program first.
  void* system_sqlite = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(system_sqlite, nullptr) << dlerror();
  void* found = dlsym(RTLD_DEFAULT, "sqlite3_open_v2");
  ASSERT_NE(found, nullptr);
  Dl_info where{};
  Dl_info here{};
  ASSERT_NE(dladdr(found, &where), 0);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &here), 0);
  EXPECT_NE(where.dli_fbase, here.dli_fbase) << "sqlite3_open_v2 resolves to " << where.dli_fname;
  dlclose(system_sqlite);
}

}  // namespace
}  // namespace lumeno::desktop
