#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "common/http_overrides.h"
#include "common/package_info.h"
#include "common/print.h"
#include "common/request.h"
#include "fake_http_server.h"

namespace {

struct RouteScope {
  explicit RouteScope(ProxyRoute route) {
    norvaleHttpOverrides().setRouteSource([this] { return current; });
    current = route;
  }
  ~RouteScope() { norvaleHttpOverrides().setRouteSource({}); }
  ProxyRoute current;
};

TEST(HttpRouting, DirectiveTable) {
  struct Case {
    const char* url;
    bool running;
    const char* directive;
  };
  const Case cases[] = {
      // The helper service and other loopback calls never pass through the kernel.
      {"http://127.0.0.1:47890/ping", true, "DIRECT"},
      {"http://127.0.0.1:47890/ping", false, "DIRECT"},
      {"https://sub.example.com/s?token=1", true, "PROXY localhost:7890"},
      {"https://sub.example.com/s?token=1", false, "DIRECT"},
      // The name localhost is not the address: it is routed while the proxy runs.
      {"http://localhost:8080/x", true, "PROXY localhost:7890"},
      {"http://localhost:8080/x", false, "DIRECT"},
  };
  RouteScope scope({false, 7890});
  for (const auto& c : cases) {
    scope.current.running = c.running;
    EXPECT_EQ(norvaleHttpOverrides().handleFindProxy(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.directive))
        << c.url << " running=" << c.running;
  }
}

TEST(HttpRouting, DecisionIsLoggedWithoutTheQuery) {
  QStringList lines;
  commonPrint().setSink([&](const QString& line, LogLevel) { lines << line; });
  RouteScope scope({true, 7890});
  (void)norvaleHttpOverrides().handleFindProxy(QUrl(QStringLiteral("https://u:p@sub.example.com/s?token=secret#f")));
  commonPrint().setSink({});
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], QStringLiteral("[APP] find https://sub.example.com/s proxy:true"));
}

TEST(HttpRouting, DirectiveBecomesQtProxy) {
  const auto proxy = NorvaleHttpOverrides::proxyForDirective(QStringLiteral("PROXY localhost:7890"));
  EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(proxy.hostName(), QStringLiteral("localhost"));
  EXPECT_EQ(proxy.port(), 7890);
  for (const auto* directive : {"DIRECT", "PROXY localhost:0", "PROXY localhost:70000", "PROXY localhost:x"})
    EXPECT_EQ(NorvaleHttpOverrides::proxyForDirective(QString::fromLatin1(directive)).type(), QNetworkProxy::NoProxy)
        << directive;
}

// A download started while the proxy runs goes through the mixed port with the
// user agent valid at that moment; once the proxy stops the next one goes directly.
TEST(HttpRouting, DownloadsFollowTheRuleAndCarryTheCurrentUserAgent) {
  fake::HttpServer subscription([](const fake::Request&) { return fake::text("direct"); });
  fake::HttpServer kernelPort([](const fake::Request&) { return fake::text("proxied"); });
  RouteScope scope({true, kernelPort.port()});
  QString ua = QStringLiteral("agent-one");
  request().setUserAgentSource([&] { return ua; });

  const auto url = subscription.url(QStringLiteral("/sub?token=abc"), QStringLiteral("localhost"));
  const auto proxied = awaitTask(request().getFileResponseForUrl(url));
  EXPECT_EQ(proxied.body, "proxied");
  ASSERT_EQ(kernelPort.requests().size(), 1u);
  EXPECT_EQ(kernelPort.requests()[0].target, url.toEncoded());
  EXPECT_EQ(kernelPort.requests()[0].header("user-agent"), QByteArray("agent-one"));

  scope.current.running = false;
  ua = QStringLiteral("agent-two");
  const auto direct = awaitTask(request().getFileResponseForUrl(url));
  EXPECT_EQ(direct.body, "direct");
  ASSERT_EQ(subscription.requests().size(), 1u);
  EXPECT_EQ(subscription.requests()[0].header("user-agent"), QByteArray("agent-two"));
  EXPECT_EQ(kernelPort.requests().size(), 1u);
  request().setUserAgentSource({});
}

}  // namespace

namespace {

TEST(UserAgent, ProductUserAgentAndItsUseUntilTheStateSetsOne) {
  EXPECT_EQ(PackageInfoExtension::ua(QStringLiteral("1.2.3")), QStringLiteral("lumvik/v1.2.3 karvo-verge Platform/windows"));
  fake::HttpServer host([](const fake::Request&) { return fake::text("x"); });
  (void)awaitTask(request().getFileResponseForUrl(host.url(QStringLiteral("/s"))));
  ASSERT_EQ(host.requests().size(), 1u);
  EXPECT_EQ(host.requests()[0].header("user-agent"), PackageInfoExtension::ua().toUtf8());
}

}  // namespace
