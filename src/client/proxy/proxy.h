#pragma once

// The "proxy" channel: asks the platform to set the system proxy to the local
// mixed port with a bypass list ("StartProxy") or to clear it ("StopProxy").
// The answer is the platform's success, absent when it gives none.

#include <QStringList>
#include <memory>
#include <optional>

// In a namespace of its own: `Proxy` is also the proxy record of the models.
namespace proxy_plugin {

class ProxyPlatform {
 public:
  static inline const QString kChannel = QStringLiteral("proxy");
  virtual ~ProxyPlatform() = default;
  virtual std::optional<bool> startProxy(int port, const QStringList& bypassDomain) = 0;
  virtual std::optional<bool> stopProxy() = 0;
};

// The operating system's settings through the platform layer.
class SystemProxyPlatform final : public ProxyPlatform {
 public:
  std::optional<bool> startProxy(int port, const QStringList& bypassDomain) override;
  std::optional<bool> stopProxy() override;
};

// What the client calls; forwards to the current platform instance.
class Proxy final : public ProxyPlatform {
 public:
  std::optional<bool> startProxy(int port, const QStringList& bypassDomain) override;
  std::optional<bool> stopProxy() override;

  // Tests put a recording platform in.
  static void setPlatform(std::shared_ptr<ProxyPlatform> platform);
  static ProxyPlatform& platform();
};

Proxy& proxy();

// Makes the client's `proxy` the controller's system-proxy sink, so every set
// and clear of the system proxy goes through this channel ("StartProxy",
// "StopProxy"). Called once at start-up; no answer counts as not taken.
void registerAsSystemProxySink();

}  // namespace proxy_plugin
