#include "desktop/platform/web_engine_environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumeno::desktop {
namespace {

// What a program started through the context would find for the variable.
std::optional<std::string> seen_by_started_program(const char* name) {
  GAppLaunchContext* context = g_app_launch_context_new();
  leave_web_engine_settings_out(context);
  gchar** environment = g_app_launch_context_get_environment(context);
  const gchar* value = g_environ_getenv(environment, name);
  std::optional<std::string> seen = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  g_strfreev(environment);
  g_object_unref(context);
  return seen;
}

// The setting reaches the web view's processes through this program's environment; the browser
// opened for the user starts without it, and a value the user set is theirs everywhere.
TEST(WebEngineEnvironment, the_engine_setting_stays_out_of_programs_started_for_the_user) {
  ASSERT_EQ(g_getenv("JSC_useJIT"), nullptr);

  g_setenv("JSC_useJIT", "1", TRUE);
  use_interpreting_script_engine();
  EXPECT_STREQ(g_getenv("JSC_useJIT"), "1");
  EXPECT_EQ(seen_by_started_program("JSC_useJIT"), "1");

  g_unsetenv("JSC_useJIT");
  use_interpreting_script_engine();
  EXPECT_STREQ(g_getenv("JSC_useJIT"), "0");
  EXPECT_EQ(seen_by_started_program("JSC_useJIT"), std::nullopt);
  EXPECT_NE(seen_by_started_program("PATH"), std::nullopt);
  g_unsetenv("JSC_useJIT");
}

}  // namespace
}  // namespace lumeno::desktop
