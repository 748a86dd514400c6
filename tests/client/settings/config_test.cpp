/*
 * Checks how a Config is built from JSON, written back and brought up to date from older layouts.
 * Two helpers give the two ways in: read takes a document straight to Config::fromJson, while
 * migrated goes through Config::compatibleFromJson, which edits the JSON before reading it. The
 * larger tests are tables of small documents, each with a predicate on the result and a text
 * printed when it fails. Round trips rely on Config comparing by value, so a field lost on the way
 * shows up as inequality.
 */
#include <gtest/gtest.h>

#include "models/config.h"

namespace {

Json parse(const char* text) { return jsonio::parse(text); }

Config read(const char* text) { return Config::fromJson(parse(text)); }

// Config::compatibleFromJson changes the document it is given, so the parsed JSON needs a named
// variable here. The edited document is dropped on return; a test that wants to see the edits has
// to call the function itself.
Config migrated(const char* text) {
  Json json = parse(text);
  return Config::compatibleFromJson(json);
}

// Values are chosen to differ from the defaults, because a field that the writer or reader forgot
// would otherwise come back as its default and still compare equal. The profile with id 1 matches
// currentProfileId, which the profile lookup test depends on.
Config sampleConfig() {
  Config c;
  c.appSetting.locale = QStringLiteral("zh_CN");
  c.appSetting.dashboardWidgets = {DashboardWidget::vpnButton};
  c.appSetting.recoveryStrategy = RecoveryStrategy::override;
  Profile p;
  p.id = QStringLiteral("1");
  // The final 1 is a single microsecond: a round trip that kept only milliseconds would return
  // 1714557600000000 and fail the comparison.
  p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(1714557600000001);
  c.profiles = {p};
  c.hotKeyActions = {HotKeyAction{HotAction::mode, 4, {KeyboardModifier::control}}};
  c.currentProfileId = QStringLiteral("1");
  c.overrideDns = true;
  c.dav = DAV{QStringLiteral("https://dav.example"), QStringLiteral("me"), QStringLiteral("pw")};
  c.networkProps.routeMode = RouteMode::bypassPrivate;
  c.vpnProps.accessControl.mode = AccessControlMode::acceptSelected;
  // The default theme does have a primary colour, so an empty one shows that reading does not put
  // the default back.
  c.themeProps.primaryColor = std::nullopt;
  c.themeProps.textScale = {true, 1.25};
  c.proxiesStyle.cardType = ProxyCardType::min;
  // The fractional width and the one empty value among the last two catch rounding and a null that
  // turns into a number.
  c.windowProps = {800.5, 600, 10, std::nullopt};
  c.patchKarvoConfig.mixedPort = 7891;
  c.scripts = {Script{QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("function main(c){return c}")}};
  c.rules = {Rule{QStringLiteral("r"), QStringLiteral("DOMAIN,x,DIRECT")}};
  c.ipv6Migrated = true;
  return c;
}

TEST(Config, DefaultsAndRoundTrips) {
  EXPECT_EQ(read("{}"), Config{});
  EXPECT_EQ(Config{}.themeProps, defaultThemeProps());
  EXPECT_EQ(Config::fromJson(Config{}.toJson()), Config{});
  // Unlike the line before, this goes through text, so number formatting and string escaping are
  // part of the round trip.
  EXPECT_EQ(Config::fromJson(jsonio::parse(sampleConfig().toJson().dump())), sampleConfig());

  // Through the migration a default document comes back with the flag set.
  Json json = Config{}.toJson();
  // The default document carries a false flag, so the IPv6 step really runs here. The result still
  // differs from the defaults only in the flag, which holds because both IPv6 switches are already
  // on by default.
  const Config back = Config::compatibleFromJson(json);
  EXPECT_EQ(back, Config::freshInstall());
}

// With the flag already set, a later pass through the migration leaves IPv6 alone and cannot
// overrule a user who has switched it off.
TEST(Config, FreshInstallationIsMarkedMigrated) {
  Config expected;
  expected.ipv6Migrated = true;
  EXPECT_EQ(Config::freshInstall(), expected);
}

// The comparison is on the sequence, so it also needs a Json type that keeps insertion order;
// sorted keys would put currentProfileId second.
TEST(Config, WritesFifteenKeysInOrderWithNulls) {
  const Json json = Config{}.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"appSetting", "profiles", "hotKeyActions", "currentProfileId",
                                            "overrideDns", "dav", "networkProps", "vpnProps", "themeProps",
                                            "proxiesStyle", "windowProps", "patchKarvoConfig", "scripts", "rules",
                                            "ipv6Migrated"}));
  // Empty optionals are written as explicit nulls and not left out.
  EXPECT_TRUE(json["dav"].is_null());
  EXPECT_TRUE(json["currentProfileId"].is_null());
  // The colour is 4278430196 in decimal, above the signed 32-bit range, so it has to be written as
  // a positive wide number.
  EXPECT_EQ(json["themeProps"]["primaryColor"], 0xFF03A9F4);
  EXPECT_EQ(json["themeProps"]["textScale"].dump(), R"({"enable":false,"scale":1.0})");
  EXPECT_EQ(json["appSetting"]["recoveryStrategy"], "compatible");
}

// Which documents read, which fall back and which fail as a whole.
TEST(Config, ReaderCases) {
  // For a failing case check is null, and fault is the text shown when the expectation is not met.
  struct Case {
    const char* json;
    bool fails;
    std::function<bool(const Config&)> check;
    const char* fault;
  };
  // Tolerance depends on the place. A bad value inside the theme or the DNS settings costs only
  // that object, and an unknown card costs only the card list. An unknown recovery strategy or
  // route mode, or a wrong type such as a text width, rejects the whole document. The container
  // itself must still have the right type: a theme given as text fails although a bad theme field
  // does not.
  const Case cases[] = {
      {R"({"themeProps":{}})", false,
       [](const Config& c) {
         // An empty object is not the same as a missing one: without themeProps the default theme
         // applies, including its primary colour.
         return !c.themeProps.primaryColor && c.themeProps.themeMode == ThemeMode::light &&
                c.themeProps.schemeVariant == SchemeVariant::content;
       },
       "an empty theme object has no primary colour"},
      {R"({"themeProps":{"themeMode":"dim"},"overrideDns":true})", false,
       [](const Config& c) { return c.themeProps == defaultThemeProps() && c.overrideDns; },
       "a bad theme mode gives the whole default theme, the rest reads"},
      {R"({"themeProps":{"pureBlack":"yes","primaryColor":1}})", false,
       [](const Config& c) { return c.themeProps == defaultThemeProps(); }, "a bad theme field gives the default"},
      {R"({"themeProps":"dark"})", true, nullptr, "a non-object theme fails the document"},
      {R"({"themeProps":{"primaryColor":4278430196.9}})", false,
       [](const Config& c) { return c.themeProps.primaryColor == 4278430196; }, "a real colour drops its fraction"},
      {R"({"appSetting":{"dashboardWidgets":[]}})", false,
       [](const Config& c) { return c.appSetting.dashboardWidgets.empty(); }, "an empty card list stays empty"},
      {R"({"appSetting":{"dashboardWidgets":["tunButton","clock"]}})", false,
       [](const Config& c) { return c.appSetting.dashboardWidgets == AppSettingProps::defaultDashboardWidgets(); },
       "an unknown card gives the five default cards"},
      {R"({"appSetting":{"dashboardWidgets":["tunButton",null]}})", false,
       [](const Config& c) { return c.appSetting.dashboardWidgets == AppSettingProps::defaultDashboardWidgets(); },
       "a null card gives the default cards"},
      {R"({"appSetting":{"dashboardWidgets":"tunButton"}})", true, nullptr, "a card text fails"},
      {R"({"appSetting":{"testUrl":null,"closeConnections":null}})", false,
       [](const Config& c) { return c.appSetting == AppSettingProps{}; }, "nulls take the defaults"},
      {R"({"appSetting":{"recoveryStrategy":"ignore"}})", true, nullptr, "an unknown strategy fails"},
      {R"({"networkProps":{"routeMode":"vpn"}})", true, nullptr, "an unknown route mode fails the document"},
      {R"({"windowProps":{"width":"1"}})", true, nullptr, "a text width fails"},
      {R"({"vpnProps":{"enable":false}})", false,
       [](const Config& c) { return !c.vpnProps.enable && c.vpnProps.accessControl == AccessControl{}; },
       "a missing access control takes its default"},
      {R"({"profiles":["1"]})", true, nullptr, "a profile that is no object fails"},
      {R"({"rules":[{"id":"a"}]})", true, nullptr, "a rule without value fails"},
      {R"({"dav":{"uri":"u","user":"n","password":"p"}})", false,
       [](const Config& c) { return c.dav && c.dav->fileName == "backup.zip"; }, "dav file name defaults"},
      {R"({"dav":[]})", true, nullptr, "a dav array fails"},
      {R"({"patchKarvoConfig":{"dns":{"enable":"no"}}})", false,
       [](const Config& c) { return c.patchKarvoConfig.dns == Dns{}; }, "a bad DNS in the patch falls back"},
      {R"({"patchKarvoConfig":{"mode":"fast"}})", true, nullptr, "a bad patch mode fails the document"},
      {R"({"currentProfileId":5})", true, nullptr, "a numeric id fails without the migration"},
      {R"({"ipv6Migrated":"yes"})", true, nullptr, "a text flag fails"},
      {R"([])", true, nullptr, "an array is no document"},
  };
  for (const auto& c : cases) {
    // This branch has to come first, since calling the null check of a failing case would throw
    // std::bad_function_call.
    if (c.fails) {
      EXPECT_THROW(read(c.json), JsonReadError) << c.fault;
    } else {
      // An unexpected exception from read is not caught here; it ends the test, and the remaining
      // cases do not run.
      EXPECT_TRUE(c.check(read(c.json))) << c.fault;
    }
  }
}

// Whole numbers of the stored document are 64-bit; one beyond even that range
// reads as the nearest bound instead of making every other setting unreadable.
TEST(Config, LargeAndAbsurdWholeNumbersKeepTheDocument) {
  // The patch is a bare list of members without braces, to be placed inside patchKarvoConfig.
  struct Case {
    const char* patch;
    std::int64_t mixedPort;
    std::int64_t keepAlive;
  };
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // 4294967296 is 2^32 and would become 0 if cut to 32 bits. 18446744073709551615 is 2^64 - 1,
  // which a plain cast to signed would turn into -1 instead of the upper bound.
  // -9223372036854775808 is the lower bound itself and fits exactly.
  const Case cases[] = {
      {R"("mixed-port":4294967296,"keep-alive-interval":3000000000)", 4294967296, 3000000000},
      {R"("mixed-port":1e300,"keep-alive-interval":-1e300)", kMax, kMin},
      {R"("mixed-port":18446744073709551615,"keep-alive-interval":-9223372036854775808)", kMax, kMin},
  };
  for (const auto& c : cases) {
    // The hot key and the profile stand beside the extreme numbers to show that they survive them.
    // The closing braces end the patch object and then the document.
    const std::string text = std::string(R"({"currentProfileId":"1","profiles":[{"id":"1","autoUpdateDuration":1}],)") +
                             R"("hotKeyActions":[{"action":"mode","key":70000000000}],)" +
                             R"("patchKarvoConfig":{)" + c.patch + "}}";
    const Config config = Config::fromJson(jsonio::parse(text));
    EXPECT_EQ(config.patchKarvoConfig.mixedPort, c.mixedPort) << c.patch;
    EXPECT_EQ(config.patchKarvoConfig.keepAliveInterval, c.keepAlive) << c.patch;
    // The assertion stops the test before the next line indexes an empty list.
    ASSERT_EQ(config.hotKeyActions.size(), 1u) << c.patch;
    EXPECT_EQ(config.hotKeyActions[0].key, 70000000000) << c.patch;
    EXPECT_EQ(config.profiles.size(), 1u) << c.patch;
    // A clamped number is written as the bound and reads back as the same bound, so saving does
    // not shift it again.
    EXPECT_EQ(Config::fromJson(config.toJson()), config) << c.patch;
  }
}

TEST(Config, WindowSizeAndCurrentProfile) {
  // An unusable width discards the height as well: 0 by 600 gives 1024 by 768, not 1024 by 600.
  EXPECT_EQ(WindowPropsExt::size({0, 600}), QSizeF(1024, 768));
  EXPECT_EQ(WindowPropsExt::size({800.5, 600}), QSizeF(800.5, 600));
  EXPECT_EQ(WindowPropsExt::size({-1, -1}), QSizeF(1024, 768));

  Config c = sampleConfig();
  EXPECT_EQ(ConfigExt::currentProfile(c)->id, "1");
  // An id that matches no profile gives an empty result, just like no id at all; the lookup does
  // not fall back to the first profile.
  c.currentProfileId = QStringLiteral("2");
  EXPECT_FALSE(ConfigExt::currentProfile(c));
  c.currentProfileId.reset();
  EXPECT_FALSE(ConfigExt::currentProfile(c));
}

TEST(Config, BypassListHasSeventeenPatterns) {
  const auto& list = NetworkProps::defaultBypassDomain();
  // Has to be an assertion, as the lines below index up to 16.
  ASSERT_EQ(list.size(), 17u);
  EXPECT_EQ(list[5], "localhost");
  EXPECT_EQ(list[13], "172.2*");
  EXPECT_EQ(list[16], "192.168.*");
  // Only the scheme and the path are pinned, so the host may change without touching this test.
  EXPECT_TRUE(AppSettingProps{}.testUrl.startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(AppSettingProps{}.testUrl.endsWith(QStringLiteral("/generate_204")));
}

// Documents of older versions, brought up to date before they are read.
TEST(ConfigMigration, Cases) {
  struct Case {
    const char* json;
    std::function<bool(const Config&)> check;
    const char* fault;
  };
  // The order of steps matters: scripts are handled before IPv6, so a scriptProps of the wrong
  // type leaves the flag false and the IPv6 switches as stored. Access control is carried over
  // only if vpnProps exists, and old scripts only if the document has no scripts key, even an
  // empty one.
  const Case cases[] = {
      {R"({"currentProfileId":5})", [](const Config& c) { return c.currentProfileId == "5"; },
       "a numeric current profile id becomes text"},
      {R"({"accessControl":{"mode":"acceptSelected"},"isAccessControl":true,"vpnProps":{}})",
       [](const Config& c) {
         // The mode comes from the old accessControl object and enable from the separate
         // isAccessControl key, which counts as false when missing.
         return c.vpnProps.accessControl.enable && c.vpnProps.accessControl.mode == AccessControlMode::acceptSelected;
       },
       "old access control moves into the VPN settings"},
      {R"({"accessControl":{"mode":"acceptSelected"},"vpnProps":{}})",
       [](const Config& c) { return !c.vpnProps.accessControl.enable; }, "missing isAccessControl reads false"},
      {R"({"accessControl":{"mode":"acceptSelected"},"isAccessControl":true})",
       [](const Config& c) { return c.vpnProps == VpnProps{}; }, "without VPN settings nothing is carried"},
      {R"({"scriptProps":{"scripts":[{"id":"s","label":"l","content":"c"}]}})",
       [](const Config& c) { return c.scripts.size() == 1 && c.scripts[0].id == "s"; },
       "scripts move out of scriptProps"},
      {R"({"scripts":[],"scriptProps":{"scripts":[{"id":"s","label":"l","content":"c"}]}})",
       [](const Config& c) { return c.scripts.empty(); }, "existing scripts are kept"},
      {R"({"scriptProps":"x","patchKarvoConfig":{"ipv6":false}})",
       [](const Config& c) { return c.scripts.empty() && !c.ipv6Migrated && !c.patchKarvoConfig.ipv6; },
       "a bad scriptProps stops the migration before IPv6"},
      {R"({"patchKarvoConfig":{"ipv6":false,"dns":{"ipv6":false}}})",
       [](const Config& c) {
         // Both switches were stored as false and are forced on, the general one and the one under
         // dns. The flag set along with them keeps this from happening a second time.
         return c.ipv6Migrated && c.patchKarvoConfig.ipv6 && c.patchKarvoConfig.dns.ipv6;
       },
       "an unmigrated document turns IPv6 on once"},
      {R"({"ipv6Migrated":true,"patchKarvoConfig":{"ipv6":false,"dns":{"ipv6":false}}})",
       [](const Config& c) { return !c.patchKarvoConfig.ipv6 && !c.patchKarvoConfig.dns.ipv6; },
       "a migrated document keeps the user's IPv6 choice"},
      {R"({"ipv6Migrated":false})", [](const Config& c) { return c.ipv6Migrated; }, "false is migrated too"},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(migrated(c.json))) << c.fault;

  // Errors inside the migration are swallowed, the reading still fails on its own.
  EXPECT_THROW(migrated(R"({"patchKarvoConfig":"x"})"), JsonReadError);
  // The document stays in a variable so that its state can be examined after the throw. A null
  // flag counts as not migrated, and a dns that is no object fails the reading, whereas a bad
  // field inside it would fall back.
  Json partial = parse(R"({"ipv6Migrated":null,"patchKarvoConfig":{"dns":3}})");
  EXPECT_THROW(Config::compatibleFromJson(partial), JsonReadError);
  // Edits made by the migration remain in the caller's document even though the reading failed, so
  // a caller must not expect it to be unchanged after an exception.
  EXPECT_EQ(partial["ipv6Migrated"], true);
  EXPECT_EQ(partial["patchKarvoConfig"]["ipv6"], true);
  EXPECT_THROW(migrated(R"({"ipv6Migrated":"no"})"), JsonReadError);
}

}  // namespace
