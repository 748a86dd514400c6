/*
 * Turns what Qt knows about the network into a list of connectivity kinds and hands it to a
 * handler on each change. NetworkConnectivitySource forwards Qt's change signals, which carry no
 * kinds; ConnectivityManager answers each by asking the source for its current state. That state
 * is gathered into a plain snapshot first, so the rules that map it to kinds need no live network.
 */
#include "manager/connectivity_manager.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <algorithm>

namespace {

bool isTunnel(const NetworkSnapshot::Interface& i) {
  static const QStringList prefixes{QStringLiteral("tun"), QStringLiteral("utun"), QStringLiteral("wg"),
                                    QStringLiteral("wintun")};
  // An adapter that exists but is down is no tunnel, whatever its type or name.
  if (!i.running) return false;
  if (i.virtualType) return true;
  const QString name = i.name.toLower();
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return name.startsWith(p); });
}

QString mediumName(QNetworkInformation::TransportMedium medium) {
  switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet: return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::WiFi: return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Cellular: return QStringLiteral("cellular");
    case QNetworkInformation::TransportMedium::Bluetooth: return QStringLiteral("bluetooth");
    case QNetworkInformation::TransportMedium::Unknown: break;
  }
  return {};
}

}  // namespace

// The medium gives exactly one kind, and a tunnel adds vpn after it: Wi-Fi with a running "wg0"
// gives wifi, then vpn. An unreachable network gives none alone, even if a tunnel interface still
// runs.
std::vector<ConnectivityKind> connectivityKinds(const NetworkSnapshot& snapshot) {
  if (!snapshot.reachable) return {ConnectivityKind::none};
  std::vector<ConnectivityKind> kinds;
  if (snapshot.medium == QLatin1String("ethernet")) kinds.push_back(ConnectivityKind::ethernet);
  else if (snapshot.medium == QLatin1String("wifi")) kinds.push_back(ConnectivityKind::wifi);
  else if (snapshot.medium == QLatin1String("cellular")) kinds.push_back(ConnectivityKind::mobile);
  else if (snapshot.medium == QLatin1String("bluetooth")) kinds.push_back(ConnectivityKind::bluetooth);
  else kinds.push_back(ConnectivityKind::other);
  if (std::any_of(snapshot.interfaces.begin(), snapshot.interfaces.end(), isTunnel))
    kinds.push_back(ConnectivityKind::vpn);
  return kinds;
}

NetworkConnectivitySource::NetworkConnectivitySource(QObject* parent) : ConnectivitySource(parent) {
  // The instance is null until a backend is loaded. If none can be loaded, nothing is connected
  // and changed is not emitted from here.
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return;
  auto* info = QNetworkInformation::instance();
  connect(info, &QNetworkInformation::reachabilityChanged, this, &ConnectivitySource::changed);
  connect(info, &QNetworkInformation::transportMediumChanged, this, &ConnectivitySource::changed);
}

std::vector<ConnectivityKind> NetworkConnectivitySource::current() const {
  NetworkSnapshot snapshot;
  // Without a backend the snapshot keeps its defaults, reachable with an empty medium, so the
  // result is other, plus vpn if a tunnel runs.
  if (const auto* info = QNetworkInformation::instance()) {
    const auto reachability = info->reachability();
    // Only a definite disconnection counts as unreachable; an unknown or merely local reachability
    // still passes as reachable.
    snapshot.reachable = reachability != QNetworkInformation::Reachability::Disconnected;
    snapshot.medium = mediumName(info->transportMedium());
  }
  for (const auto& i : QNetworkInterface::allInterfaces()) {
    if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    snapshot.interfaces.push_back({i.name(), i.type() == QNetworkInterface::Virtual,
                                   i.flags().testFlag(QNetworkInterface::IsRunning)});
  }
  return connectivityKinds(snapshot);
}

ConnectivityManager::ConnectivityManager(ConnectivitySource* source, Handler onConnectivityChanged, QObject* parent)
    : QObject(parent), source_(source), handler_(std::move(onConnectivityChanged)) {
  if (!source_) return;
  // With this object as the context, Qt drops the connection when either side is destroyed, so the
  // handler is not called after that.
  connect(source_, &ConnectivitySource::changed, this, [this] {
    if (source_ && handler_) handler_(source_->current());
  });
}
