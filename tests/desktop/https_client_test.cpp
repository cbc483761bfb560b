#include "desktop/platform/https_client.h"

#include <gtest/gtest.h>

#include <string>

#include "support/trusted_https_server.h"

namespace lumeno::desktop {
namespace {

using testing::CannedReply;
using testing::TrustedHttpsServer;

// libcurl refuses a URL longer than it accepts; the request must then fail, not go out to the
// URL the handle held from before.
TEST(HttpsClient, RefusedUrlSendsNothingRatherThanTheEarlierRequest) {
  TrustedHttpsServer https;
  https.server().on("/first", CannedReply::json("{}"));
  auto client = HttpsClient::create(apply_overrides(std::chrono::milliseconds(15000), https.overrides()));
  ASSERT_TRUE(client.ok()) << client.error().text();
  ASSERT_TRUE(client->get(https.server().url("/first")).has_value());

  const std::string too_long = https.server().url("/" + std::string(9'000'000, 'a'));
  EXPECT_FALSE(client->get(too_long).has_value());
  EXPECT_FALSE(client->post_json(too_long, "{}").has_value());
  EXPECT_EQ(https.server().requests().size(), 1u);
}

}  // namespace
}  // namespace lumeno::desktop
