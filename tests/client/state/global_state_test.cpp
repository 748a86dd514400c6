/*
 * Covers the values derived from the global settings, the queue of short notices, and the start-up
 * that loads settings and system colours. The tests change a cell or the configuration and read
 * the result back through globalState() or a listener. The notice queue runs on the fixture's
 * clock_, so its three seconds can be checked to the millisecond. The print sink and the queue
 * pointer are shared between tests, so a test that connects them clears them at its end.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/http_overrides.h"
#include "common/package_info.h"
#include "common/print.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "state/message_queue.h"
#include "controller/startup.h"

namespace {

using namespace std::chrono_literals;

using GlobalStateTest = StateTest;

TEST_F(GlobalStateTest, TheUserAgentFollowsTheGlobalSetting) {
  globalState().packageVersion = QStringLiteral("1.2.3");
  // With no agent set, the text is built from the package version.
  EXPECT_EQ(globalState().ua(), PackageInfoExtension::ua(QStringLiteral("1.2.3")));
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    c.globalUa = QStringLiteral("custom/1");
    return c;
  });
  EXPECT_EQ(globalState().ua(), QStringLiteral("custom/1"));
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    // Emptying the optional brings the built text back, so the custom agent must not be remembered
    // anywhere else.
    c.globalUa.reset();
    return c;
  });
  EXPECT_EQ(globalState().ua(), PackageInfoExtension::ua(QStringLiteral("1.2.3")));
}

TEST_F(GlobalStateTest, TheSetupStateNamesTheScriptOfTheOverride) {
  Profile p;
  p.id = QStringLiteral("p");
  p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(5'000'000);
  p.overwrite.type = OverwriteType::script;
  // The override stores only the script's id; getSetupState has to find its content among
  // config.scripts, here "main".
  p.overwrite.scriptOverwrite.scriptId = QStringLiteral("s");
  globalState().config.profiles = {p};
  globalState().config.scripts = {Script{QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("main")}};
  const auto state = globalState().getSetupState(QStringLiteral("p"));
  EXPECT_EQ(state.overwriteType, OverwriteType::script);
  EXPECT_EQ(state.scriptContent, QStringLiteral("main"));
  // The date is stored in microseconds and reported in milliseconds: 5'000'000 becomes 5000.
  EXPECT_EQ(state.profileLastUpdateDate, 5000);
  // Without a profile id the date stays unset rather than becoming zero.
  EXPECT_FALSE(globalState().getSetupState(std::nullopt).profileLastUpdateDate.has_value());
}

class MessageQueueTest : public StateTest {
 protected:
  // Reduces the notices now on show to their texts, so that a test can compare them with a plain
  // list. Waiting notices are not included.
  std::vector<QString> shown() {
    std::vector<QString> texts;
    for (const auto& m : queue.shownMessages().value()) texts.push_back(m.text);
    return texts;
  }
  // clock_ belongs to the base class, so it is built before the queue and outlives it.
  MessageQueue queue{clock_};
};

TEST_F(MessageQueueTest, NoticesShowOneAfterAnotherForThreeSecondsEach) {
  queue.message(QStringLiteral("one"));
  clock_.advance(200ms);
  queue.message(QStringLiteral("two"));
  queue.message(QStringLiteral("three"));
  // The waits add up, starting from the 200 ms already passed: at 2999 ms "one" still shows, at
  // 3000 "two", at 6000 and 8999 "three", and at 9000 nothing. Being queued at 200 ms does not
  // shift the later notices.
  const std::vector<std::pair<std::chrono::milliseconds, std::vector<QString>>> timeline{
      {2799ms, {"one"}}, {1ms, {"two"}}, {3000ms, {"three"}}, {2999ms, {"three"}}, {1ms, {}}};
  for (const auto& [wait, expected] : timeline) {
    clock_.advance(wait);
    EXPECT_EQ(shown(), expected) << clock_.now().count();
  }
}

TEST_F(MessageQueueTest, DismissingTheShownNoticeBringsTheNextAtOnce) {
  queue.message(QStringLiteral("one"));
  queue.message(QStringLiteral("two"));
  queue.message(QStringLiteral("three"));
  clock_.advance(1s);
  // Dismissed at 1 s, "one" gives way at once, so "two" runs from 1 s to 4 s and not from the
  // planned 3 s.
  queue.cancelMessage(queue.shownMessages().value().front().id);
  EXPECT_EQ(shown(), std::vector<QString>{"two"});
  clock_.advance(2999ms);
  EXPECT_EQ(shown(), std::vector<QString>{"two"}) << "its own three seconds start when it shows";
  clock_.advance(1ms);
  EXPECT_EQ(shown(), std::vector<QString>{"three"});
}

TEST_F(MessageQueueTest, CancellingAWaitingNoticeLeavesTheShownOne) {
  queue.message(QStringLiteral("one"));
  // The returned id is kept because a waiting notice is not in the shown list, where its id could
  // be looked up.
  const auto two = queue.message(QStringLiteral("two"));
  queue.message(QStringLiteral("three"));
  clock_.advance(1s);
  queue.cancelMessage(two);
  EXPECT_EQ(shown(), std::vector<QString>{"one"});
  // Only "three" is counted: the notice on show is not part of the queue's count.
  EXPECT_EQ(queue.queuedCount(), 1U);
  // 1 s and 1999 ms make 2999 ms, the last moment of "one"; cancelling a waiting notice must not
  // restart or shorten it.
  clock_.advance(1999ms);
  EXPECT_EQ(shown(), std::vector<QString>{"one"}) << "the shown notice keeps its time";
  clock_.advance(1ms);
  EXPECT_EQ(shown(), std::vector<QString>{"three"});
}

// While the window cannot be seen the queue is held: notices wait (a shown
// one goes back to wait in full), repeated texts wait once, and a long
// absence keeps only the latest few.
TEST_F(MessageQueueTest, AHeldQueueKeepsItsNoticesUntilReleased) {
  queue.message(QStringLiteral("shown"));
  clock_.advance(2s);
  // "shown" has used 2 s of its 3 s here. Holding the queue takes it off the screen and puts it
  // back in front of the others.
  queue.setHeld(true);
  EXPECT_TRUE(shown().empty());
  queue.message(QStringLiteral("log"));
  queue.message(QStringLiteral("log"));
  clock_.advance(1min);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(queue.queuedCount(), 2U) << "the repeated text waits once";
  queue.setHeld(false);
  // The first wait of 0 ms shows that the release itself brings the notice back. It gets a full 3
  // s again, then the single "log" gets its own, and nothing is left at 6 s.
  const std::vector<std::pair<std::chrono::milliseconds, std::vector<QString>>> timeline{
      {0ms, {"shown"}}, {2999ms, {"shown"}}, {1ms, {"log"}}, {3000ms, {}}};
  for (const auto& [wait, expected] : timeline) {
    clock_.advance(wait);
    EXPECT_EQ(shown(), expected) << clock_.now().count();
  }

  queue.setHeld(true);
  // The queue is empty when this starts, so only these twenty count. Going over the limit drops
  // the oldest: with a limit of 5, for example, 15 to 19 would remain and "15" would show first.
  for (int i = 0; i < 20; ++i) queue.message(QString::number(i));
  EXPECT_EQ(queue.queuedCount(), MessageQueue::kHeldLimit);
  queue.setHeld(false);
  EXPECT_EQ(shown(), std::vector<QString>{QString::number(20 - static_cast<int>(MessageQueue::kHeldLimit))});
}

TEST_F(MessageQueueTest, GlobalNoticesNeedTextAndAQueue) {
  // Without a queue the notice is dropped, not kept: "lost" does not turn up once a queue is set
  // below.
  globalState().setMessageQueue(nullptr);
  globalState().showNotifier(QStringLiteral("lost"));
  globalState().setMessageQueue(&queue);
  globalState().showNotifier(QString());
  EXPECT_TRUE(shown().empty());
  globalState().showNotifier(QStringLiteral("hello"));
  EXPECT_EQ(shown(), std::vector<QString>{"hello"});
  // The queue is a member of this test, so the global pointer to it must be cleared before it is
  // destroyed.
  globalState().setMessageQueue(nullptr);
}

// The client's own lines reach the log list only once a controller exists, and
// without waiting for a kernel line.
TEST_F(GlobalStateTest, StateSourcesFeedTheLogListAndTheHttpRoute) {
  connectStateSources();
  // Another test in the same process may have set a controller already, so the empty list is only
  // expected when there was none.
  const bool hadController = globalState().controllerReady();
  commonPrint().log(QStringLiteral("before"));
  if (!hadController) {
    EXPECT_EQ(globalState().appState.logs.size(), 0U);
  }
  QObject controller;
  globalState().setAppController(&controller);
  cells::Scope scope;
  std::vector<QString> seen;
  // Each update adds the payload of its newest line, so seen tells both how many updates came and
  // what ended each one.
  scope.listen(logsProvider(), [&](const auto&, const FixedList<Log>& logs) {
    seen.push_back(logs[logs.size() - 1].payload);
  });
  commonPrint().log(QStringLiteral("after"));
  // The client's own lines are throttled; moving the clock by that interval makes sure the update
  // has arrived.
  clock_.advance(Logs::kAppLogThrottle);
  EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("[APP] after")});

  const QUrl url(QStringLiteral("https://example.com/"));
  EXPECT_EQ(norvaleHttpOverrides().handleFindProxy(url), QStringLiteral("DIRECT"));
  patchKarvoConfigProvider().update([](KarvoConfig c) {
    c.mixedPort = 7000;
    return c;
  });
  // A run time alone does not route requests through the proxy. Only the running state below does,
  // and then with the port set above, 7000.
  runTimeProvider().set(1);
  EXPECT_EQ(norvaleHttpOverrides().handleFindProxy(url), QStringLiteral("DIRECT")) << "through a proxy that does not run";
  proxyRunStateProvider().set(ProxyRunState::running);
  EXPECT_EQ(norvaleHttpOverrides().handleFindProxy(url), QStringLiteral("PROXY localhost:7000"));
  // Detaches the sink, so that lines printed by later tests do not reach this state.
  commonPrint().setSink({});
}

TEST_F(GlobalStateTest, StartUpLoadsTheSettingsThroughTheCells) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Start-up looks for saved settings under these paths. An empty temporary directory makes the
  // load a fresh one and keeps the user's own settings out of it.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  // Set to differ from the fresh default, so that loading changes the cell once. A load that
  // bypassed the cells would leave told at 0.
  globalState().config.overrideDns = true;
  cells::Scope scope;
  int told = 0;
  scope.listen(overrideDnsProvider(), [&](bool, bool) { ++told; });
  const auto load = initAppState({.windowsMajorVersion = 10, .brightness = Brightness::dark,
                                  .coreSha256 = QString(64, QLatin1Char('a')), .version = QStringLiteral("0.1.0")});
  EXPECT_EQ(load.source, Preferences::ConfigLoad::Source::fresh);
  EXPECT_EQ(globalState().config, Config::freshInstall());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(globalState().appState.version, 10);
  EXPECT_EQ(globalState().appState.brightness, Brightness::dark);
  EXPECT_FALSE(globalState().preReleaseBuild);
  commonPrint().setSink({});
}

// The start-up reads the system's colours: the palette when the system has
// one, the accent colour (opaque) or the default one when it reports none or
// the reading fails; the colour scheme's seed follows them.
TEST_F(GlobalStateTest, TheStartUpReadsTheSystemsAccentColourAndPalette) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  const DynamicPalette shades{QColor(0x00, 0x5A, 0x9E), QColor(0x99, 0xEB, 0xFF)};
  const auto reading = [](std::function<std::optional<QColor>()> accent,
                          std::function<std::optional<DynamicPalette>()> palette) {
    return SystemColorSource{std::move(accent), std::move(palette)};
  };
  // The return type is written out because a body that only throws gives nothing to deduce it
  // from.
  const auto fails = []() -> std::optional<QColor> { throw std::runtime_error("no desktop"); };
  const auto none = [] { return std::optional<QColor>(); };
  const auto noPalette = [] { return std::optional<DynamicPalette>(); };
  // Accent and palette are read independently, so a failing accent still leaves the palette in
  // use. With a palette the seeds are its light and dark primaries; without one both are the
  // accent. The first case reports the accent with alpha 0x80 and expects it opaque.
  struct Case {
    const char* name;
    SystemColorSource source;
    QColor accent;
    std::optional<DynamicPalette> palette;
    QColor lightSeed;
    QColor darkSeed;
  } cases[] = {
      {"accent and palette", reading([] { return std::optional<QColor>(QColor(0x00, 0x78, 0xD4, 0x80)); },
                                     [=] { return std::optional<DynamicPalette>(shades); }),
       QColor(0x00, 0x78, 0xD4), shades, shades.lightPrimary, shades.darkPrimary},
      {"accent only", reading([] { return std::optional<QColor>(QColor(0xE8, 0x11, 0x23)); }, noPalette),
       QColor(0xE8, 0x11, 0x23), std::nullopt, QColor(0xE8, 0x11, 0x23), QColor(0xE8, 0x11, 0x23)},
      {"nothing reported", reading(none, noPalette), QColor(3, 169, 244), std::nullopt, QColor(3, 169, 244),
       QColor(3, 169, 244)},
      {"the accent reading fails", reading(fails, [=] { return std::optional<DynamicPalette>(shades); }),
       QColor(3, 169, 244), shades, shades.lightPrimary, shades.darkPrimary},
  };
  for (const auto& c : cases) {
    // A colour that no case expects, so a value left over from the case before cannot pass as the
    // result.
    globalState().accentColor = QColor(1, 2, 3);
    initAppState({.windowsMajorVersion = 10, .coreSha256 = QString(64, QLatin1Char('a')),
                  .version = QStringLiteral("0.1.0"), .colors = c.source});
    EXPECT_EQ(globalState().accentColor, c.accent) << c.name;
    EXPECT_EQ(globalState().dynamicPalette, c.palette) << c.name;
    EXPECT_EQ(globalState().systemSeedColor(Brightness::light), c.lightSeed) << c.name;
    EXPECT_EQ(globalState().systemSeedColor(Brightness::dark), c.darkSeed) << c.name;
  }
  commonPrint().setSink({});
}

}  // namespace
