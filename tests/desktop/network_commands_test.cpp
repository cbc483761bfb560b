#include <gtest/gtest.h>

#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using testing::CommandHarness;
using testing::payload;

// The three network commands reach the dispatcher by name, decode their keys and answer the
// refusals that need no network (the network paths are tested on the commands themselves).
TEST(NetworkCommands, AreDispatchedWithTheirKeysAndRefusals) {
  CommandHarness harness(core::Role::ReadOnly);  // no gate: they answer under any role
  struct Case {
    const char* label;
    std::string name;
    core::Json args;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"blank manifest URL", "update_check", {{"manifestUrl", "  "}},
       payload("update manifest URL is required", "bad_request")},
      {"manifest over http", "update_check", {{"manifestUrl", "http://127.0.0.1/m.json"}},
       payload("update manifest URL must use https", "bad_request")},
      {"missing manifest key", "update_check", core::Json::object(),
       "invalid args `manifestUrl` for command `update_check`: command update_check missing required key "
       "manifestUrl"},
      {"download over ftp", "update_open_download", {{"url", "ftp://127.0.0.1/x"}},
       payload("download URL must use http or https", "bad_request")},
      {"address without @", "waitlist_record_interest",
       {{"email", "someone.example"}, {"endpoint", "https://127.0.0.1/w"}}, "请输入有效的邮箱地址"},
      {"endpoint over http", "waitlist_record_interest",
       {{"email", "someone@example.org"}, {"endpoint", "http://127.0.0.1/w"}}, "endpoint must use https"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CommandResult r = harness.call(c.name, c.args);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.rejection);
  }
}

}  // namespace
}  // namespace lumeno::desktop
