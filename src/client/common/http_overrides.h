#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkProxy;

// What the proxy rule needs of the application state: whether the proxy runs
// (the run time is present) and the mixed port of the settings patch.
struct ProxyRoute {
  bool running = false;
  int mixedPort = 0;
};

// The proxy rule of the client's own HTTP: requests to 127.0.0.1 always go
// directly; the others go through the kernel's mixed port on localhost while the
// proxy runs, and directly otherwise. Asked anew whenever a request is opened.
class NorvaleHttpOverrides {
 public:
  using RouteSource = std::function<ProxyRoute()>;

  NorvaleHttpOverrides(const NorvaleHttpOverrides&) = delete;
  NorvaleHttpOverrides& operator=(const NorvaleHttpOverrides&) = delete;

  // The application state sets this once; until then every request goes directly.
  void setRouteSource(RouteSource source);

  // Makes the rule the proxy choice of every Qt network client of the process
  // that has no factory of its own. Other socket kinds (servers, raw sockets)
  // are left direct.
  void install();

  // "DIRECT" or "PROXY localhost:<port>". Logs the decision with the URL in its
  // redacted form.
  [[nodiscard]] QString handleFindProxy(const QUrl& url) const;

  // A network client whose proxy choice is this rule, whether or not the rule is
  // installed process-wide. Certificates are verified in the ordinary way.
  [[nodiscard]] std::unique_ptr<QNetworkAccessManager> createHttpClient() const;

  // The Qt proxy for a directive text.
  [[nodiscard]] static QNetworkProxy proxyForDirective(const QString& directive);

 private:
  friend NorvaleHttpOverrides& norvaleHttpOverrides();
  NorvaleHttpOverrides() = default;

  RouteSource routeSource_;
};

NorvaleHttpOverrides& norvaleHttpOverrides();
