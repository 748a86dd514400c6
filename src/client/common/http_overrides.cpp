/*
 * Decides for each request whether it goes through the local proxy or directly. Qt asks the
 * factory, which passes the URL to handleFindProxy and turns the returned directive into a
 * QNetworkProxy. The route is read at each question, so a proxy that starts or stops later needs
 * no new client. The same factory type serves the process after install() and the single clients
 * of createHttpClient().
 */
#include "common/http_overrides.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include "base/url_safety.h"
#include "common/print.h"

namespace {

constexpr auto kDirect = "DIRECT";
constexpr auto kProxyPrefix = "PROXY localhost:";

class ProxyRuleFactory final : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    if (query.queryType() != QNetworkProxyQuery::UrlRequest) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {NorvaleHttpOverrides::proxyForDirective(norvaleHttpOverrides().handleFindProxy(query.url()))};
  }
};

}  // namespace

NorvaleHttpOverrides& norvaleHttpOverrides() {
  static NorvaleHttpOverrides instance;
  return instance;
}

void NorvaleHttpOverrides::setRouteSource(RouteSource source) { routeSource_ = std::move(source); }

// Qt takes ownership of the factory and deletes the one set before.
void NorvaleHttpOverrides::install() { QNetworkProxyFactory::setApplicationProxyFactory(new ProxyRuleFactory); }

QString NorvaleHttpOverrides::handleFindProxy(const QUrl& url) const {
  // Answered before the route source is asked, and without a log line.
  if (url.host() == QLatin1String("127.0.0.1")) return QString::fromLatin1(kDirect);
  const auto route = routeSource_ ? routeSource_() : ProxyRoute{};
  commonPrint().log(QStringLiteral("find ") + safeUrlForLog(url) + QStringLiteral(" proxy:") +
                    (route.running ? QStringLiteral("true") : QStringLiteral("false")));
  if (!route.running) return QString::fromLatin1(kDirect);
  return QString::fromLatin1(kProxyPrefix) + QString::number(route.mixedPort);
}

std::unique_ptr<QNetworkAccessManager> NorvaleHttpOverrides::createHttpClient() const {
  auto client = std::make_unique<QNetworkAccessManager>();
  client->setProxyFactory(new ProxyRuleFactory);
  return client;
}

QNetworkProxy NorvaleHttpOverrides::proxyForDirective(const QString& directive) {
  const auto prefix = QString::fromLatin1(kProxyPrefix);
  if (directive.startsWith(prefix)) {
    bool ok = false;
    const auto port = directive.mid(prefix.size()).toUInt(&ok);
    // "PROXY localhost:7890" gives port 7890. A port of 0, one above 65535 or a text that is no
    // number falls through to a direct connection, so a running route without a port goes
    // directly.
    if (ok && port > 0 && port <= 65535)
      return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"), static_cast<quint16>(port));
  }
  return QNetworkProxy(QNetworkProxy::NoProxy);
}
