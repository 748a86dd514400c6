/*
 * Follows the choice of a proxy from the pick to the kernel and back: it is recorded in the
 * profile, sent after a debounce, and followed by an IP check, a reload of the groups and a save.
 * The tests compare the recorder's request counts with counts taken after start(). The manual
 * clock drives the debounces, while the kernel's answers come in real time and are waited for, so
 * the two kinds of waiting alternate.
 */
#include "controller_ops/ops_fixture.h"

#include "controller/selection.h"

namespace {

using namespace std::chrono_literals;

// Reads p1 by its id and not through the current profile. No value means either that the profile
// is gone or that the group has no recorded choice.
std::optional<QString> storedChoice(const QString& group) {
  const auto profile = ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  if (!profile) return std::nullopt;
  const auto found = profile->selectedMap.find(group);
  return found == profile->selectedMap.end() ? std::nullopt : std::optional(found->second);
}

// Reads the groups last loaded into the app state and sends no request, so a change in the kernel
// shows here only after a reload. A missing group and a group without a selection both give an
// empty text.
QString kernelNow(const QString& group) {
  const auto found = GroupsExt::getGroup(globalState().appState.groups, group);
  return found ? found->now.value_or(QString()) : QString();
}

TEST_F(OpsE2E, AChoiceIsRecordedSentOnceAfterTheDebounceThenChecksTheIpReloadsGroupsAndIsSaved) {
  start();
  auto& r = *recorder_;
  SelectionOperations selection(*controller_);
  const int changes = r.count(ActionMethod::changeProxy);
  const int closes = r.count(ActionMethod::closeConnections);
  const int groupLoads = r.count(ActionMethod::getProxies);
  const int checks = checkIpNumProvider().value();

  // Three quick picks: each recorded in the profile at once, one request for the last.
  for (const char* proxy : {"a", "b", "a"}) {
    selection.updateCurrentSelectedMap(QStringLiteral("Proxy"), QString::fromLatin1(proxy));
    selection.changeProxyDebounce(QStringLiteral("Proxy"), QString::fromLatin1(proxy));
    advance(200ms);
  }
  EXPECT_EQ(storedChoice(QStringLiteral("Proxy")), QStringLiteral("a"));
  EXPECT_EQ(r.count(ActionMethod::changeProxy), changes) << "sent before the debounce ended";

  // The picks were made at 0, 200 and 400 ms and the clock stands at 600, so this reaches 600 ms
  // after the last one. Nothing had been sent 600 ms after the first, because each pick starts the
  // wait again.
  advance(400ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.count(ActionMethod::changeProxy) == changes + 1; }, 5000));
  const Json sent = requestRecord(*r.lastData(ActionMethod::changeProxy));
  // The empty default makes a missing key fail the comparison instead of throwing.
  EXPECT_EQ(sent.value("group-name", ""), "Proxy");
  EXPECT_EQ(sent.value("proxy-name", ""), "a");
  ASSERT_TRUE(QTest::qWaitFor([&] { return debouncer().isPending(FunctionTag::updateGroups); }, 5000));
  EXPECT_EQ(r.count(ActionMethod::closeConnections), closes + 1) << "the setting is on";
  EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));

  // The re-check and the reload after their own debounce.
  advance(600ms);
  EXPECT_EQ(checkIpNumProvider().value(), checks + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernelNow(QStringLiteral("Proxy")) == QStringLiteral("a"); }, 5000));
  EXPECT_GT(r.count(ActionMethod::getProxies), groupLoads);
  EXPECT_EQ(r.count(ActionMethod::changeProxy), changes + 1) << "one request for three picks";

  // The settings are saved 3 s after the last change of the profile.
  advance(1800ms);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto saved = store_->getConfig();
        const auto profile = saved ? ProfilesExt::getProfile(saved->profiles, QStringLiteral("p1")) : std::nullopt;
        return profile && profile->selectedMap.at(QStringLiteral("Proxy")) == QStringLiteral("a");
      },
      5000));
}

// Each group has its own debounce: a pick in another group within the window
// does not drop the first one.
TEST_F(OpsE2E, PicksInTwoGroupsWithinOneWindowBothReachTheKernel) {
  start();
  auto& r = *recorder_;
  SelectionOperations selection(*controller_);
  const int changes = r.count(ActionMethod::changeProxy);
  selection.updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("a"));
  selection.changeProxyDebounce(QStringLiteral("Proxy"), QStringLiteral("a"));
  advance(200ms);
  selection.updateCurrentSelectedMap(QStringLiteral("GLOBAL"), QStringLiteral("DIRECT"));
  selection.changeProxyDebounce(QStringLiteral("GLOBAL"), QStringLiteral("DIRECT"));
  // The clock is now 800 ms past the first pick and 600 ms past the second, so both debounces have
  // ended.
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.count(ActionMethod::changeProxy) == changes + 2; }, 5000))
      << "a pick was dropped";
  std::map<std::string, std::string> sent;
  for (int i = 0, seen = 0; i < static_cast<int>(r.requests.size()); ++i) {
    // The count goes up only for changeProxy requests, because the left side decides alone for any
    // other. If one had been sent before the picks, it would see 0 < 1 and be skipped, and the
    // next would see 1 < 1 and be kept.
    if (r.requests[static_cast<std::size_t>(i)].first != ActionMethod::changeProxy || seen++ < changes) continue;
    const Json record = requestRecord(r.requests[static_cast<std::size_t>(i)].second);
    sent[record.value("group-name", "")] = record.value("proxy-name", "");
  }
  // Collected in a map, so the order in which the two requests arrive does not matter.
  EXPECT_EQ(sent, (std::map<std::string, std::string>{{"Proxy", "a"}, {"GLOBAL", "DIRECT"}}));
  // The groups are read again after each change's own debounce.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The clock moves inside the wait because a reload is scheduled only after the kernel has
        // answered, at a moment the test cannot know. A single advance could come too early.
        advance(600ms);
        return kernelNow(QStringLiteral("Proxy")) == QStringLiteral("a") &&
               kernelNow(QStringLiteral("GLOBAL")) == QStringLiteral("DIRECT");
      },
      5000))
      << "the kernel uses " << kernelNow(QStringLiteral("Proxy")).toStdString() << " and "
      << kernelNow(QStringLiteral("GLOBAL")).toStdString();
}

TEST_F(OpsE2E, WithCloseConnectionsOffAChangeLeavesConnectionsOpen) {
  start();
  auto settings = appSettingProvider().value();
  settings.closeConnections = false;
  appSettingProvider().set(settings);
  const int closes = recorder_->count(ActionMethod::closeConnections);
  SelectionOperations selection(*controller_);
  // Calls the change itself and not its debounced form, so no time has to pass before the counts
  // are compared.
  awaitTask(selection.changeProxy(QStringLiteral("Proxy"), QStringLiteral("a")));
  EXPECT_EQ(recorder_->count(ActionMethod::closeConnections), closes);
  EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));
}

TEST_F(OpsE2E, RecordingTheChoiceAlreadyStoredOrWithoutAProfileStoresNothing) {
  start();
  SelectionOperations selection(*controller_);
  const auto before = profilesProvider().value();
  selection.updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("b"));  // b is stored already
  selection.updateCurrentGroupName(std::nullopt);                                     // none is stored already
  EXPECT_EQ(profilesProvider().value(), before);
  EXPECT_FALSE(debouncer().isPending(FunctionTag::savePreferences));

  currentProfileIdProvider().set(std::nullopt);
  for (auto tag : kOpsTags) debouncer().cancel(tag);
  selection.updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("a"));
  selection.updateCurrentUnfoldSet({QStringLiteral("Proxy")});
  EXPECT_EQ(profilesProvider().value(), before);
}

TEST_F(OpsE2E, GlobalModeSelectsTheGlobalGroupAndAUsableProxyOnlyWhenNoneIsChosen) {
  start();
  ASSERT_TRUE(GroupsExt::getGroup(globalState().appState.groups, QStringLiteral("GLOBAL")).has_value());
  struct Case {
    const char* stored;
    std::optional<QString> sent;
  };
  // The first member that is neither DIRECT nor REJECT, unless a real proxy is chosen.
  for (const Case& c : {Case{"DIRECT", QStringLiteral("Proxy")}, Case{"reject", QStringLiteral("Proxy")},
                        Case{"b", std::nullopt}}) {
    SCOPED_TRACE(c.stored);
    SelectionOperations selection(*controller_);
    selection.updateCurrentSelectedMap(QStringLiteral("GLOBAL"), QString::fromLatin1(c.stored));
    // Recording the choice may schedule steps, and these must not be mistaken for those of the
    // mode change below.
    for (auto tag : kOpsTags) debouncer().cancel(tag);
    const int changes = recorder_->count(ActionMethod::changeProxy);
    selection.changeMode(Mode::global);
    EXPECT_EQ(patchKarvoConfigProvider().value().mode, Mode::global);
    EXPECT_EQ(selection.getCurrentGroupName(), QStringLiteral("GLOBAL"));
    // A request is scheduled only when the stored choice is no real proxy. "DIRECT" and "reject"
    // both lead to "Proxy", so case plays no part in the comparison, while "b" is left alone.
    EXPECT_EQ(debouncer().isPending(FunctionTag::changeProxy), c.sent.has_value());
    EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));
    advance(600ms);
    if (c.sent) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::changeProxy) == changes + 1; }, 5000));
      EXPECT_EQ(requestRecord(*recorder_->lastData(ActionMethod::changeProxy)).value("proxy-name", ""),
                c.sent->toStdString());
      EXPECT_EQ(selection.getSelectedProxyName(QStringLiteral("GLOBAL")).has_value(), true);
    }
    // With "DIRECT" stored, the kernel is sent "Proxy" and the profile still says "DIRECT": the
    // replacement is used but does not overwrite what the user chose.
    EXPECT_EQ(storedChoice(QStringLiteral("GLOBAL")), QString::fromLatin1(c.stored)) << "the choice is not recorded";
    // Goes back to rule mode so that the next round's switch to global is a real change again.
    patchKarvoConfigProvider().updateState([](KarvoConfig config) -> std::optional<KarvoConfig> {
      config.mode = Mode::rule;
      return config;
    });
  }
}

}  // namespace
