/*
 * Sends real HTTP requests to a RecaptchaServer on the loopback address and checks its answers,
 * the tokens it signals and its shutdown. Each fixture test gets a started server, since the
 * request paths are built from its port and nonce. Refused requests are judged both by their
 * status and by the absence of a token signal. The last test needs no connection: it checks the
 * site key rules and the escaping in the page's HTML.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "account/security/recaptcha_server.h"

namespace {

// Status stays 0 when no answer came in time, which no expected status matches.
struct Reply {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
};

Reply send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
           const QByteArray& contentType = "application/x-www-form-urlencoded") {
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // A POST with an empty body is still declared as a form; a GET without a body carries no content
  // type.
  if (!body.isEmpty() || verb == "POST") request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  // Declared after the manager, so the reply is deleted first; the manager owns its replies and
  // would otherwise delete it too.
  std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
  if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) return {};
  return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
          reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

// The path goes in last, so a percent sign in it is not taken for a place marker.
QUrl at(const RecaptchaServer& server, const QString& path) {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path));
}

class RecaptchaServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<RecaptchaServer>(QStringLiteral("6LeIxAcTAAAAAJcZVRqyHh71UMIEGNQ_MXjiZKhI"));
    server_->start();
    // A fatal failure here keeps the test body from running against a server without a port.
    ASSERT_NE(server_->port(), 0);
  }
  // The closing slash matters: a relative "callback" then resolves beneath the nonce instead of
  // replacing it.
  QString page() const { return QLatin1Char('/') + server_->nonce() + QLatin1Char('/'); }
  QString callback() const { return page() + QStringLiteral("callback"); }

  std::unique_ptr<RecaptchaServer> server_;
};

TEST_F(RecaptchaServerTest, ThePageNamesItsOwnPortNonceAndSiteKey) {
  EXPECT_EQ(server_->pageUrl(), at(*server_, page()));
  EXPECT_EQ(server_->nonce().size(), 32);
  const auto reply = send("GET", server_->pageUrl());
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.contentType.startsWith("text/html")) << reply.contentType.toStdString();
  const auto html = QString::fromUtf8(reply.body);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>人机验证</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("id=\"recaptcha-container\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("请完成人机验证")));
  EXPECT_TRUE(html.contains(QStringLiteral("验证完成后将自动返回应用")));
  EXPECT_TRUE(html.contains(QStringLiteral("\"6LeIxAcTAAAAAJcZVRqyHh71UMIEGNQ_MXjiZKhI\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("\"http://127.0.0.1:%1/%2/callback\"").arg(server_->port()).arg(server_->nonce())));
  EXPECT_TRUE(html.contains(QStringLiteral("/recaptcha/api.js?render=explicit")));
}

// The made-up nonce has 32 characters like a real one, so its length cannot be what gets it
// refused. A JSON body sent to the right callback gets 404, not the 400 of a form without a token.
TEST_F(RecaptchaServerTest, OnlyThePageAndItsCallbackAnswer) {
  struct Case {
    QByteArray verb;
    QString path;
    QByteArray body;
    QByteArray contentType;
    int status;
  };
  const std::vector<Case> cases{
      {"GET", QStringLiteral("/"), {}, {}, 404},  // without the nonce
      {"GET", QStringLiteral("/other"), {}, {}, 404},
      {"PUT", page(), "x", "text/plain", 404},
      {"POST", QStringLiteral("/callback"), "token=abc", "application/x-www-form-urlencoded", 404},
      {"POST", QStringLiteral("/0123456789abcdef0123456789abcdef/callback"), "token=abc",
       "application/x-www-form-urlencoded", 404},
      {"POST", callback(), "{\"token\":\"abc\"}", "application/json", 404},
      {"GET", callback(), {}, {}, 404},
  };
  QSignalSpy tokens(server_.get(), &RecaptchaServer::tokenReceived);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb.toStdString() + " " + c.path.toStdString());
    const auto reply = send(c.verb, at(*server_, c.path), c.body, c.contentType);
    EXPECT_EQ(reply.status, c.status);
  }
  // Lets a signal still queued arrive before the count is taken as zero.
  QCoreApplication::processEvents();
  EXPECT_EQ(tokens.count(), 0);
}

// Three forms count as no token: an empty body, an empty value and a form with only other fields.
TEST_F(RecaptchaServerTest, ATokenIsDecodedAndAnEmptyOneRefused) {
  QSignalSpy tokens(server_.get(), &RecaptchaServer::tokenReceived);
  for (const QByteArray& body : {QByteArray(), QByteArray("token="), QByteArray("other=1")}) {
    SCOPED_TRACE(body.toStdString());
    const auto empty = send("POST", at(*server_, callback()), body);
    EXPECT_EQ(empty.status, 400);
    EXPECT_TRUE(QString::fromUtf8(empty.body).contains(QStringLiteral("验证失败")));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(tokens.count(), 0);

  // Here %2B, %2F, %3D and %26 become +, /, = and &, and the bare + becomes a space. The fields
  // must be split before decoding, or the decoded & would cut the token short. The charset after
  // the content type must not stop the form from being recognised.
  const auto reply = send("POST", at(*server_, callback()), "token=03A%2Bb%2Fc%3D%26d+e",
                          "application/x-www-form-urlencoded; charset=UTF-8");
  EXPECT_EQ(reply.status, 200);
  const auto html = QString::fromUtf8(reply.body);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>验证成功</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("请返回应用继续操作，可以关闭此页面。")));
  ASSERT_TRUE(tokens.wait(5000) || tokens.count() == 1);
  EXPECT_EQ(tokens.at(0).at(0).toString(), QStringLiteral("03A+b/c=&d e"));
}

TEST_F(RecaptchaServerTest, ClosingDropsOpenConnectionsAndThePort) {
  QTcpSocket idle;
  idle.connectToHost(QHostAddress::LocalHost, server_->port());
  ASSERT_TRUE(idle.waitForConnected(5000));
  idle.write("GET / HTTP/1.1\r\n");  // never finished
  idle.flush();
  // Read before close(), as the port is needed afterwards to try a new connection.
  const quint16 port = server_->port();
  // The client can be connected before the server has taken the connection up; waiting for the
  // server's own socket makes sure close() has one to drop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->findChildren<QTcpSocket*>().size() == 1; }, 5000));
  server_->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 5000));
  QTcpSocket late;
  late.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(late.waitForConnected(2000));
}

// The page is also built directly from a key that start() would refuse, so the escaping is tested
// without the key check in front of it.
TEST(RecaptchaPage, SiteKeysAndHostsAreCheckedAndEscaped) {
  EXPECT_TRUE(RecaptchaServer::isValidSiteKey(QStringLiteral("6Lc_abc-XYZ")));
  for (const auto& bad : {QString(), QStringLiteral("a\"b"), QStringLiteral("</script>"), QStringLiteral("a b"),
                          QString(101, QLatin1Char('a'))})
    EXPECT_FALSE(RecaptchaServer::isValidSiteKey(bad)) << bad.toStdString();
  RecaptchaServer bad(QStringLiteral("\";alert(1);//"));
  EXPECT_THROW(bad.start(), std::runtime_error);

  // Whatever reaches the page cannot leave its string or attribute.
  const auto html = QString::fromUtf8(RecaptchaServer::verificationPage(
      QUrl(QStringLiteral("http://127.0.0.1:1/n/callback")), QStringLiteral("k</script><b>\""),
      QStringLiteral("https://h.test/\"><script>")));
  EXPECT_FALSE(html.contains(QStringLiteral("</script><b>")));
  EXPECT_FALSE(html.contains(QStringLiteral("\"><script>")));
  // HTML ends a script at its closing tag even inside a string, so the angle brackets must be
  // written as escapes.
  EXPECT_TRUE(html.contains(QStringLiteral("\\u003c/script\\u003e")));
}

}  // namespace
