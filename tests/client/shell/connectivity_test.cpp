/*
 * Checks how a network snapshot becomes a list of connectivity kinds, and how a manager passes a
 * source's changes to its handler. The first test calls the mapping directly on a table; the
 * second drives a manager through a fake source whose list the test sets.
 */
#include <gtest/gtest.h>

#include "manager/connectivity_manager.h"

namespace {

using Kinds = std::vector<ConnectivityKind>;

TEST(Connectivity, KindsFollowTheMediumAndRunningTunnels) {
  using I = NetworkSnapshot::Interface;
  struct Case {
    const char* what;
    NetworkSnapshot snapshot;
    Kinds expected;
  };
  // Interface fields read name, virtual, running. A running one adds vpn by either sign: "wintun"
  // by its name with virtual false, "Lumvik" by the flag alone. Unreachable yields just none,
  // despite wifi and a running tun0.
  const Case cases[] = {
      {"unreachable", {false, "wifi", {{"tun0", true, true}}}, {ConnectivityKind::none}},
      {"wifi alone", {true, "wifi", {{"wlan0", false, true}}}, {ConnectivityKind::wifi}},
      {"unknown medium", {true, "", {}}, {ConnectivityKind::other}},
      {"a running tunnel by name", {true, "ethernet", {I{"wintun", false, true}}},
       {ConnectivityKind::ethernet, ConnectivityKind::vpn}},
      {"a virtual adapter", {true, "cellular", {I{"Lumvik", true, true}}},
       {ConnectivityKind::mobile, ConnectivityKind::vpn}},
      {"a tunnel that is down is no VPN", {true, "ethernet", {I{"tun0", true, false}}}, {ConnectivityKind::ethernet}},
      {"names are matched at their start only", {true, "ethernet", {I{"eth-tun", false, true}}},
       {ConnectivityKind::ethernet}},
  };
  for (const auto& c : cases) EXPECT_EQ(connectivityKinds(c.snapshot), c.expected) << c.what;
}

class FakeSource final : public ConnectivitySource {
 public:
  [[nodiscard]] Kinds current() const override { return kinds; }
  void report(Kinds next) {
    // Stored before the signal, which carries no list, so a slot calling current() reads the new
    // kinds.
    kinds = std::move(next);
    Q_EMIT changed();
  }
  Kinds kinds{ConnectivityKind::wifi};
};

TEST(Connectivity, EveryChangeReachesTheHandlerUntilTheManagerGoes) {
  // Declared before the manager, which is given its address, so it is destroyed after it.
  FakeSource source;
  std::vector<Kinds> seen;
  auto manager = std::make_unique<ConnectivityManager>(&source, [&](const Kinds& kinds) { seen.push_back(kinds); });
  EXPECT_TRUE(seen.empty()) << "nothing at registration";
  source.report({ConnectivityKind::ethernet, ConnectivityKind::vpn});
  source.report({ConnectivityKind::none});
  // No event loop runs before this, so delivery must be synchronous.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Kinds{ConnectivityKind::ethernet, ConnectivityKind::vpn}));
  EXPECT_EQ(seen[1], Kinds{ConnectivityKind::none});
  manager.reset();
  source.report({ConnectivityKind::wifi});
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
