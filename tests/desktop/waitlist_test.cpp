/*
 * Runs waitlist_record_interest against loopback servers and compares its answer text, and the
 * requests those servers recorded, with exact expectations. The fixture owns an HTTPS server with
 * a default reply of 201; tests replace that reply or add paths before they call. The tests take a
 * call stage by stage: the address, the endpoint, the server's status, then failures of the
 * connection itself. The recorded requests matter as much as the answers, because they show that a
 * refused call sent nothing.
 */
#include "desktop/commands/waitlist.h"

#include <gtest/gtest.h>

#include <string>

#include "support/page_answer.h"
#include "support/trusted_https_server.h"

namespace lumeno::desktop {
namespace {

using testing::answer;
using testing::CannedReply;
using testing::LocalHttpServer;
using testing::TrustedHttpsServer;

const std::string kAccepted = "ok null";
const std::string kUnreachable = "rejected 无法连接到服务器，请稍后重试";
const std::string kInvalidAddress = "rejected 请输入有效的邮箱地址";

class Waitlist : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so replies and recorded requests do not carry
  // over, and request counts start from zero.
  Waitlist() { https.server().on("/api/waitlist", CannedReply::status(201, "Created", R"({"ok":true})")); }
  std::string endpoint() { return https.server().url("/api/waitlist"); }

  TrustedHttpsServer https;
};

TEST_F(Waitlist, PostsTheTrimmedAddressAsJson) {
  // The padding mixes ASCII blanks with U+3000, the ideographic space. Trimming that knew ASCII
  // alone would leave its three bytes in the body checked below.
  EXPECT_EQ(answer(waitlist_record_interest(" \t\u3000ada@lumeno.example\n ", endpoint(), https.overrides())),
            kAccepted);
  const auto requests = https.server().requests();
  // Asserted, not expected, because requests[0] below would read past the end of an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/waitlist");
  EXPECT_EQ(requests[0].content_type, "application/json");
  // Compared as text, so key order and spacing are fixed too. The version is a literal: a build
  // that reports another one fails here.
  EXPECT_EQ(requests[0].body,
            R"({"app_version":"1.1.0","email":"ada@lumeno.example","source_surface":"in_app","utm_source":"in_app"})");
}

TEST_F(Waitlist, ChecksTheAddressByItsTrimmedBytes) {
  struct Case {
    const char* label;
    const char* email;
    std::string expected;
  };
  const Case cases[] = {
      {"five bytes with @", "a@b.c", kAccepted},
      {"five bytes inside blanks", "  a@b.c  ", kAccepted},
      {"four bytes", "a@bc", kInvalidAddress},
      {"four bytes inside blanks", "   a@bc   ", kInvalidAddress},
      {"no @", "ada.lumeno.example", kInvalidAddress},
      {"empty", "", kInvalidAddress},
      {"two-byte letters count as bytes", "é@é", kAccepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(answer(waitlist_record_interest(c.email, endpoint(), https.overrides())), c.expected);
  }
  // The server keeps its list across the loop, so this is the number of accepted rows; a new
  // accepted row raises it.
  EXPECT_EQ(https.server().requests().size(), 3u) << "refused addresses are never sent";
}

TEST_F(Waitlist, ChecksTheEndpointAsGiven) {
  // Would answer 200, so a call that got this far would look like a success instead of a refusal.
  LocalHttpServer plain;
  plain.on("/api/waitlist", CannedReply::status(200, "OK"));
  struct Case {
    const char* label;
    std::string endpoint;
    std::string expected;
  };
  // substr(5) drops "https" and keeps the rest from "://" on. The mailto row has a scheme and so
  // parses, which is why it gets the https message and not "Bad scheme" like the two rows without
  // one.
  const Case cases[] = {
      {"blanks and controls around are the parser's to drop", " \t" + endpoint() + "\r\n\x01", kAccepted},
      {"upper-case scheme", "HTTPS" + endpoint().substr(5), kAccepted},
      {"empty", "", "rejected invalid endpoint: Bad scheme"},
      {"relative", "/api/waitlist", "rejected invalid endpoint: Bad scheme"},
      {"a scheme without slashes is refused by its scheme", "mailto:team@lumeno.example",
       "rejected endpoint must use https"},
      {"plain http", plain.url("/api/waitlist"), "rejected endpoint must use https"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(answer(waitlist_record_interest("ada@lumeno.example", c.endpoint, https.overrides())), c.expected);
  }
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(Waitlist, AnswersEachServerStatusExactly) {
  struct Case {
    const char* label;
    CannedReply reply;
    std::string expected;
  };
  // 409 is answered like a 2xx, so signing up twice shows the user no error. The 429 row sends
  // "Slow Down" and still expects "Too Many Requests", so the phrase must come from the code
  // number. The 302 has no Location to follow and is reported like any other failed status.
  const Case cases[] = {
      {"200", CannedReply::status(200, "OK"), kAccepted},
      {"204", CannedReply::status(204, "No Content"), kAccepted},
      {"2xx body is not read", CannedReply::status(200, "OK", "not json at all"), kAccepted},
      {"409 already signed up", CannedReply::status(409, "Conflict", R"({"error":"exists"})"), kAccepted},
      {"404", CannedReply::status(404, "Not Found"), "rejected 注册失败 (404 Not Found)"},
      {"500", CannedReply::status(500, "Internal Server Error"), "rejected 注册失败 (500 Internal Server Error)"},
      {"phrase is the standard one, not the server's", CannedReply::status(429, "Slow Down"),
       "rejected 注册失败 (429 Too Many Requests)"},
      {"unknown status", CannedReply::status(599, "Whatever"), "rejected 注册失败 (599 <unknown status code>)"},
      {"redirect without a location", CannedReply::status(302, "Found"), "rejected 注册失败 (302 Found)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Registers the same path again; each row relies on this replacing the reply of the row
    // before.
    https.server().on("/api/waitlist", c.reply);
    EXPECT_EQ(answer(waitlist_record_interest("ada@lumeno.example", endpoint(), https.overrides())), c.expected);
  }
}

TEST_F(Waitlist, ReportsNoResponseWhenNothingUsableArrives) {
  LocalHttpServer plain;
  plain.on("/api/waitlist", CannedReply::status(200, "OK"));
  // An authority of its own signs this server's certificate, so the row turns on who issued it.
  testing::TestCertificateAuthority stranger("Unknown CA");
  LocalHttpServer untrusted(stranger.issue_for_loopback());
  untrusted.on("/api/waitlist", CannedReply::status(200, "OK"));
  // A 307 asks the client to repeat the same method and body, so following it would send the
  // address again in clear text. The last argument is raw header text and brings its own line
  // ending.
  https.server().on("/to-plain", CannedReply::status(307, "Temporary Redirect", {},
                                                     "Location: " + plain.url("/api/waitlist") + "\r\n"));
  https.server().on("/silent", CannedReply::silence());

  struct Case {
    const char* label;
    std::string endpoint;
  };
  // Four different failures share one expected answer: the user is told to try again later, not
  // which step failed.
  const Case cases[] = {
      {"redirect to plain http", https.server().url("/to-plain")},
      {"certificate from an untrusted authority", untrusted.url("/api/waitlist")},
      {"server never answers", https.server().url("/silent")},
      {"connection refused", "https://127.0.0.1:" + std::to_string(testing::unused_loopback_port()) + "/api/waitlist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The silent row ends when the client gives up waiting, so this loop passes impatient() where
    // the other tests pass overrides().
    EXPECT_EQ(answer(waitlist_record_interest("ada@lumeno.example", c.endpoint, https.impatient())), kUnreachable);
  }
  EXPECT_TRUE(plain.requests().empty()) << "the address must not travel over plain http";
  // The handshake fails before a request is written, so the address does not reach this server
  // either.
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(Waitlist, NeverWritesTheAddressToTheErrorStream) {
  // Gives the second call a server failure. Together the three calls cover an accepted address, a
  // failed status and an endpoint refused for its scheme; their answers are dropped because the
  // captured output is what counts.
  https.server().on("/fails", CannedReply::status(500, "Internal Server Error"));
  ::testing::internal::CaptureStderr();
  (void)waitlist_record_interest("secret.person@lumeno.example", endpoint(), https.overrides());
  (void)waitlist_record_interest("secret.person@lumeno.example", https.server().url("/fails"), https.overrides());
  (void)waitlist_record_interest("secret.person@lumeno.example", "http://127.0.0.1:1/", https.overrides());
  // Ends the capture, so it has to follow the last call. The search uses just the part before the
  // @, which also catches a message that cuts the address short.
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.find("secret.person"), std::string::npos) << written;
}

}  // namespace
}  // namespace lumeno::desktop
