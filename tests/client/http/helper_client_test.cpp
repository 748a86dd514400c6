/*
 * Checks what the calls to the helper service send and which replies they count as success. The
 * fixture shortens the helper's time limit, supplies a known digest and lets each test point
 * request() at its own fake server, then undoes this afterwards. The calls report failure as false
 * instead of throwing, so the tests compare the result first and then look at the requests the
 * server recorded. The last test goes through helperServiceClient() and shows that it reaches the
 * same calls once the bridge is installed.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "base/json_io.h"
#include "common/request.h"
#include "fake_http_server.h"

namespace {

// Sixty-four hexadecimal digits, the length of a SHA-256 digest written as text.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Points the helper calls at a fake helper for one test.
class HelperClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = request().limits();
    auto limits = saved_;
    // Keeps the unanswered cases short and stays well below the 2000 ms of the late reply further
    // down.
    limits.helperCall = std::chrono::milliseconds(300);
    request().setLimits(limits);
    request().setCoreSha256Source([] { return kDigest; });
  }
  void TearDown() override {
    request().setLimits(saved_);
    request().setCoreSha256Source({});
    // Without this, a later test would still call the port of a server that is gone.
    request().setHelperBaseUrl(QUrl(QString::fromLatin1(Request::kHelperBaseUrl)));
  }
  // Leaves only scheme, host and port, to which the calls add /ping, /start or /stop.
  void use(const fake::HttpServer& helper) { request().setHelperBaseUrl(helper.url(QString())); }

  Request::Limits saved_;
};

// The right digest is not enough by itself: followed by a line end, or sent with status 500, it
// must read as false.
TEST_F(HelperClientTest, PingCountsOnlyTheExpectedDigest) {
  struct Case {
    const char* name;
    fake::Response reply;
    bool expected;
  };
  const Case cases[] = {
      {"expected digest", fake::text(kDigest.toUtf8()), true},
      {"other digest", fake::text(QByteArray(64, 'f')), false},
      {"digest with line end", fake::text(kDigest.toUtf8() + "\n"), false},
      {"server error", fake::text(kDigest.toUtf8(), 500), false},
      {"no answer within the limit", fake::Response{.body = kDigest.toUtf8(), .hang = true}, false},
  };
  for (const auto& c : cases) {
    fake::HttpServer helper([&](const fake::Request&) { return c.reply; });
    use(helper);
    EXPECT_EQ(awaitTask(request().pingHelper()), c.expected) << c.name;
    // One request even when the result is false, so a failed ping is not repeated.
    ASSERT_EQ(helper.requests().size(), 1u) << c.name;
    EXPECT_EQ(helper.requests()[0].method, "GET");
    EXPECT_EQ(helper.requests()[0].target, "/ping");
  }
}

TEST_F(HelperClientTest, NothingListeningOrNoDigestReadsAsFalse) {
  quint16 closedPort = 0;
  {
    fake::HttpServer gone([](const fake::Request&) { return fake::text(""); });
    closedPort = gone.port();
  }
  request().setHelperBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
  // A refused connection has to come back as false from all three calls; an exception would fail
  // the test.
  EXPECT_FALSE(awaitTask(request().pingHelper()));
  EXPECT_FALSE(awaitTask(request().startCoreByHelper(QStringLiteral("/k"), QStringLiteral("1"))));
  EXPECT_FALSE(awaitTask(request().stopCoreByHelper()));

  // A client without a built-in digest never takes a service for its helper.
  fake::HttpServer helper([](const fake::Request&) { return fake::text(""); });
  use(helper);
  request().setCoreSha256Source({});
  EXPECT_FALSE(awaitTask(request().pingHelper()));
  // The ping has to give up before it sends anything, not merely reject the reply.
  EXPECT_TRUE(helper.requests().empty());
}

// A refusal comes with status 200 as well and differs from success only by its text, so the status
// alone does not decide.
TEST_F(HelperClientTest, StartSendsPathAndArgumentAndNeedsAnEmptyReply) {
  struct Case {
    const char* name;
    fake::Response reply;
    bool expected;
  };
  const Case cases[] = {
      {"started", fake::text(""), true},
      {"refused with a text", fake::text("The SHA256 hash of the program requesting execution is: ..."), false},
      {"bad request", fake::text("", 400), false},
      {"late", fake::Response{.delayMs = 2000}, false},
  };
  for (const auto& c : cases) {
    fake::HttpServer helper([&](const fake::Request&) { return c.reply; });
    use(helper);
    EXPECT_EQ(awaitTask(request().startCoreByHelper(QStringLiteral("C:\\a b\\lumvikCore.exe"), QStringLiteral("40123"))),
              c.expected)
        << c.name;
    ASSERT_EQ(helper.requests().size(), 1u);
    const auto& sent = helper.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/start");
    EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
    // Compared as parsed JSON, so spacing does not matter; the backslashes and the blank in the
    // path show that it is escaped properly.
    const auto body = jsonio::parse(sent.body.toStdString());
    EXPECT_EQ(body, (Json{{"path", "C:\\a b\\lumvikCore.exe"}, {"arg", "40123"}}));
  }
}

TEST_F(HelperClientTest, StopPostsWithoutBody) {
  // Both replies have status 200; a single letter in the body is enough to make the result false.
  for (const auto& [reply, expected] : {std::pair{fake::text(""), true}, std::pair{fake::text("x"), false}}) {
    fake::HttpServer helper([&](const fake::Request&) { return reply; });
    use(helper);
    EXPECT_EQ(awaitTask(request().stopCoreByHelper()), expected);
    ASSERT_EQ(helper.requests().size(), 1u);
    EXPECT_EQ(helper.requests()[0].method, "POST");
    EXPECT_EQ(helper.requests()[0].target, "/stop");
    EXPECT_TRUE(helper.requests()[0].body.isEmpty());
  }
}

}  // namespace

#include "core/helper_service_bridge.h"
#include "core/helper_service_client.h"

namespace {

// The kernel start reaches the helper service through its seam once the bridge is in.
TEST_F(HelperClientTest, KernelStartSeamUsesTheseCalls) {
  fake::HttpServer helper([](const fake::Request&) { return fake::text(""); });
  use(helper);
  // Until the bridge is installed the call gives false and nothing reaches the helper.
  EXPECT_FALSE(awaitTask(helperServiceClient().startCoreByHelper(QStringLiteral("/k"), QStringLiteral("1"))));
  EXPECT_TRUE(helper.requests().empty());

  installHelperServiceBridge();
  EXPECT_TRUE(awaitTask(helperServiceClient().startCoreByHelper(QStringLiteral("/k"), QStringLiteral("40123"))));
  EXPECT_TRUE(awaitTask(helperServiceClient().stopCoreByHelper()));
  // Set for the next check alone and removed right after it, because the environment is shared by
  // the whole process.
  qputenv("NORVALE_ELEVATED", "1");
  EXPECT_TRUE(awaitTask(helperServiceClient().checkIsAdmin()));
  qunsetenv("NORVALE_ELEVATED");
  // The installed client is shared too, so it is taken out again before other tests run.
  setHelperServiceClient(nullptr);
  // One request for the start and one for the stop; checkIsAdmin() sends none.
  ASSERT_EQ(helper.requests().size(), 2u);
  EXPECT_EQ(jsonio::parse(helper.requests()[0].body.toStdString()), (Json{{"path", "/k"}, {"arg", "40123"}}));
  EXPECT_EQ(helper.requests()[1].target, "/stop");
}

}  // namespace
