/*
 * Checks how a network interface is classified and which address is chosen out of several
 * interfaces. The first two tests feed hand-built records, so their outcome does not depend on the
 * machine. The last one asks the real system and can check only properties that hold whatever the
 * network is.
 */
#include <gtest/gtest.h>

#include "common/network_interface_ext.h"
#include "common/utils.h"

namespace {

NetworkInterfaceInfo make(const QString& name, const QStringList& addresses) {
  NetworkInterfaceInfo info{name, {}};
  for (const auto& address : addresses) info.addresses.append(QHostAddress(address));
  return info;
}

TEST(NetworkInterfaceExtTest, Kinds) {
  // The records carry no addresses, so the name alone decides: eth0 counts as Wi-Fi while eth1
  // does not.
  const std::pair<QString, bool> names[] = {{"wlan0", true}, {"Wi-Fi", true}, {"en0", true},  {"eth0", true},
                                            {"eth1", false}, {"Ethernet", false}, {"WLAN 2", true}};
  for (const auto& [name, wifi] : names) EXPECT_EQ(NetworkInterfaceExt::isWifi(make(name, {})), wifi) << name.toStdString();
  EXPECT_TRUE(NetworkInterfaceExt::includesIPv4(make("x", {"fd00::1", "10.0.0.2"})));
  EXPECT_FALSE(NetworkInterfaceExt::includesIPv4(make("x", {"fd00::1"})));
}

TEST(NetworkInterfaceExtTest, PreferredAddress) {
  struct Case {
    const char* name;
    QList<NetworkInterfaceInfo> interfaces;
    QString expected;
  };
  const Case cases[] = {
      {"nothing", {}, ""},
      {"no addresses", {make("eth1", {})}, ""},
      {"Wi-Fi first", {make("eth1", {"10.0.0.2"}), make("wlan0", {"192.168.1.5"})}, "192.168.1.5"},
      {"IPv4 interfaces before IPv6-only ones", {make("eth1", {"fd00::1"}), make("eth2", {"10.0.0.3"})}, "10.0.0.3"},
      {"Wi-Fi beats IPv4", {make("eth1", {"10.0.0.2"}), make("wlan0", {"fd00::5"})}, "fd00::5"},
      {"IPv4 address first", {make("eth1", {"fd00::1", "10.0.0.2"})}, "10.0.0.2"},
      {"ties keep their order", {make("eth1", {"10.0.0.1"}), make("eth2", {"10.0.0.2"})}, "10.0.0.1"},
      {"an interface without addresses is passed over", {make("wlan0", {}), make("eth1", {"10.0.0.2"})}, "10.0.0.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(NetworkInterfaceExt::preferredAddress(c.interfaces), c.expected) << c.name;
}

TEST(NetworkInterfaceExtTest, ListLeavesOutLoopbackAndLinkLocal) {
  for (const auto& interface : NetworkInterfaceExt::list()) {
    EXPECT_FALSE(interface.addresses.isEmpty());
    for (const auto& address : interface.addresses) {
      EXPECT_FALSE(address.isLoopback()) << address.toString().toStdString();
      EXPECT_FALSE(address.isLinkLocal()) << address.toString().toStdString();
    }
  }
  // An empty text is accepted, for a machine with no usable address; otherwise the text must parse
  // as an address.
  const auto address = Utils::getLocalIpAddress();
  EXPECT_TRUE(address.isEmpty() || !QHostAddress(address).isNull()) << address.toStdString();
}

}  // namespace
