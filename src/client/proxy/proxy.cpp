/*
 * Carries system proxy start and stop requests from the controller's sink through one shared
 * `Proxy` to a replaceable platform object, by default the one calling the platform layer.
 */
#include "proxy/proxy.h"

#include "controller/system_proxy_sink.h"
#include "platform/system_proxy.h"

namespace proxy_plugin {

namespace {
// Returned by reference so that setPlatform can swap the pointer in place.
std::shared_ptr<ProxyPlatform>& current() {
  static std::shared_ptr<ProxyPlatform> instance = std::make_shared<SystemProxyPlatform>();
  return instance;
}
}  // namespace

std::optional<bool> SystemProxyPlatform::startProxy(int port, const QStringList& bypassDomain) {
  return platform::system_proxy::start(port, bypassDomain);
}

std::optional<bool> SystemProxyPlatform::stopProxy() { return platform::system_proxy::stop(); }

std::optional<bool> Proxy::startProxy(int port, const QStringList& bypassDomain) {
  return platform().startProxy(port, bypassDomain);
}

std::optional<bool> Proxy::stopProxy() { return platform().stopProxy(); }

void Proxy::setPlatform(std::shared_ptr<ProxyPlatform> platform) {
  // Null is ignored, which keeps the dereference in platform() valid.
  if (platform) current() = std::move(platform);
}

// Don't hold the reference across setPlatform, which may destroy the object.
ProxyPlatform& Proxy::platform() { return *current(); }

Proxy& proxy() {
  static Proxy instance;
  return instance;
}

void registerAsSystemProxySink() {
  // The platform is looked up on each call, so one set after registration still takes effect.
  setSystemProxySink({[](int port, const QStringList& bypassDomain) {
                        return proxy().startProxy(port, bypassDomain).value_or(false);
                      },
                      [] { return proxy().stopProxy().value_or(false); }});
}

}  // namespace proxy_plugin
