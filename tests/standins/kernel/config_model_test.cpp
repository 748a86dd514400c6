/*
 * Builds kernel configurations from YAML or JSON and checks the resulting groups, proxies,
 * providers, rules and settings, or the error that refuses them. One large profile, together with
 * a provider file placed in a temporary home folder, covers the accepted forms; short documents
 * cover defaults and refusals. buildConfig takes the parsed document and an optional home folder,
 * against which provider paths are resolved. The last tests check rule splitting and provider
 * reading on their own.
 */
#include "config_model.h"

#include "test_support.h"
#include "yaml_json.h"

#include <gtest/gtest.h>

namespace lumvik {
namespace {

// The groups are chosen to differ in how they find members: by name, through a provider with a
// filter, and by include-all. Proxy names Auto before Auto is defined, so references must not
// depend on order. The second proxy has its port as a quoted string, which must be accepted like a
// number.
const char* const kProfile = R"(
mode: global
log-level: warning
mixed-port: 7891
dns: {enable: true, enhanced-mode: fake-ip}
proxies:
  - {name: "HK 01", type: ss, server: hk.example.com, port: 8388, udp: true}
  - {name: "JP 01", type: vmess, server: jp.example.com, port: "443"}
proxy-providers:
  subs:
    type: file
    path: ./providers/subs.yaml
proxy-groups:
  - {name: Proxy, type: select, proxies: [Auto, "HK 01", DIRECT], icon: "https://icons.example.com/p.png"}
  - {name: Auto, type: url-test, proxies: ["HK 01", "JP 01"], url: "http://t.example.com/204"}
  - {name: Subs, type: select, use: [subs], filter: "(?i)^us"}
  - {name: Everything, type: fallback, include-all: true, hidden: true}
rules:
  - DOMAIN-SUFFIX,example.org,Proxy
  - AND,((DOMAIN,a.example),(NETWORK,UDP)),REJECT
  - MATCH,Proxy
)";

// One name starts with "us" and the other does not, so the Subs filter must keep the first and
// drop the second.
const char* const kProviderContent = R"(
proxies:
  - {name: "us 02", type: trojan, server: us.example.com, port: 443}
  - {name: "DE 01", type: http, server: de.example.com, port: 80}
)";

// Keeps the order of config.groups, so comparisons with the result check order as well as content.
std::vector<std::string> groupNames(const KernelConfig& config) {
  std::vector<std::string> names;
  for (const auto& group : config.groups) names.push_back(group.name);
  return names;
}

TEST(BuildConfig, ReadsGroupsProxiesProvidersAndSettings) {
  testing::TempDir home;
  // Must be written before buildConfig runs, since the provider's members are read from it while
  // the groups are being built.
  testing::writeFile(home.path() / "providers" / "subs.yaml", kProviderContent);
  const KernelConfig config = buildConfig(parseYaml(kProfile), home.path());

  // Groups keep the order of the profile, and the built-in GLOBAL is added at the end.
  EXPECT_EQ(groupNames(config), (std::vector<std::string>{"Proxy", "Auto", "Subs", "Everything", "GLOBAL"}));
  const GroupEntry* proxy = config.findGroup("Proxy");
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->kind, GroupKind::Selector);
  EXPECT_EQ(proxy->members, (std::vector<std::string>{"Auto", "HK 01", "DIRECT"}));
  EXPECT_EQ(proxy->icon, "https://icons.example.com/p.png");
  EXPECT_FALSE(proxy->hidden);
  EXPECT_EQ(config.findGroup("Auto")->testUrl, "http://t.example.com/204");
  EXPECT_EQ(config.findGroup("Subs")->members, std::vector<std::string>{"us 02"}) << "the case-free filter";
  EXPECT_TRUE(config.findGroup("Everything")->hidden);
  // Include-all brings in the profile's own proxies first and then the provider's, without other
  // groups or the built-in choices.
  EXPECT_EQ(config.findGroup("Everything")->members, (std::vector<std::string>{"HK 01", "JP 01", "us 02", "DE 01"}));

  // GLOBAL lists the built-in choices, every group and every proxy, providers' included.
  EXPECT_EQ(config.findGroup("GLOBAL")->members,
            (std::vector<std::string>{"DIRECT", "REJECT", "Proxy", "Auto", "Subs", "Everything", "HK 01", "JP 01",
                                      "us 02", "DE 01"}));

  // The profile's short type ss is turned into the name shown to clients.
  EXPECT_EQ(config.findProxy("HK 01")->type, "Shadowsocks");
  EXPECT_TRUE(config.findProxy("HK 01")->udp);
  EXPECT_EQ(config.findProxy("us 02")->type, "Trojan");
  EXPECT_EQ(config.findProxy("DIRECT")->type, "Direct");

  ASSERT_EQ(config.providers.size(), 1u);
  // The provider still counts both proxies: the filter narrows the group that uses it, not the
  // provider.
  EXPECT_EQ(config.providers[0].count(), 2u);
  EXPECT_EQ(config.providers[0].path, home.path() / "providers" / "subs.yaml");
  EXPECT_TRUE(config.providers[0].updatedAt.has_value());

  EXPECT_EQ(config.settings["mode"], "global");
  EXPECT_EQ(config.settings["log-level"], "warning");
  EXPECT_EQ(config.settings["mixed-port"], 7891);
  EXPECT_EQ(config.dnsMode, "fake-ip");
  ASSERT_EQ(config.rules.size(), 3u);
  // The commas inside the parentheses do not split the rule, so the target is the last field,
  // REJECT, and not a piece of the payload.
  EXPECT_EQ(config.rules[1].type, "AND");
  EXPECT_EQ(config.rules[1].target, "REJECT");
}

TEST(BuildConfig, AMissingProviderFileLeavesTheProviderEmpty) {
  testing::TempDir home;
  // Same profile, but no provider file in the home folder. This is accepted rather than thrown,
  // and updatedAt stays unset, which tells a provider that was never read from one that was read.
  const KernelConfig config = buildConfig(parseYaml(kProfile), home.path());
  EXPECT_EQ(config.providers[0].count(), 0u);
  EXPECT_FALSE(config.providers[0].updatedAt.has_value());
  EXPECT_TRUE(config.findGroup("Subs")->members.empty());
}

// Kernels read the mode without regard to case; public profiles often write it capitalised.
TEST(BuildConfig, ReadsTheModeWithoutRegardToCase) {
  // The first of each pair is what the profile says, the second the lower-case form that settings
  // must hold.
  for (const auto& [written, read] : std::vector<std::pair<std::string, std::string>>{
           {"Rule", "rule"}, {"GLOBAL", "global"}, {"Direct", "direct"}, {"rule", "rule"}}) {
    const KernelConfig config = buildConfig(Json{{"mode", written}}, std::nullopt);
    EXPECT_EQ(config.settings["mode"], read) << written;
  }
  // Ignoring case does not widen the set of modes: an unknown word is still refused.
  EXPECT_THROW((void)buildConfig(Json{{"mode", "Fast"}}, std::nullopt), ConfigError);
}

TEST(BuildConfig, AnEmptyDocumentHasOnlyTheBuiltInChoices) {
  const KernelConfig config = buildConfig(Json::object(), std::nullopt);
  EXPECT_EQ(groupNames(config), std::vector<std::string>{"GLOBAL"});
  EXPECT_EQ(config.findGroup("GLOBAL")->members, (std::vector<std::string>{"DIRECT", "REJECT"}));
}

TEST(BuildConfig, AConfiguredGlobalGroupReplacesTheBuiltInOne) {
  const KernelConfig config = buildConfig(parseYaml(R"(
proxies: [{name: a, type: ss, server: s, port: 1}]
proxy-groups:
  - {name: GLOBAL, type: select, proxies: [B]}
  - {name: B, type: select, proxies: [a]}
)"),
                                          std::nullopt);
  // GLOBAL comes first in the document but is still listed last, and there is one GLOBAL, not two.
  EXPECT_EQ(groupNames(config), (std::vector<std::string>{"B", "GLOBAL"}));
  // The configured members stand as written; DIRECT, REJECT and the proxy are not added as they
  // are for the built-in group.
  EXPECT_EQ(config.findGroup("GLOBAL")->members, std::vector<std::string>{"B"});
}

TEST(BuildConfig, RejectsBrokenConfigurationsWithAClearMessage) {
  testing::TempDir home;
  const std::string proxies = "proxies: [{name: a, type: ss, server: s, port: 1}]\n";
  // The message is a fragment to be found in the error text, so the wording around it may change
  // freely.
  struct Case {
    std::string yaml;
    const char* message;
  };
  // Most rows break one thing and leave the rest valid, so the expected message points at that
  // fault. Loops are tested through two groups (G lists H, H lists G) and with a group that lists
  // itself. Names are shared between proxies, groups and built-in choices, hence the duplicates
  // for a and DIRECT. GLOBAL cannot be named as a member when the document does not define it.
  // Port 70000 lies above the limit of 65535.
  const Case cases[] = {
      {proxies + "proxy-groups: [{name: G, type: select, proxies: [nobody]}]", "proxy 'nobody' not found"},
      {proxies + "proxy-groups: [{name: G, type: selector, proxies: [a]}]", "unsupported group type: selector"},
      {proxies + "proxy-groups: [{name: G, type: select}]", "`use` or `proxies` missing"},
      {proxies + "proxy-groups: [{name: G, type: select, use: [none]}]", "proxy provider 'none' not found"},
      {proxies + "proxy-groups: [{name: G, type: select, proxies: [H]}, {name: H, type: select, proxies: [G]}]",
       "loop is detected"},
      {proxies + "proxy-groups: [{name: G, type: select, proxies: [G]}]", "loop is detected"},
      {proxies + "proxy-groups: [{name: a, type: select, proxies: [DIRECT]}]", "duplicate proxy name: a"},
      {proxies + "proxy-groups: [{name: G, type: select, proxies: [GLOBAL]}]", "proxy 'GLOBAL' not found"},
      {"proxies: [{name: a, type: warp, server: s, port: 1}]", "unsupported proxy type: warp"},
      {"proxies: [{name: a, type: ss, port: 1}]", "missing server"},
      {"proxies: [{name: a, type: ss, server: s, port: 70000}]", "invalid port"},
      {"proxies: [{name: DIRECT, type: ss, server: s, port: 1}]", "duplicate proxy name: DIRECT"},
      {"proxies: [{type: ss, server: s, port: 1}]", "missing name"},
      {"proxies: {a: 1}", "proxies must be a list"},
      {proxies + "rules: [\"DOMAIN,example.com,nowhere\"]", "proxy [nowhere] not found"},
      {proxies + "rules: [\"DOMAIN,example.com\"]", "format invalid"},
      {proxies + "rules: [\"FLY,example.com,a\"]", "unsupported rule type"},
      {proxies + "rules: [\"RULE-SET,none,a\"]", "rule set none not found"},
      {proxies + "rules: [5]", "not a string"},
      {"proxy-providers: {p: {type: file, path: ../outside.yaml}}", "not subpath of home directory"},
      {"proxy-providers: {p: {type: file, path: /etc/passwd}}", "not subpath of home directory"},
      {"proxy-providers: {p: {type: http}}", "missing url"},
      {"rule-providers: {r: {type: file, path: r.yaml, behavior: words}}", "unsupported behavior"},
      {"mode: fast", "invalid mode: fast"},
      {"allow-lan: sometimes", "allow-lan must be a boolean"},
  };
  // Failures are recorded without leaving the loop, so one run shows all rows that misbehave. An
  // exception of another type is not caught here and ends the test as a failure.
  for (const auto& c : cases) {
    try {
      (void)buildConfig(parseYaml(c.yaml), home.path());
      ADD_FAILURE() << "accepted: " << c.yaml;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.yaml << "\n  gave: " << error.what();
    }
  }
}

TEST(SplitRule, KeepsParenthesisedPayloadsWhole) {
  // Spaces around a field are trimmed, so " example.com " becomes "example.com".
  EXPECT_EQ(splitRule("DOMAIN-SUFFIX, example.com ,Proxy"), (std::vector<std::string>{"DOMAIN-SUFFIX", "example.com", "Proxy"}));
  EXPECT_EQ(splitRule("AND,((DOMAIN,a),(NETWORK,UDP)),REJECT"),
            (std::vector<std::string>{"AND", "((DOMAIN,a),(NETWORK,UDP))", "REJECT"}));
  // The option after the target is a field of its own: type, payload, target and no-resolve make
  // four.
  EXPECT_EQ(splitRule("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve").size(), 4u);
}

TEST(ProviderContent, IsReadAndCounted) {
  EXPECT_EQ(readProviderProxies(parseYaml(kProviderContent)).size(), 2u);
  // A rule list is not taken for an empty proxy list; without the proxies key the content is
  // refused.
  EXPECT_THROW((void)readProviderProxies(parseYaml("payload: []")), ConfigError);
  EXPECT_EQ(countProviderRules("payload:\n  - '+.example.com'\n  - '+.example.org'\n", "yaml"), 2u);
  // Of the four lines, the comment and the blank one do not count, which leaves 2.
  EXPECT_EQ(countProviderRules("# comment\nexample.com\n\nexample.org\n", "text"), 2u);
  // In the yaml format the rules must stand under payload, so a list under another key throws
  // instead of counting as 0.
  EXPECT_THROW((void)countProviderRules("rules: []", "yaml"), ConfigError);
}

}  // namespace
}  // namespace lumvik
