/*
 * Runs the reCAPTCHA flow with the browser opener replaced by one that records each URL and
 * returns the answer the test chose. The test then plays the page's part, posting tokens over
 * local HTTP to the callback beneath the recorded URL. A token ends the flow with a result, while
 * a failed start leaves it without one until cancel().
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "account/security/recaptcha_flow.h"
#include "account/security/recaptcha_server.h"
#include "common/url_launcher.h"

namespace {

class RecaptchaFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UrlLauncher::setOpener([this](const QUrl& url) {
      opened.push_back(url);
      return browser;
    });
  }
  // The opener captures this fixture, so it has to be replaced before the fixture is destroyed.
  void TearDown() override { UrlLauncher::setOpener({}); }

  // Gives the HTTP status, or 0 if no answer came within 10 seconds; the wait runs the event loop,
  // so a server on this thread can answer.
  int post(const QUrl& url, const QByteArray& body) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

  bool browser = true;
  std::vector<QUrl> opened;
};

TEST_F(RecaptchaFlowTest, ATokenFromThePageEndsTheFlowAndAnEmptyOneDoesNot) {
  RecaptchaFlow flow(QStringLiteral("site-key"));
  QSignalSpy finished(&flow, &RecaptchaFlow::finished);
  flow.start();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(flow.waiting());
  EXPECT_FALSE(flow.error());
  const QUrl callback = opened[0].resolved(QUrl(QStringLiteral("callback")));
  EXPECT_EQ(post(callback, "token="), 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(post(callback, "token=abc%2B1"), 200);
  // The signal may already have come while post() ran the event loop, and wait() only sees a new
  // one.
  ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
  ASSERT_TRUE(flow.result());
  EXPECT_TRUE(flow.result()->success);
  EXPECT_EQ(flow.result()->token, QStringLiteral("abc+1"));
  // The server went with the result.
  EXPECT_EQ(flow.server()->port(), 0);
}

TEST_F(RecaptchaFlowTest, FailuresWaitForTheCancel) {
  struct Case {
    QString siteKey;
    bool browser;
    QString error;
  };
  // Each case breaks one step: the opener refuses, or the key holds a space.
  for (const auto& c : {Case{QStringLiteral("k"), false, QStringLiteral("无法打开浏览器")},
                        Case{QStringLiteral("bad key"), true, QStringLiteral("启动验证服务失败: 站点密钥无效")}}) {
    SCOPED_TRACE(c.error.toStdString());
    browser = c.browser;
    RecaptchaFlow flow(c.siteKey);
    flow.start();
    EXPECT_FALSE(flow.waiting());
    EXPECT_EQ(flow.error(), c.error);
    EXPECT_FALSE(flow.result());
    flow.cancel();
    ASSERT_TRUE(flow.result());
    EXPECT_TRUE(flow.result()->isCancelled());
    EXPECT_EQ(flow.result()->error, QStringLiteral("用户取消验证"));
  }
}

}  // namespace
