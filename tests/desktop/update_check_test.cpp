/*
 * Runs update_check against local servers with canned replies and compares the whole answer as one
 * text, either "ok " plus JSON or a refusal. A check passes through URL validation, the request
 * with its redirects, the status code, JSON parsing and the version field, and the tests cover
 * failures at each of these stages. The servers record their requests, which lets a test prove
 * that a refusal came before any connection was made. Each test has its own HTTPS server, so those
 * records start empty.
 */
#include "desktop/commands/update_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/page_answer.h"
#include "support/trusted_https_server.h"

namespace lumeno::desktop {
namespace {

using testing::answer;
using testing::CannedReply;
using testing::LocalHttpServer;
using testing::refusal;
using testing::TrustedHttpsServer;

// Builds the text expected for a success. Since whole texts are compared, object keys must be
// written in sorted order, whatever order the server sent: a manifest sent with version first is
// expected with build first.
std::string ok(const std::string& json) { return "ok " + json; }

// Expected whenever no usable response arrives: a refused or endless redirect, a bad certificate,
// silence or a refused connection.
const std::string kManifestUnreachable = refusal("无法连接到服务器，请检查网络后重试");
// Expected when a success status came but its body does not parse as one complete JSON text.
const std::string kMalformed = refusal("更新信息格式异常，请稍后重试");
// Expected when the body is valid JSON without a version string, which includes a root that is not
// an object.
const std::string kNoVersion = refusal("更新信息缺少版本号");

class UpdateCheck : public ::testing::Test {
 protected:
  // Supplies both the server and the overrides each update_check call needs to work with it. The
  // impatient() overrides serve the tests in which a reply never arrives or never completes.
  TrustedHttpsServer https;
};

TEST_F(UpdateCheck, RefusesBadManifestUrlsBeforeAnyRequest) {
  // A live server behind the plain http URL makes its empty request log meaningful: the URL was
  // refused for its scheme, not because nothing was listening.
  LocalHttpServer plain;
  struct Case {
    const char* label;
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", refusal("update manifest URL is required")},
      {"only blanks", " \t\r\n ", refusal("update manifest URL is required")},
      {"only an ideographic space", "\u3000", refusal("update manifest URL is required")},
      {"no scheme", "127.0.0.1/latest.json", refusal("invalid update manifest URL: Bad scheme")},
      {"no host", "https://", refusal("invalid update manifest URL: No host part in the URL")},
      {"plain http", plain.url("/latest.json"), refusal("update manifest URL must use https")},
      {"other scheme", "ftp://127.0.0.1/latest.json", refusal("update manifest URL must use https")},
      {"scheme without slashes", "mailto:a@b.c", refusal("update manifest URL must use https")},
      {"script", "javascript:void(0)", refusal("update manifest URL must use https")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(answer(update_check(c.url, https.overrides())), c.expected);
  }
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_TRUE(https.server().requests().empty());
}

TEST_F(UpdateCheck, AnswersEachServerReplyExactly) {
  struct Case {
    const char* label;
    CannedReply reply;
    std::string expected;
  };
  // The expected texts fix 1.1.0 as the running version and windows as the platform. Raising the
  // application's version therefore changes every success text and can flip update_available, as
  // for the manifest with v1.1.1. Status 201 is accepted like 200, while the body of the 404 is
  // ignored although it names 9.9.9. The windows member is copied into download whatever its kind,
  // and download is null when there is none.
  const Case cases[] = {
      {"newer version with a windows download",
       CannedReply::json(R"({"version":"v1.1.1","notes":"修复了若干问题","downloads":)"
                         R"({"windows":{"url":"https://downloads.example/Lumeno-1.1.1.exe","sha256":"ab12"},)"
                         R"("macos":{"url":"https://downloads.example/Lumeno-1.1.1.dmg"}},"build":7})"),
       ok(R"({"current_version":"1.1.0","download":{"sha256":"ab12","url":"https://downloads.example/Lumeno-1.1.1.exe"},)"
          R"("latest_version":"v1.1.1","manifest":{"build":7,"downloads":{"macos":{"url":"https://downloads.example/Lumeno-1.1.1.dmg"},)"
          R"("windows":{"sha256":"ab12","url":"https://downloads.example/Lumeno-1.1.1.exe"}},"notes":"修复了若干问题","version":"v1.1.1"},)"
          R"("platform":"windows","update_available":true})")},
      {"same version, no downloads, status 201",
       CannedReply::status(201, "Created", R"({"version":"1.1.0"})"),
       ok(R"({"current_version":"1.1.0","download":null,"latest_version":"1.1.0","manifest":{"version":"1.1.0"},)"
          R"("platform":"windows","update_available":false})")},
      {"older version, downloads without windows",
       CannedReply::json(R"({"version":"1.0.9","downloads":{"linux":{"url":"x"}}})"),
       ok(R"({"current_version":"1.1.0","download":null,"latest_version":"1.0.9",)"
          R"("manifest":{"downloads":{"linux":{"url":"x"}},"version":"1.0.9"},"platform":"windows","update_available":false})")},
      {"downloads not an object", CannedReply::json(R"({"version":"2","downloads":["windows"]})"),
       ok(R"({"current_version":"1.1.0","download":null,"latest_version":"2","manifest":{"downloads":["windows"],"version":"2"},)"
          R"("platform":"windows","update_available":true})")},
      {"windows member of any kind is copied", CannedReply::json(R"({"version":"1.2","downloads":{"windows":"https://d.example/x"}})"),
       ok(R"({"current_version":"1.1.0","download":"https://d.example/x","latest_version":"1.2",)"
          R"("manifest":{"downloads":{"windows":"https://d.example/x"},"version":"1.2"},"platform":"windows","update_available":true})")},
      {"404", CannedReply::status(404, "Not Found", R"({"version":"9.9.9"})"), refusal("检查更新失败（服务器返回 404）")},
      {"409", CannedReply::status(409, "Conflict"), refusal("检查更新失败（服务器返回 409）")},
      {"500", CannedReply::status(500, "Internal Server Error"), refusal("检查更新失败（服务器返回 500）")},
      {"unknown status", CannedReply::status(599, "Whatever"), refusal("检查更新失败（服务器返回 599）")},
      {"redirect without a location", CannedReply::status(302, "Found"), refusal("检查更新失败（服务器返回 302）")},
      {"body is no JSON", CannedReply::json("<html>maintenance</html>"), kMalformed},
      {"empty body", CannedReply::json(""), kMalformed},
      {"JSON followed by garbage", CannedReply::json(R"({"version":"1.2.0"} x)"), kMalformed},
      {"no version", CannedReply::json(R"({"downloads":{"windows":{"url":"u"}}})"), kNoVersion},
      {"version is a number", CannedReply::json(R"({"version":2})"), kNoVersion},
      {"version is null", CannedReply::json(R"({"version":null})"), kNoVersion},
      {"root is not an object", CannedReply::json(R"(["1.2.0"])"), kNoVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case reuses one path, so it relies on the new reply replacing the one set by the case
    // before.
    https.server().on("/latest.json", c.reply);
    EXPECT_EQ(answer(update_check(https.server().url("/latest.json"), https.overrides())), c.expected);
  }
}

TEST_F(UpdateCheck, TrimsTheUrlAndFetchesItsNormalFormWithGet) {
  https.server().on("/latest.json", CannedReply::json(R"({"version":"1.1.0"})"));
  // Combines leading blanks, an ideographic space, an upper-case scheme and a trailing newline.
  // The reply is registered without a query, yet it must answer this URL, and the query has to
  // reach the server unchanged.
  const std::string url = " \t\u3000HTTPS://127.0.0.1:" + std::to_string(https.server().port()) +
                          "/latest.json?channel=stable\n";
  EXPECT_TRUE(update_check(url, https.overrides()).ok);
  const auto requests = https.server().requests();
  // Stops the test unless there is exactly one request, as the lines below read requests[0].
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/latest.json?channel=stable");
}

TEST_F(UpdateCheck, FollowsRedirectsOnlyOverHttps) {
  // The plain server would hand out a manifest whose download link the user then opens.
  LocalHttpServer plain;
  plain.on("/latest.json", CannedReply::json(R"({"version":"9.0.0","downloads":{"windows":{"url":"http://evil.test"}}})"));
  // The two servers offer different versions, so the 1.2.0 expected after /moved shows which
  // manifest was read.
  https.server().on("/latest.json", CannedReply::json(R"({"version":"1.2.0"})"));
  https.server().on("/moved", CannedReply::redirect(https.server().url("/latest.json")));
  https.server().on("/to-plain", CannedReply::redirect(plain.url("/latest.json")));
  https.server().on("/loop", CannedReply::redirect(https.server().url("/loop")));

  const CommandResult moved = update_check(https.server().url("/moved"), https.overrides());
  ASSERT_TRUE(moved.ok) << moved.error;
  EXPECT_EQ(moved.value["latest_version"], "1.2.0");

  EXPECT_EQ(answer(update_check(https.server().url("/to-plain"), https.overrides())), kManifestUnreachable);
  // The redirect to plain http must be refused before it is followed: the answer alone would not
  // show whether the plain server had been contacted.
  EXPECT_TRUE(plain.requests().empty());

  // The log already holds /moved, /latest.json and /to-plain, so only the difference counts. From
  // 3 entries it must grow to 14, and the redirect in the eleventh reply is no longer followed.
  const size_t before = https.server().requests().size();
  EXPECT_EQ(answer(update_check(https.server().url("/loop"), https.overrides())), kManifestUnreachable);
  EXPECT_EQ(https.server().requests().size() - before, 11u) << "the request and 10 redirects";
}

TEST_F(UpdateCheck, ReportsNoResponseWhenNothingUsableArrives) {
  // This authority is separate from the one behind the fixture's server. Its certificate is issued
  // for loopback and the reply is a good manifest, which leaves the unknown issuer as the reason
  // for failure.
  testing::TestCertificateAuthority stranger("Unknown CA");
  LocalHttpServer untrusted(stranger.issue_for_loopback());
  untrusted.on("/latest.json", CannedReply::json(R"({"version":"1.2.0"})"));
  https.server().on("/silent", CannedReply::silence());

  struct Case {
    const char* label;
    std::string url;
  };
  const Case cases[] = {
      {"certificate from an untrusted authority", untrusted.url("/latest.json")},
      {"server never answers", https.server().url("/silent")},
      {"connection refused", "https://127.0.0.1:" + std::to_string(testing::unused_loopback_port()) + "/latest.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The silent server never ends the exchange itself, so this case finishes only when
    // update_check gives up waiting.
    EXPECT_EQ(answer(update_check(c.url, https.impatient())), kManifestUnreachable);
  }
}

TEST_F(UpdateCheck, BodyCutShortAfterTheStatusIsMalformed) {
  // The status arrives, but the JSON breaks off inside the version string. Once a success status
  // is in, a stalled body counts as malformed and not as an unreachable server, unlike the silent
  // reply above.
  https.server().on("/latest.json", CannedReply::stalled_body(R"({"version":"1.)"));
  EXPECT_EQ(answer(update_check(https.server().url("/latest.json"), https.impatient())), kMalformed);
}

}  // namespace
}  // namespace lumeno::desktop
