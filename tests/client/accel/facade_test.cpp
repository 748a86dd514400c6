/*
 * Checks what AccelModule offers the rest of the client: the delay shown for a node, the
 * navigation items and the answer to an update check. The delay tests set a percentage and a
 * threshold and compare the shown number; the update test changes what a local server serves
 * between checks. Configuration and update checker are shared by the process, so each test starts
 * and ends with a reset.
 */
#include <gtest/gtest.h>

#include "account/accel_module.h"
#include "accel_support.h"
#include "common/request.h"
#include "fake_http_server.h"

namespace {

class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { accel_test::resetModule(); }
  // The update test gets answers from request() after nothing more than attach(nullptr), so the
  // checker is cleared after attach; the other order could leave one installed.
  void TearDown() override {
    AccelModule::attach(nullptr);
    request().setUpdateChecker({});
    accel_test::resetModule();
  }
  // Goes through fromJson so that null, 101 or the text "50.5" meet the same reading rules as a
  // downloaded configuration.
  static void settings(Json pct, Json threshold) {
    AppConfigService::setConfigForTesting(
        AppConfig::fromJson(Json{{"latencyReductionPct", pct}, {"minLatencyThresholdMs", threshold}}));
  }
  static std::optional<int> shown(std::optional<int> delay, const char* name = "A", const char* url = "B") {
    return AccelModule::getDisplayedDelay(delay, QString::fromUtf8(name), QString::fromUtf8(url));
  }
};

TEST_F(FacadeTest, StableOffsetOfTheDelayRule) {
  // "A|B|150": h = 1172907095, h mod 11 = 8, offset 3.
  EXPECT_EQ(AccelModule::_stableDelayOffset(QStringLiteral("A"), QStringLiteral("B"), 150), 3);
  for (int delay = 1; delay < 400; ++delay) {
    const auto offset = AccelModule::_stableDelayOffset(QStringLiteral("节点"), QStringLiteral("http://t"), delay);
    EXPECT_GE(offset, -5);
    EXPECT_LE(offset, 5);
  }
}

TEST_F(FacadeTest, DisplayedDelayAtItsBoundaries) {
  const auto offset101 = AccelModule::_stableDelayOffset(QStringLiteral("A"), QStringLiteral("B"), 101);
  struct Case {
    const char* name;
    Json pct;
    Json threshold;
    std::optional<int> delay;
    std::optional<int> expected;
  } cases[] = {
      {"reduced", 50, 100, 300, 150},
      {"at the threshold", 50, 100, 100, 100},
      {"below the threshold", 50, 100, 40, 40},
      {"reduced below the threshold", 50, 100, 101, 100 + offset101},
      {"reduced below the threshold (known offset)", 50, 100, 150, 103},
      {"halves round away from zero", 25, 10, 202, 51},
      {"percentage 100", 100, 0, 345, 345},
      {"percentage 0, threshold 0: never shown as 0", 0, 0, 250, 1},
      {"not measured", 50, 100, std::nullopt, std::nullopt},
      {"test running", 50, 100, 0, 0},
      {"time-out", 50, 100, -1, -1},
      {"no percentage", nullptr, 100, 300, 300},
      {"percentage out of range", 101, 100, 300, 300},
      {"percentage not an integer", "50.5", 100, 300, 300},
      {"no threshold", 50, nullptr, 300, 300},
  };
  // The percentage is the share that remains: 202 at 25 gives 50.5, shown as 51. A delay at or
  // below the threshold stays as it is. If only the reduced value falls below it, the threshold
  // plus the stable offset is shown: 150 at 50 gives 75, under 100, so 100 + 3 = 103.
  for (const auto& c : cases) {
    settings(c.pct, c.threshold);
    EXPECT_EQ(shown(c.delay), c.expected) << c.name;
  }
  // A threshold of 5 with the lowest offsets never shows 0 or less for a measured delay.
  for (int delay = 6; delay < 2000; ++delay) {
    // At 0 percent each delay here falls under the threshold of 5, and an offset of -5 would then
    // give 0, so the result needs a floor of 1. Delays up to 5 are not reduced, hence the start at
    // 6.
    EXPECT_GE(*AccelModule::displayedDelay(delay, QStringLiteral("n"), QStringLiteral("u"), 0, 5), 1) << delay;
  }
  // No configuration: measured values pass.
  AppConfigService::resetForTesting();
  EXPECT_EQ(shown(300), 300);
}

TEST_F(FacadeTest, NavigationItemsAreTheThreeAccountPages) {
  const auto first = AccelNavigation::getItems();
  const auto second = AccelNavigation::getItems();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].label, PageLabel::home);
  EXPECT_EQ(first[1].label, PageLabel::plans);
  EXPECT_EQ(first[2].label, PageLabel::profile);
  EXPECT_FALSE(first[0].keep);
  EXPECT_TRUE(first[1].keep);
  EXPECT_TRUE(first[2].keep);
  for (const auto& item : first) {
    EXPECT_EQ(item.modes, (std::vector<NavigationItemMode>{NavigationItemMode::mobile, NavigationItemMode::desktop}));
    EXPECT_FALSE(item.description.has_value());
    EXPECT_FALSE(item.path.has_value());
  }
  // Two lists carry the same page builders, so the shell keeps one page each.
  EXPECT_EQ(first, second);
}

TEST_F(FacadeTest, UpdateCheckReloadsTheConfiguration) {
  // Nothing ever loaded: no result.
  AccelModule::attach(nullptr);
  EXPECT_FALSE(awaitTask(request().checkForUpdate()).has_value());

  QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  // The handler reads this by reference, so assigning to it below changes the next download.
  // Against the running 1.0.0, version 1.2.0 is newer but optional; a minSupportedVersion of 1.1.0
  // later makes the update forced.
  QByteArray served = R"({"version":{"windows":"1.2.0"},"notes":"新功能","download":"https://d.test/x.exe"})";
  fake::HttpServer storage([&](const fake::Request&) { return fake::text(served); });
  accelSettings().storageUrls = {storage.url(QStringLiteral("/web-config_tg.json")).toString()};
  auto result = awaitTask(request().checkForUpdate());
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->hasUpdate);
  EXPECT_FALSE(result->forced);
  EXPECT_EQ(result->version, QStringLiteral("1.2.0"));
  EXPECT_EQ(result->notes, QStringLiteral("新功能"));

  // Every check downloads again.
  served = R"({"version":{"windows":"1.3.0"},"minSupportedVersion":"1.1.0"})";
  result = awaitTask(AccelModule::checkForUpdate());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->version, QStringLiteral("1.3.0"));
  EXPECT_TRUE(result->forced);
  EXPECT_EQ(storage.requests().size(), 2u);

  // A failed download answers from the earlier configuration.
  served = "broken";
  result = awaitTask(AccelModule::checkForUpdate());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->version, QStringLiteral("1.3.0"));
  // The application version belongs to the whole process and is not part of TearDown.
  QCoreApplication::setApplicationVersion(QString());
}

}  // namespace
