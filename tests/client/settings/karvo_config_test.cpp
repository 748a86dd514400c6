/*
 * Pins the JSON form of the kernel settings and of their tun, proxy group and DNS parts: which
 * keys are written, how missing, null and wrongly typed values are read, and what counts as equal.
 * JSON text goes through karvoConfigTestParse into the readers, and the result is compared with a
 * default-built object or with single fields. Faults have different reach: some values fall back
 * alone, a bad member can reset its whole section, and others throw JsonReadError for the complete
 * overlay.
 */
#include <gtest/gtest.h>

#include "models/dns.h"
#include "models/karvo_config.h"

namespace {

Json karvoConfigTestParse(const char* text) { return jsonio::parse(text); }

TEST(KarvoConfig, EmptyObjectAndRoundTripGiveTheDefault) {
  EXPECT_EQ(KarvoConfig::fromJson(Json::object()), KarvoConfig{});
  EXPECT_EQ(KarvoConfig::fromJson(KarvoConfig{}.toJson()), KarvoConfig{});

  KarvoConfig changed;
  changed.mixedPort = 7891;
  changed.mode = Mode::global;
  changed.findProcessMode = FindProcessMode::off;
  changed.externalController = ExternalControllerStatus::open;
  changed.secret = KarvoConfig::newSecret();
  changed.globalUa = QStringLiteral("ua/1");
  changed.rule = {QStringLiteral("MATCH,DIRECT")};
  changed.hosts.set(QStringLiteral("b.example"), QStringLiteral("10.0.0.2"));
  changed.hosts.set(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
  changed.proxyGroups = {ProxyGroup{QStringLiteral("g"), GroupType::URLTest, std::vector{QStringLiteral("p")}}};
  changed.proxyGroups[0].expectedStatus = Json("204/200");
  changed.tun.enable = true;
  changed.dns.enhancedMode = DnsMode::redirHost;
  // Going through dump and parse, and not only through toJson and fromJson, shows that the values
  // also survive as text.
  EXPECT_EQ(KarvoConfig::fromJson(jsonio::parse(changed.toJson().dump())), changed);
}

TEST(KarvoConfig, WritesKebabKeysInDeclaredOrder) {
  const Json json = KarvoConfig{}.toJson();
  std::vector<std::string> keys;
  // items() walks the object in its stored order, so comparing the vectors checks the order as
  // well as the set of keys. A key that is added, dropped, renamed or moved fails the test.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  const std::vector<std::string> expected{
      "mixed-port", "socks-port",     "port", "redir-port", "tproxy-port", "mode", "allow-lan",
      "log-level",  "ipv6",           "find-process-mode", "keep-alive-interval", "unified-delay",
      "tcp-concurrent", "tun",        "dns", "geox-url", "geodata-loader", "proxy-groups", "rule",
      "global-ua",  "external-controller", "secret", "hosts"};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(json["global-ua"].is_null());
  EXPECT_EQ(json["external-controller"], "");
  EXPECT_TRUE(json["secret"].is_null());
  EXPECT_EQ(json["find-process-mode"], "always");
}

TEST(KarvoConfig, AControlApiSecretIsRandomHasAtLeast128BitsAndNeverReachesTheTextForm) {
  const QString first = KarvoConfig::newSecret();
  // With 4 bits in each character, 32 characters make the 128 bits that hasSecret asks for below.
  EXPECT_EQ(first.size(), 32);
  EXPECT_NE(first, KarvoConfig::newSecret());
  KarvoConfig config;
  EXPECT_FALSE(config.hasSecret());
  config.secret = QStringLiteral("short");
  EXPECT_FALSE(config.hasSecret()) << "fewer than 128 bits";
  config.secret = first;
  EXPECT_TRUE(config.hasSecret());
  EXPECT_FALSE(config.toString().contains(first));
}

TEST(KarvoConfig, HostsKeepTheirOrderButCompareAsEntries) {
  const auto read = KarvoConfig::fromJson(karvoConfigTestParse(R"({"hosts":{"z":"1","a":"2"}})"));
  EXPECT_EQ(read.toJson()["hosts"].dump(), R"({"z":"1","a":"2"})");
  // Both texts hold z=1 and a=2, in opposite order. They compare equal although the dump above
  // shows that the order is kept. Rules are a list in which the order counts, so exchanging a and
  // b makes the settings differ.
  EXPECT_EQ(read, KarvoConfig::fromJson(karvoConfigTestParse(R"({"hosts":{"a":"2","z":"1"}})")));
  EXPECT_NE(KarvoConfig::fromJson(karvoConfigTestParse(R"({"rule":["a","b"]})")),
            KarvoConfig::fromJson(karvoConfigTestParse(R"({"rule":["b","a"]})")));
}

// Which values read, which fall back and which fail the whole overlay.
TEST(KarvoConfig, ReaderCases) {
  struct Case {
    const char* json;
    bool fails;
    // Called only in rows where fails is false. The throwing rows leave it null, and calling an
    // empty std::function would throw std::bad_function_call.
    std::function<bool(const KarvoConfig&)> check;
    const char* fault;
  };
  // The depth of a fault decides its reach. A bad member inside the tun object gives Tun{} and
  // leaves mixedPort at the 1 that was read, while tun given as an array throws; dns follows the
  // same pattern. In geox-url a missing key is filled from the defaults on its own, but one
  // wrongly typed key resets the whole section.
  const Case cases[] = {
      {R"({"mixed-port":7890.9})", false, [](const KarvoConfig& c) { return c.mixedPort == 7890; },
       "real port not truncated"},
      {R"({"find-process-mode":"sometimes"})", false,
       [](const KarvoConfig& c) { return c.findProcessMode == FindProcessMode::always; },
       "unknown find-process-mode must read as always"},
      {R"({"mode":"fast"})", true, nullptr, "unknown mode must fail"},
      {R"({"log-level":"loud"})", true, nullptr, "unknown log level must fail"},
      {R"({"external-controller":"0.0.0.0:1"})", true, nullptr, "unknown controller text must fail"},
      {R"({"external-controller":""})", false,
       [](const KarvoConfig& c) { return c.externalController == ExternalControllerStatus::close; },
       "empty controller text is close"},
      {R"({"tun":{"enable":"yes"},"mixed-port":1})", false,
       [](const KarvoConfig& c) { return c.tun == Tun{} && c.mixedPort == 1; },
       "bad tun must give the whole default tun and keep the rest"},
      {R"({"tun":[]})", true, nullptr, "a tun array must fail the overlay"},
      {R"({"dns":"x"})", true, nullptr, "a dns text must fail the overlay"},
      {R"({"dns":{"enable":3},"port":2})", false, [](const KarvoConfig& c) { return c.dns == Dns{} && c.port == 2; },
       "bad dns must give the default dns"},
      {R"({"geox-url":{"mmdb":"m"}})", false,
       [](const KarvoConfig& c) { return c.geoXUrl.mmdb == "m" && c.geoXUrl.asn == GeoXUrl{}.asn; },
       "partial geox-url must keep the other defaults"},
      {R"({"geox-url":{"mmdb":1}})", false, [](const KarvoConfig& c) { return c.geoXUrl == GeoXUrl{}; },
       "bad geox-url must give its default"},
      {R"({"proxy-groups":[{"name":"g","type":"select"}]})", false,
       [](const KarvoConfig& c) { return c.proxyGroups.at(0).type == GroupType::Selector; },
       "select keyword reads as Selector"},
      {R"({"proxy-groups":[{"name":"g","type":"Selector"}]})", true, nullptr, "type names are not keywords"},
      {R"({"proxy-groups":[{"type":"select"}]})", true, nullptr, "a group without name must fail"},
      {R"({"rule":["a",1]})", true, nullptr, "a non-text rule line must fail"},
      {R"({"hosts":{"a":1}})", true, nullptr, "a non-text host address must fail"},
      {R"({"allow-lan":"true"})", true, nullptr, "a text for a boolean must fail"},
      {R"({"global-ua":null})", false, [](const KarvoConfig& c) { return !c.globalUa; }, "null ua is absent"},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_THROW(KarvoConfig::fromJson(karvoConfigTestParse(c.json)), JsonReadError) << c.fault;
    } else {
      EXPECT_TRUE(c.check(KarvoConfig::fromJson(karvoConfigTestParse(c.json)))) << c.fault;
    }
  }
}

TEST(KarvoConfig, ProxyGroupWritesKeywordsAndExpectedFilterKey) {
  ProxyGroup group{QStringLiteral("g"), GroupType::LoadBalance};
  // excludeFilter is written under expected-filter. The round trip at the end shows that the
  // reader takes the same key, so renaming it on one side only would lose the value.
  group.excludeFilter = QStringLiteral("HK");
  const Json json = group.toJson();
  EXPECT_EQ(json["type"], "load-balance");
  EXPECT_EQ(json["expected-filter"], "HK");
  EXPECT_FALSE(json.contains("exclude-filter"));
  // An interval that was not set is written as null instead of being left out, and the reader must
  // take that null back as not set.
  EXPECT_TRUE(json["interval"].is_null());
  EXPECT_EQ(ProxyGroup::fromJson(json), group);
}

TEST(Tun, RealTunRoutesAutomaticallyWithoutAddresses) {
  Tun stored;
  stored.enable = true;
  stored.device = QStringLiteral("utun");
  stored.stack = TunStack::gvisor;
  stored.routeAddress = {QStringLiteral("10.0.0.0/8")};
  for (const auto mode : {RouteMode::bypassPrivate, RouteMode::config}) {
    const Tun real = TunExt::getRealTun(stored, mode);
    EXPECT_TRUE(real.autoRoute);
    EXPECT_TRUE(real.routeAddress.empty());
    EXPECT_EQ(real.enable, stored.enable);
    EXPECT_EQ(real.device, stored.device);
    EXPECT_EQ(real.stack, stored.stack);
    EXPECT_EQ(real.dnsHijack, stored.dnsHijack);
  }
  EXPECT_EQ(Tun{}.toString(),
            "Tun(enable: false, device: lumvik, autoRoute: false, stack: TunStack.mixed, dnsHijack: [any:53], "
            "routeAddress: [])");
}

TEST(Dns, FallsBackWholeOnAnyFault) {
  // One bad member discards the good ones beside it: for {"nameserver":["a",1]} the readable "a"
  // is not kept either. Called directly, safeDnsFromJson also answers null and an array with the
  // defaults and does not throw.
  for (const char* json : {R"({})", R"({"enhanced-mode":"fakeIp"})", R"({"nameserver":["a",1]})",
                           R"({"nameserver-policy":{"a":1}})", R"({"fallback-filter":{"geoip":"no"}})",
                           R"({"fallback-filter":[]})", R"(null)", R"([])"})
    EXPECT_EQ(Dns::safeDnsFromJson(karvoConfigTestParse(json)), Dns{}) << json;

  const Dns disabled = Dns::safeDnsFromJson(karvoConfigTestParse(R"({"enable":false})"));
  Dns expected;
  expected.enable = false;
  EXPECT_EQ(disabled, expected);
  // A readable object overrides only the keys it has; the absent nameserver-policy keeps its three
  // default entries.
  EXPECT_EQ(disabled.nameserverPolicy.size(), 3u);
}

TEST(Dns, FallbackFilterFillsMissingKeys) {
  const auto filter = FallbackFilter::fromJson(karvoConfigTestParse(R"({"geoip":false})"));
  EXPECT_FALSE(filter.geoip);
  EXPECT_EQ(filter.geoipCode, "CN");
  EXPECT_EQ(filter.geosite, std::vector{QStringLiteral("gfw")});
  EXPECT_EQ(filter.ipcidr, std::vector{QStringLiteral("240.0.0.0/4")});
  EXPECT_EQ(filter.domain, FallbackFilter{}.domain);
}

TEST(Dns, WritesFakeIpAndComparesPoliciesAsEntries) {
  const Json json = Dns{}.toJson();
  EXPECT_EQ(json["enhanced-mode"], "fake-ip");
  EXPECT_EQ(json["listen"], "0.0.0.0:1053");
  // The count catches a key that is added to or dropped from the written form, which the checks of
  // single keys above would miss.
  EXPECT_EQ(json.size(), 16u);
  EXPECT_EQ(Dns::fromJson(json), Dns{});

  const Dns defaults;
  std::vector<TextMap::Entry> entries(defaults.nameserverPolicy.begin(), defaults.nameserverPolicy.end());
  Dns reordered;
  reordered.nameserverPolicy = {};
  // Walking the entries backwards sets the same pairs in the opposite order. The assertion on the
  // two dumps must come first: without a real difference in order, the equality after it would
  // show nothing.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) reordered.nameserverPolicy.set(it->first, it->second);
  ASSERT_NE(reordered.toJson().dump(), defaults.toJson().dump());
  EXPECT_EQ(reordered, Dns{});
  Dns swapped;
  // nameserver is a list, so its order is part of the value. The check needs at least two default
  // entries that differ from each other.
  std::swap(swapped.nameserver[0], swapped.nameserver[1]);
  EXPECT_NE(swapped, Dns{});
}

}  // namespace
