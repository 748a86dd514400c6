#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// One network interface with the addresses it reports.
struct NetworkInterfaceInfo {
  QString name;
  QList<QHostAddress> addresses;
};

namespace NetworkInterfaceExt {

// Some address is IPv4.
[[nodiscard]] bool includesIPv4(const NetworkInterfaceInfo& interface);
// The lower-cased name contains "wlan" or "wi-fi", or is "en0" or "eth0".
[[nodiscard]] bool isWifi(const NetworkInterfaceInfo& interface);

// The interfaces that are up, without loopback and link-local addresses, in the
// order the system lists them.
[[nodiscard]] QList<NetworkInterfaceInfo> list();

// The preferred address text: Wi-Fi interfaces before others, then those with an
// IPv4 address; the first interface with an address gives its first address,
// IPv4 first. "" when no interface has one.
[[nodiscard]] QString preferredAddress(const QList<NetworkInterfaceInfo>& interfaces);

}  // namespace NetworkInterfaceExt
