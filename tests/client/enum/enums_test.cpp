#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "enum/enums.h"
#include "models/text_form.h"

namespace {

// Reads `json` as E and gives its text form, or "error: <message>".
template <class E>
std::string readText(const char* json) {
  try {
    return enumText(jsonio::read<E>(jsonio::parse(json)));
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}

template <class E>
std::string writeText(E value) {
  return jsonio::write(value).dump();
}

std::string parseGroupType(std::string_view keyword) {
  try {
    return enumText(GroupTypeExt::parseProfileType(keyword));
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(Enums, JsonNamesTextFormsAndKeywords) {
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  };
  const Case cases[] = {
      // JSON names that differ from value names, both ways.
      {"fake-ip reads", [] { return readText<DnsMode>(R"("fake-ip")"); }, "DnsMode.fakeIp"},
      {"fakeIp writes", [] { return writeText(DnsMode::fakeIp); }, R"("fake-ip")"},
      {"value name is no JSON name", [] { return readText<DnsMode>(R"("fakeIp")"); },
       R"(error: unknown DnsMode value "fakeIp"; supported: "normal", "fake-ip", "redir-host", "hosts")"},
      {"redirHost writes", [] { return writeText(DnsMode::redirHost); }, R"("redir-host")"},
      {"text form uses the value name", [] { return textform::of(DnsMode::fakeIp).toStdString(); },
       "DnsMode.fakeIp"},
      {"close writes empty", [] { return writeText(ExternalControllerStatus::close); }, R"("")"},
      {"open writes address", [] { return writeText(ExternalControllerStatus::open); }, R"("127.0.0.1:9090")"},
      {"empty reads close", [] { return readText<ExternalControllerStatus>(R"("")"); },
       "ExternalControllerStatus.close"},
      {"address reads open", [] { return readText<ExternalControllerStatus>(R"("127.0.0.1:9090")"); },
       "ExternalControllerStatus.open"},
      {"open is no JSON name", [] { return readText<ExternalControllerStatus>(R"("open")"); },
       R"(error: unknown ExternalControllerStatus value "open"; supported: "", "127.0.0.1:9090")"},
      // ResultType is numeric on the wire.
      {"success writes 0", [] { return writeText(ResultType::success); }, "0"},
      {"error writes -1", [] { return writeText(ResultType::error); }, "-1"},
      {"0 reads success", [] { return readText<ResultType>("0"); }, "ResultType.success"},
      {"-1 reads error", [] { return readText<ResultType>("-1"); }, "ResultType.error"},
      {"other codes fail", [] { return readText<ResultType>("1"); },
       "error: unknown ResultType value 1; supported: 0, -1"},
      {"text code fails", [] { return readText<ResultType>(R"("0")"); },
       "error: expected number, got string"},
      // Group type keywords of configuration files.
      {"url-test", [] { return parseGroupType("url-test"); }, "GroupType.URLTest"},
      {"select", [] { return parseGroupType("select"); }, "GroupType.Selector"},
      {"load-balance", [] { return parseGroupType("load-balance"); }, "GroupType.LoadBalance"},
      {"value name is no keyword", [] { return parseGroupType("URLTest"); },
       R"(error: unimplemented group type "URLTest")"},
      {"keywords are case-sensitive", [] { return parseGroupType("Select"); },
       R"(error: unimplemented group type "Select")"},
      // The kernel reports group types by their value names.
      {"group type JSON", [] { return readText<GroupType>(R"("LoadBalance")"); }, "GroupType.LoadBalance"},
      // Rule keywords hyphenate; text forms keep underscores.
      {"rule keyword", [] { return std::string(enumJsonName(RuleAction::DOMAIN_SUFFIX)); },
       "DOMAIN-SUFFIX"},
      {"rule text form", [] { return enumText(RuleAction::DOMAIN_SUFFIX); }, "RuleAction.DOMAIN_SUFFIX"},
      {"rule keyword reads", [] { return readText<RuleAction>(R"("PROCESS-PATH-REGEX")"); },
       "RuleAction.PROCESS_PATH_REGEX"},
      {"chip delete", [] { return enumText(ChipType::delete_); }, "ChipType.delete"},
      {"log level", [] { return readText<LogLevel>(R"("warning")"); }, "LogLevel.warning"},
      {"unknown log level", [] { return readText<LogLevel>(R"("trace")"); },
       R"(error: unknown LogLevel value "trace"; supported: "debug", "info", "warning", "error", "silent")"},
      {"enum from a number", [] { return readText<Mode>("1"); }, "error: expected string, got number"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

template <class E>
void expectDistinctNamesAndRoundTrip() {
  std::set<std::string_view> names;
  std::set<std::string_view> jsonNames;
  for (const auto& entry : EnumInfo<E>::entries) {
    EXPECT_TRUE(names.insert(entry.name).second) << EnumInfo<E>::typeName << "." << entry.name;
    EXPECT_TRUE(jsonNames.insert(entry.json).second) << EnumInfo<E>::typeName << "." << entry.name;
    EXPECT_EQ(jsonio::read<E>(jsonio::write(entry.value)), entry.value) << EnumInfo<E>::typeName;
  }
}

TEST(Enums, EveryEnumerationRoundTripsThroughJson) {
  expectDistinctNamesAndRoundTrip<Mode>();
  expectDistinctNamesAndRoundTrip<LogLevel>();
  expectDistinctNamesAndRoundTrip<DnsMode>();
  expectDistinctNamesAndRoundTrip<TunStack>();
  expectDistinctNamesAndRoundTrip<GeodataLoader>();
  expectDistinctNamesAndRoundTrip<FindProcessMode>();
  expectDistinctNamesAndRoundTrip<ExternalControllerStatus>();
  expectDistinctNamesAndRoundTrip<RouteMode>();
  expectDistinctNamesAndRoundTrip<GroupType>();
  expectDistinctNamesAndRoundTrip<RuleAction>();
  expectDistinctNamesAndRoundTrip<RuleTarget>();
  expectDistinctNamesAndRoundTrip<OverrideRuleType>();
  expectDistinctNamesAndRoundTrip<OverwriteType>();
  expectDistinctNamesAndRoundTrip<ActionMethod>();
  expectDistinctNamesAndRoundTrip<CoreEventType>();
  expectDistinctNamesAndRoundTrip<ResultType>();
  expectDistinctNamesAndRoundTrip<CoreStatus>();
  expectDistinctNamesAndRoundTrip<AuthorizeCode>();
  expectDistinctNamesAndRoundTrip<WindowsHelperServiceStatus>();
  expectDistinctNamesAndRoundTrip<ProfileType>();
  expectDistinctNamesAndRoundTrip<PageLabel>();
  expectDistinctNamesAndRoundTrip<NavigationItemMode>();
  expectDistinctNamesAndRoundTrip<ViewMode>();
  expectDistinctNamesAndRoundTrip<SupportPlatform>();
  expectDistinctNamesAndRoundTrip<DashboardWidget>();
  expectDistinctNamesAndRoundTrip<ProxiesType>();
  expectDistinctNamesAndRoundTrip<ProxiesLayout>();
  expectDistinctNamesAndRoundTrip<ProxyCardType>();
  expectDistinctNamesAndRoundTrip<ProxiesSortType>();
  expectDistinctNamesAndRoundTrip<ProxiesIconStyle>();
  expectDistinctNamesAndRoundTrip<AccessControlMode>();
  expectDistinctNamesAndRoundTrip<AccessSortType>();
  expectDistinctNamesAndRoundTrip<RecoveryStrategy>();
  expectDistinctNamesAndRoundTrip<HotAction>();
  expectDistinctNamesAndRoundTrip<KeyboardModifier>();
  expectDistinctNamesAndRoundTrip<TrafficUnit>();
  expectDistinctNamesAndRoundTrip<Language>();
  expectDistinctNamesAndRoundTrip<ChipType>();
  expectDistinctNamesAndRoundTrip<CommonCardType>();
  expectDistinctNamesAndRoundTrip<QueryTag>();
  expectDistinctNamesAndRoundTrip<FunctionTag>();
}

// Entries out of declared order would change the offered choices and the
// traffic unit's power of 1024.
TEST(Enums, EntriesFollowDeclaredOrder) {
  const auto checkOrder = []<class E>(E) {
    const auto& entries = EnumInfo<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
      EXPECT_EQ(static_cast<std::size_t>(entries[i].value), i) << EnumInfo<E>::typeName << "." << entries[i].name;
  };
  checkOrder(RuleAction{});
  checkOrder(ActionMethod{});
  checkOrder(FunctionTag{});
  checkOrder(TrafficUnit{});
  checkOrder(PageLabel{});
  checkOrder(DashboardWidget{});
}

TEST(Enums, RuleKeywordsAreTheNamesHyphenated) {
  ASSERT_EQ(EnumInfo<RuleAction>::entries.size(), 33u);
  for (const auto& entry : EnumInfo<RuleAction>::entries) {
    std::string keyword(entry.name);
    std::replace(keyword.begin(), keyword.end(), '_', '-');
    EXPECT_EQ(entry.json, keyword);
  }
  EXPECT_EQ(EnumInfo<ActionMethod>::entries.size(), 39u);
  EXPECT_EQ(enumJsonName(ActionMethod::getCurrentProfileName), "getCurrentProfileName");
  EXPECT_EQ(EnumInfo<FunctionTag>::entries.size(), 16u);
}

TEST(Enums, GroupTypeOperations) {
  EXPECT_EQ(GroupTypeExt::valueList(),
            (QStringList{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
  std::vector<GroupType> computed;
  for (const auto type : enumValues<GroupType>())
    if (GroupTypeExt::isComputedSelected(type)) computed.push_back(type);
  EXPECT_EQ(computed, (std::vector{GroupType::URLTest, GroupType::Fallback}));

  // The keyword written for a group type is the one read back.
  const std::pair<GroupType, std::string_view> keywords[] = {
      {GroupType::Selector, "select"},        {GroupType::URLTest, "url-test"}, {GroupType::Fallback, "fallback"},
      {GroupType::LoadBalance, "load-balance"}, {GroupType::Relay, "relay"},
  };
  for (const auto& [type, keyword] : keywords) {
    EXPECT_EQ(GroupTypeExt::keyword(type), keyword);
    EXPECT_EQ(GroupTypeExt::parseProfileType(keyword), type) << keyword;
  }
}

TEST(Enums, LogLevelColors) {
  EXPECT_EQ(LogLevelExt::color(LogLevel::debug), QColor(0xBD, 0xBD, 0xBD));
  EXPECT_EQ(LogLevelExt::color(LogLevel::info), std::nullopt);
  EXPECT_EQ(LogLevelExt::color(LogLevel::error), QColor(0xFF, 0x52, 0x52));
  EXPECT_EQ(LogLevelExt::color(LogLevel::silent), QColor(0x61, 0x61, 0x61));

  // Orange accent 0xFFAB40 (hue ~33.6°, saturation 1, lightness ~0.6255) darkened
  // by 0.10 lightness: about (255, 148, 13).
  const auto warning = LogLevelExt::color(LogLevel::warning);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->red(), 255);
  EXPECT_NEAR(warning->green(), 148, 1);
  EXPECT_NEAR(warning->blue(), 13, 1);
  EXPECT_EQ(warning->alpha(), 255);
  EXPECT_NEAR(warning->lightnessF(), QColor(0xFF, 0xAB, 0x40).lightnessF() - 0.10, 0.005);
}

TEST(Enums, DashboardCardsAreFoundByIdentity) {
  for (const auto widget : enumValues<DashboardWidget>()) {
    const DashboardCard& card = DashboardWidgetExt::card(widget);
    EXPECT_EQ(&card, &DashboardWidgetExt::card(widget));
    EXPECT_EQ(DashboardWidgetExt::getDashboardWidget(card), widget);
  }
  // An equal copy is not the held card.
  const DashboardCard copy = DashboardWidgetExt::card(DashboardWidget::tunButton);
  EXPECT_THROW(DashboardWidgetExt::getDashboardWidget(copy), std::invalid_argument);

  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::outboundModeV2).crossAxisCellCount, 8);
  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::trafficUsage).crossAxisCellCount, 4);
  EXPECT_EQ(DashboardWidgetExt::card(DashboardWidget::tunButton).view, "TUNButton");

  EXPECT_EQ(SupportPlatformExt::currentPlatform(), SupportPlatform::Windows);
  std::vector<DashboardWidget> offered;
  for (const auto widget : enumValues<DashboardWidget>())
    if (DashboardWidgetExt::isSupported(widget)) offered.push_back(widget);
  EXPECT_EQ(offered, (std::vector{DashboardWidget::outboundModeV2, DashboardWidget::outboundMode,
                                  DashboardWidget::trafficUsage, DashboardWidget::networkDetection,
                                  DashboardWidget::tunButton, DashboardWidget::systemProxyButton}));
}

TEST(Enums, ModifierKeysNameTheirModifier) {
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::control).front(), Qt::Key_Control);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::alt).front(), Qt::Key_Alt);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::shift).front(), Qt::Key_Shift);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::meta).front(), Qt::Key_Meta);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::capsLock).front(), Qt::Key_CapsLock);
  EXPECT_EQ(KeyboardModifierExt::keys(KeyboardModifier::fn).front(), kKeyFn);
  // No physical key counts for two modifiers.
  std::set<int> seen;
  for (const auto modifier : enumValues<KeyboardModifier>())
    for (const auto key : KeyboardModifierExt::keys(modifier)) EXPECT_TRUE(seen.insert(key).second) << key;
}

}  // namespace
