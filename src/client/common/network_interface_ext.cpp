/*
 * Chooses one address text from a set of network interfaces. list() reads the usable interfaces
 * from the system, while preferredAddress() works on the list it is given and asks the system
 * nothing.
 */
#include "common/network_interface_ext.h"

#include <QNetworkInterface>
#include <algorithm>

namespace NetworkInterfaceExt {

bool includesIPv4(const NetworkInterfaceInfo& interface) {
  return std::any_of(interface.addresses.begin(), interface.addresses.end(),
                     [](const QHostAddress& address) { return address.protocol() == QAbstractSocket::IPv4Protocol; });
}

bool isWifi(const NetworkInterfaceInfo& interface) {
  const auto name = interface.name.toLower();
  // "Wi-Fi 2" matches by its part, but the last two names must match whole: "eth0" counts, "eth1"
  // does not.
  return name.contains(QLatin1String("wlan")) || name.contains(QLatin1String("wi-fi")) || name == QLatin1String("en0") ||
         name == QLatin1String("eth0");
}

QList<NetworkInterfaceInfo> list() {
  QList<NetworkInterfaceInfo> result;
  for (const auto& interface : QNetworkInterface::allInterfaces()) {
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack)) continue;
    NetworkInterfaceInfo info{interface.humanReadableName(), {}};
    for (const auto& entry : interface.addressEntries()) {
      const auto address = entry.ip();
      if (address.isNull() || address.isLoopback() || address.isLinkLocal()) continue;
      info.addresses.append(address);
    }
    // An interface whose addresses were all skipped is left out.
    if (!info.addresses.isEmpty()) result.append(std::move(info));
  }
  return result;
}

QString preferredAddress(const QList<NetworkInterfaceInfo>& interfaces) {
  auto ordered = interfaces;
  // The sort is stable, so interfaces of equal rank keep the order they came in.
  std::stable_sort(ordered.begin(), ordered.end(), [](const NetworkInterfaceInfo& a, const NetworkInterfaceInfo& b) {
    // Wi-Fi weighs more than IPv4: Wi-Fi with IPv4 ranks 0, Wi-Fi without it 1, others with IPv4 2
    // and the rest 3. A Wi-Fi interface with only IPv6 thus comes before a wired one with IPv4.
    const auto rank = [](const NetworkInterfaceInfo& i) { return (isWifi(i) ? 0 : 2) + (includesIPv4(i) ? 0 : 1); };
    return rank(a) < rank(b);
  });
  for (const auto& interface : ordered) {
    if (interface.addresses.isEmpty()) continue;
    auto addresses = interface.addresses;
    std::stable_sort(addresses.begin(), addresses.end(), [](const QHostAddress& a, const QHostAddress& b) {
      return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
    });
    auto address = addresses.front();
    // toString() would append an IPv6 scope after a percent sign, so it is removed first.
    address.setScopeId({});
    return address.toString();
  }
  return {};
}

}  // namespace NetworkInterfaceExt
