#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "kernel_config/kernel_config.h"
#include "kernel_config_fixtures.h"

namespace {

// Each case: a profile as the kernel gives it, a change of the inputs, and the
// parts of the written document that must come out (read back from the YAML
// file). `keys` is the expected top-level key order when given.
struct MergeCase {
  const char* name;
  Json profile;
  std::function<void(MergeInputs&)> change;
  std::vector<std::pair<std::string, Json>> expected;
  std::vector<std::string> keys = {};
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// Runs the merge and gives the document as a YAML reader sees the written file.
Json mergeAndReadBack(const Json& profile, const MergeInputs& inputs) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("config.yaml"));
  const Json merged = kernelconfig::mergeConfig(profile, inputs);
  const QString error = kernelconfig::writeConfigFile(path, merged);
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
  const Json back = readYamlFile(path);
  // The file holds the same tree, in the same order, as the merge made.
  EXPECT_EQ(back.dump(), merged.dump());
  return back;
}

class MergeCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCases, WritesTheExpectedParts) {
  const auto& c = GetParam();
  MergeInputs inputs = testMergeInputs();
  if (c.change) c.change(inputs);
  const Json document = mergeAndReadBack(c.profile, inputs);
  for (const auto& [pointer, value] : c.expected) {
    const Json::json_pointer at(pointer);
    ASSERT_TRUE(document.contains(at)) << pointer << " missing in " << document.dump();
    EXPECT_EQ(document.at(at).dump(), value.dump()) << pointer;
  }
  if (!c.keys.empty()) {
    EXPECT_EQ(topLevelKeys(document), c.keys);
  }
}

const Json kDnsOn = Json::parse(R"({"enable":true,"listen":"127.0.0.1:53","nameserver":["1.1.1.1"]})");
const Json kPatchNameservers = Json::parse(R"(["https://dns.test/dns-query","system://"])");

INSTANTIATE_TEST_SUITE_P(
    Table, MergeCases,
    ::testing::Values(
        // DNS: the profile's own section stays only while override-DNS is off and it is enabled.
        MergeCase{"ProfileDnsKeptWhenEnabled", {{"dns", kDnsOn}}, nullptr, {{"/dns", kDnsOn}}},
        MergeCase{"ProfileDnsGetsSystemDnsAppended",
                  {{"dns", kDnsOn}},
                  [](MergeInputs& in) { in.appendSystemDns = true; },
                  {{"/dns/nameserver", Json::parse(R"(["1.1.1.1","system://"])")}, {"/dns/listen", "127.0.0.1:53"}}},
        MergeCase{"SystemDnsNotAppendedTwice",
                  {{"dns", Json::parse(R"({"enable":true,"nameserver":["system://","1.1.1.1"]})")}},
                  [](MergeInputs& in) { in.appendSystemDns = true; },
                  {{"/dns/nameserver", Json::parse(R"(["system://","1.1.1.1"])")}}},
        MergeCase{"NoProfileDnsTakesPatchWithSystemDnsLast", Json::object(), nullptr,
                  {{"/dns/nameserver", kPatchNameservers}, {"/dns/enable", true}}},
        MergeCase{"PatchDnsWithAppendFlagHasSystemDnsOnce", Json::object(),
                  [](MergeInputs& in) { in.appendSystemDns = true; }, {{"/dns/nameserver", kPatchNameservers}}},
        MergeCase{"DisabledProfileDnsReplaced",
                  {{"dns", Json::parse(R"({"enable":false,"nameserver":["9.9.9.9"],"x":1})")}}, nullptr,
                  {{"/dns/nameserver", kPatchNameservers}, {"/dns/fake-ip-range", "198.18.0.1/16"}}},
        MergeCase{"OverrideReplacesEnabledProfileDnsUnchanged",
                  {{"dns", kDnsOn}},
                  [](MergeInputs& in) { in.overrideDns = true; },
                  {{"/dns/nameserver", Json::parse(R"(["https://dns.test/dns-query"])")},
                   {"/dns/nameserver-policy", Json::parse(R"({"+.corp.test":["10.0.0.1","10.0.0.2"],)"
                                                          R"("geosite:cn":"https://doh.test/dns-query"})")}}},
        MergeCase{"OverrideWithDisabledProfileDnsAppendsSystemDns",
                  {{"dns", Json::parse(R"({"enable":false})")}},
                  [](MergeInputs& in) { in.overrideDns = true; }, {{"/dns/nameserver", kPatchNameservers}}},
        // The DNS listener stays on loopback unless the LAN is allowed.
        MergeCase{"DnsListenerOnLoopbackWithoutLan", Json::object(), nullptr, {{"/dns/listen", "127.0.0.1:1053"}}},
        MergeCase{"DnsListenerOnEveryInterfaceWithLan", Json::object(),
                  [](MergeInputs& in) { in.patch.allowLan = true; },
                  {{"/dns/listen", "0.0.0.0:1053"}, {"/allow-lan", true}}},
        MergeCase{"ProfileIpv6ListenerMovedToLoopback",
                  {{"dns", Json::parse(R"({"enable":true,"listen":"[::]:53"})")}}, nullptr,
                  {{"/dns/listen", "127.0.0.1:53"}}},
        // Hosts: several addresses become a list, one stays the text as written; profile entries stay.
        MergeCase{"HostsSplitAndMerged",
                  {{"hosts", Json::parse(R"({"c.test":"4.4.4.4","a.test":"9.9.9.9"})")}},
                  [](MergeInputs& in) {
                    in.patch.hosts = TextMap{{QStringLiteral("a.test"), QStringLiteral("1.1.1.1;2.2.2.2")},
                                             {QStringLiteral("b.test"), QStringLiteral(" 3.3.3.3 ")}};
                  },
                  {{"/hosts", Json::parse(R"({"c.test":"4.4.4.4","a.test":["1.1.1.1","2.2.2.2"],"b.test":" 3.3.3.3 "})")}}},
        // Sniffer ports: lists of numbers become lists of texts; a text stays.
        MergeCase{"SnifferPortsAsTexts",
                  {{"sniffer", Json::parse(R"({"enable":true,"sniff":{"HTTP":{"ports":[80,8080]},)"
                                           R"("TLS":{"ports":"443"},"QUIC":null}})")}},
                  nullptr,
                  {{"/sniffer", Json::parse(R"({"enable":true,"sniff":{"HTTP":{"ports":["80","8080"]},)"
                                            R"("TLS":{"ports":"443"},"QUIC":null}})")}}},
        // Providers: only http providers with a URL get the client's file location.
        MergeCase{"ProviderPaths",
                  {{"proxy-providers", Json::parse(R"({"sub":{"type":"http","url":"https://sub.test/p","path":"./x.yaml"},)"
                                                   R"("nourl":{"type":"http","path":"./own.yaml"},)"
                                                   R"("local":{"type":"file","url":"https://sub.test/p","path":"./f.yaml"}})")},
                   {"rule-providers", Json::parse(R"({"ads":{"type":"http","behavior":"domain","url":"https://rules.test/r"}})")}},
                  nullptr,
                  {{"/proxy-providers/sub/path", "/home/u/profiles/providers/p1/proxies/6e57aff0d53f849cd711d5276941b285"},
                   {"/proxy-providers/nourl/path", "./own.yaml"},
                   {"/proxy-providers/local/path", "./f.yaml"},
                   {"/rule-providers/ads", Json::parse(R"({"type":"http","behavior":"domain","url":"https://rules.test/r",)"
                                                       R"("path":"/home/u/profiles/providers/p1/rules/c48a6433eab36497fe7b04dae8a93474"})")}}},
        // Added rules: a MATCH target (any case) takes the profile's last MATCH target.
        MergeCase{"MatchTargetFromLastProfileMatch",
                  {{"rules", Json::parse(R"(["MATCH,Early","DOMAIN,a.test,DIRECT","MATCH,Proxy"])")}},
                  [](MergeInputs& in) {
                    in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DOMAIN,x.test,match")},
                                     Rule{QStringLiteral("2"), QStringLiteral("IP-CIDR,10.0.0.0/8,Match,no-resolve")},
                                     Rule{QStringLiteral("3"), QStringLiteral("DOMAIN,y.test,REJECT")}};
                  },
                  {{"/rules", Json::parse(R"(["DOMAIN,x.test,Proxy","IP-CIDR,10.0.0.0/8,Proxy,no-resolve",)"
                                          R"("DOMAIN,y.test,REJECT","MATCH,Early","DOMAIN,a.test,DIRECT","MATCH,Proxy"])")}}},
        MergeCase{"LaterMatchWithoutTargetIsSkipped",
                  {{"rules", Json::parse(R"(["MATCH,Early","MATCH,"])")}},
                  [](MergeInputs& in) { in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DOMAIN,x.test,MATCH")}}; },
                  {{"/rules", Json::parse(R"(["DOMAIN,x.test,Early","MATCH,Early","MATCH,"])")}}},
        MergeCase{"NoProfileMatchKeepsAddedLine",
                  {{"rules", Json::parse(R"(["DOMAIN,a.test,DIRECT"])")}},
                  [](MergeInputs& in) { in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DOMAIN,x.test,match")}}; },
                  {{"/rules", Json::parse(R"(["DOMAIN,x.test,match","DOMAIN,a.test,DIRECT"])")}}},
        // An added rule stored with a line break (the rule dialog of older versions took one) names no
        // rule the kernel could read: it is left out, the others stay.
        MergeCase{"AnAddedRuleOfSeveralLinesIsLeftOut",
                  {{"rules", Json::parse(R"(["MATCH,DIRECT"])")}},
                  [](MergeInputs& in) {
                    in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DOMAIN,a.test\nb.test,DIRECT")},
                                     Rule{QStringLiteral("2"), QStringLiteral("DOMAIN,c.test,REJECT")}};
                  },
                  {{"/rules", Json::parse(R"(["DOMAIN,c.test,REJECT","MATCH,DIRECT"])")}}},
        // Keys the profile has keep their place with the client's values; "rules" goes last.
        MergeCase{"ProfileKeysKeepTheirPlace",
                  {{"rules", Json::parse(R"(["MATCH,DIRECT"])")}, {"mode", "global"}, {"mixed-port", 1234},
                   {"tun", nullptr}, {"profile", Json::parse(R"({"store-selected":true,"store-fake-ip":true})")}},
                  [](MergeInputs& in) { in.patch.mode = Mode::direct; },
                  {{"/mode", "direct"},
                   {"/mixed-port", 7890},
                   {"/profile", Json::parse(R"({"store-selected":false,"store-fake-ip":true})")},
                   {"/tun/auto-route", true}},
                  {"mode", "mixed-port", "tun", "profile", "external-controller", "external-ui", "interface-name",
                   "external-ui-url", "tcp-concurrent", "unified-delay", "ipv6", "log-level", "keep-alive-interval",
                   "port", "socks-port", "redir-port", "tproxy-port", "find-process-mode", "allow-lan",
                   "geodata-loader", "geox-url", "global-ua", "hosts", "dns", "rules"}},
        // An open control API gets the stored secret, right after its address.
        MergeCase{"OpenControllerWithSecret", Json::object(),
                  [](MergeInputs& in) {
                    in.patch.externalController = ExternalControllerStatus::open;
                    in.patch.secret = QStringLiteral("0123456789abcdef0123456789abcdef");
                  },
                  {{"/external-controller", "127.0.0.1:9090"}, {"/secret", "0123456789abcdef0123456789abcdef"}},
                  {"external-controller", "secret", "external-ui", "interface-name", "external-ui-url",
                   "tcp-concurrent", "unified-delay", "ipv6", "log-level", "keep-alive-interval", "mixed-port", "port",
                   "socks-port", "redir-port", "tproxy-port", "find-process-mode", "allow-lan", "mode", "tun",
                   "geodata-loader", "profile", "geox-url", "global-ua", "hosts", "dns", "rules"}},
        MergeCase{"PatchUserAgentWins", Json::object(),
                  [](MergeInputs& in) { in.patch.globalUa = QStringLiteral("custom/2"); }, {{"/global-ua", "custom/2"}}},
        // User text that looks like YAML syntax reaches the file as text.
        MergeCase{"UserTextStaysText", Json::object(),
                  [](MergeInputs& in) {
                    in.patch.hosts = TextMap{{QStringLiteral("evil: {x"), QStringLiteral("true")},
                                             {QStringLiteral("n.test"), QStringLiteral("1.2.3.4\nmode: global")}};
                  },
                  {{"/hosts", Json::parse(R"({"evil: {x":"true","n.test":["1.2.3.4","mode:","global"]})")},
                   {"/mode", "rule"}}},
        // Texts stored with line breaks (fields of older versions took them) reach the kernel one line each:
        // a value's lines are more addresses, a list entry's lines more entries; a key or a single setting
        // of several lines names nothing: the entry goes, the setting takes its default.
        MergeCase{"StoredLineBreaksReachTheKernelAsLines", Json::object(),
                  [](MergeInputs& in) {
                    in.patch.hosts = TextMap{{QStringLiteral("d.test"), QStringLiteral("5.5.5.5\n6.6.6.6")},
                                             {QStringLiteral("e.test\r\n"), QStringLiteral("7.7.7.7\n")},
                                             {QStringLiteral("two\nnames"), QStringLiteral("8.8.8.8")}};
                    in.patch.dns.nameserverPolicy = TextMap{{QStringLiteral("+.x.test"), QStringLiteral("1.1.1.1\n8.8.8.8")}};
                    in.patch.dns.fakeIpFilter = {QStringLiteral("*.example\n*.test"), QStringLiteral("*.lan")};
                    in.patch.dns.nameserver = {QString::fromUtf8("tls://1.1.1.1\u2028tls://8.8.8.8")};
                    in.patch.dns.listen = QStringLiteral("0.0.0.0:1053\n");
                    in.patch.dns.fakeIpRange = QStringLiteral("198.18.0.1/16\n10.0.0.0/8");
                    in.patch.geoXUrl.geoip = QStringLiteral("https://geo.test/a.dat\nhttps://geo.test/b.dat");
                  },
                  {{"/hosts", Json::parse(R"({"d.test":["5.5.5.5","6.6.6.6"],"e.test":"7.7.7.7"})")},
                   {"/dns/nameserver-policy", Json::parse(R"({"+.x.test":["1.1.1.1","8.8.8.8"]})")},
                   {"/dns/fake-ip-filter", Json::parse(R"(["*.example","*.test","*.lan"])")},
                   {"/dns/nameserver", Json::parse(R"(["tls://1.1.1.1","tls://8.8.8.8","system://"])")},
                   {"/dns/listen", "127.0.0.1:1053"},
                   {"/dns/fake-ip-range", "198.18.0.1/16"},
                   {"/geox-url/geoip", GeoXUrl{}.geoip.toStdString()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every spelling of "every interface" keeps the DNS listener on loopback while
// the LAN is shut out; another address, or an allowed LAN, keeps it as written.
TEST(MergeConfig, TheDnsListenerOnEveryInterfaceInAnySpellingMovesToLoopbackWithoutLan) {
  const struct {
    const char* listen;
    const char* withoutLan;
  } cases[] = {
      {"0.0.0.0:1053", "127.0.0.1:1053"},
      {":1053", "127.0.0.1:1053"},
      {"*:1053", "127.0.0.1:1053"},
      {"[::]:53", "127.0.0.1:53"},
      {":::53", "127.0.0.1:53"},
      {"[0:0:0:0:0:0:0:0]:1053", "127.0.0.1:1053"},
      {"[0:0::0]:1053", "127.0.0.1:1053"},
      {"[0000::]:1053", "127.0.0.1:1053"},
      {"[::ffff:0.0.0.0]:1053", "127.0.0.1:1053"},
      {" 0.0.0.0 :1053", "127.0.0.1:1053"},
      // Not every interface: kept as written.
      {"127.0.0.1:1053", "127.0.0.1:1053"},
      {"192.168.1.2:53", "192.168.1.2:53"},
      {"[::1]:53", "[::1]:53"},
      {"[fe80::1]:53", "[fe80::1]:53"},
      {"localhost:53", "localhost:53"},
      {"0.0.0.1:53", "0.0.0.1:53"},
      {"1053", "1053"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen);
    for (const bool lan : {false, true}) {
      MergeInputs inputs = testMergeInputs();
      inputs.patch.allowLan = lan;
      inputs.overrideDns = true;
      inputs.patch.dns.listen = QString::fromLatin1(c.listen);
      const Json document = kernelconfig::mergeConfig(Json::object(), inputs);
      EXPECT_EQ(document["dns"]["listen"], lan ? c.listen : c.withoutLan) << (lan ? "LAN allowed" : "LAN shut out");
    }
  }
}

// The whole document for a profile that has neither "tun", "dns", "hosts" nor
// "profile": every key and value, in order, as the kernel reads the file.
TEST(MergeConfig, MinimalProfileGivesTheWholeDocument) {
  const Json profile = Json::parse(R"({"proxies":[{"name":"a","type":"ss","server":"s.test","port":443}],)"
                                   R"("rules":["MATCH,DIRECT"]})");
  const Json expected = Json::parse(R"({
    "proxies": [{"name": "a", "type": "ss", "server": "s.test", "port": 443}],
    "external-controller": "",
    "external-ui": "",
    "interface-name": "",
    "external-ui-url": "",
    "tcp-concurrent": true,
    "unified-delay": true,
    "ipv6": true,
    "log-level": "error",
    "keep-alive-interval": 30,
    "mixed-port": 7890,
    "port": 0,
    "socks-port": 0,
    "redir-port": 0,
    "tproxy-port": 0,
    "find-process-mode": "always",
    "allow-lan": false,
    "mode": "rule",
    "tun": {"enable": false, "device": "lumvik", "dns-hijack": ["any:53"], "stack": "mixed",
            "route-address": [], "auto-route": true},
    "geodata-loader": "memconservative",
    "profile": {"store-selected": false},
    "geox-url": {"mmdb": "https://geo.test/geoip.metadb", "asn": "https://geo.test/GeoLite2-ASN.mmdb",
                 "geoip": "https://geo.test/geoip.dat", "geosite": "https://geo.test/geosite.dat"},
    "global-ua": "norvale-test/1.0",
    "hosts": {},
    "dns": {
      "enable": true,
      "listen": "127.0.0.1:1053",
      "prefer-h3": false,
      "use-hosts": true,
      "use-system-hosts": true,
      "respect-rules": false,
      "ipv6": false,
      "default-nameserver": ["10.0.0.53"],
      "enhanced-mode": "fake-ip",
      "fake-ip-range": "198.18.0.1/16",
      "fake-ip-filter": ["*.lan"],
      "nameserver-policy": {"+.corp.test": ["10.0.0.1", "10.0.0.2"], "geosite:cn": "https://doh.test/dns-query"},
      "nameserver": ["https://dns.test/dns-query", "system://"],
      "fallback": ["tls://1.1.1.1"],
      "proxy-server-nameserver": ["https://dns.test/dns-query"],
      "fallback-filter": {"geoip": true, "geoip-code": "CN", "geosite": ["gfw"], "ipcidr": ["240.0.0.0/4"],
                          "domain": ["+.example.com"]}
    },
    "rules": ["MATCH,DIRECT"]
  })");
  const Json document = mergeAndReadBack(profile, testMergeInputs());
  EXPECT_EQ(document, expected);
  // Same order of keys at every depth.
  EXPECT_EQ(document.dump(), expected.dump());
}

// The test URL the kernel is set up with is one line, also when an older
// version stored it with line breaks: its one line, else the default.
TEST(MergeConfig, TheSetUpTestUrlIsOneLine) {
  const struct {
    QString stored;
    QString given;
  } cases[] = {
      {QStringLiteral("https://a.test/204"), QStringLiteral("https://a.test/204")},
      {QStringLiteral("https://a.test/204\r\n"), QStringLiteral("https://a.test/204")},
      {QStringLiteral("https://a.test/204\nhttps://b.test/204"), AppSettingProps::defaultTestUrl()},
  };
  for (const auto& c : cases) {
    Config config;
    config.appSetting.testUrl = c.stored;
    EXPECT_EQ(kernelconfig::getSetupParams(config).testUrl, c.given) << c.stored.toStdString();
  }
}

TEST(MergeConfig, WithoutAddedRulesTheProfileListStaysAsItIs) {
  EXPECT_EQ(mergeAndReadBack(Json::object(), testMergeInputs())["rules"], Json::array());
  const Json rules = Json::parse(R"(["DOMAIN,a.test,DIRECT","MATCH,Proxy"])");
  EXPECT_EQ(mergeAndReadBack({{"rules", rules}}, testMergeInputs())["rules"], rules);
}

// The control API is opened only with the secret stored with the settings:
// every set-up writes the same one, and none is made up here.
TEST(MergeConfig, AnOpenControllerTakesTheStoredSecretAndIsRefusedWithoutOne) {
  MergeInputs inputs = testMergeInputs();
  inputs.patch.externalController = ExternalControllerStatus::open;
  inputs.patch.secret = KarvoConfig::newSecret();
  const auto first = kernelconfig::mergeConfig(Json::object(), inputs)["secret"];
  const auto second = kernelconfig::mergeConfig(Json::object(), inputs)["secret"];
  EXPECT_EQ(first, inputs.patch.secret->toStdString());
  EXPECT_EQ(first, second);
  for (const auto& weak : {std::optional<QString>(), std::optional<QString>(QStringLiteral("s3cr3t"))}) {
    inputs.patch.secret = weak;
    EXPECT_THROW(static_cast<void>(kernelconfig::mergeConfig(Json::object(), inputs)), KernelConfigError);
  }
  // A closed API writes no secret, stored or not.
  MergeInputs closed = testMergeInputs();
  closed.patch.secret = KarvoConfig::newSecret();
  EXPECT_FALSE(kernelconfig::mergeConfig(Json::object(), closed).contains("secret"));
}

struct FailureCase {
  const char* name;
  Json profile;
  std::function<void(MergeInputs&)> change;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MergeFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MergeFailures, FailWithAText) {
  const auto& c = GetParam();
  MergeInputs inputs = testMergeInputs();
  if (c.change) c.change(inputs);
  try {
    (void)kernelconfig::mergeConfig(c.profile, inputs);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeFailures,
    ::testing::Values(
        FailureCase{"AddedRuleWithOneToken", Json::object(),
                    [](MergeInputs& in) { in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DIRECT")}}; }},
        // Looking for the match target reads profile lines from the end until one has a target.
        FailureCase{"ProfileLineReadForMatchTarget", {{"rules", Json::parse(R"(["MATCH,Proxy","broken"])")}},
                    [](MergeInputs& in) { in.addedRules = {Rule{QStringLiteral("1"), QStringLiteral("DOMAIN,x,MATCH")}}; }},
        FailureCase{"RulesNotAList", {{"rules", "MATCH,DIRECT"}}, nullptr},
        FailureCase{"ProfileIdNotAPathPart", Json::object(), [](MergeInputs& in) { in.profileId = QStringLiteral("../x"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
