/*
 * Makes controller operations overlap in a fixed order and checks that the latest wish decides the
 * outcome. A test holds one step open, either a kernel request through kernel_.held, the kernel's
 * start through preloadGate, or a rights prompt through its own completer. It waits until the
 * first operation has reached that step, issues the rival one, lets go and awaits the tasks. Then
 * it compares the providers, the recorded kernel calls, config.yaml and the notices. The hold must
 * be in place before the first operation starts, and a hang guard releases it if the code under
 * test gets stuck.
 */
#include "controller/scripted_kernel.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <yaml-cpp/yaml.h>

#include "common/app_path.h"
#include "controller/controller_listeners.h"
#include "core/event_manager.h"
#include "l10n/app_localizations.h"
#include "yaml_json.h"

// Requests that overtake each other: set-ups, starts and stops.

namespace {

using namespace std::chrono_literals;

// A guard against a hang of the code under test: whatever is held goes on
// after this long, so a fault fails the test instead of stalling it.
constexpr auto kHangGuard = 20s;

class Ordering : public ControllerTest {
 protected:
  // Owns the hang guards' timers: one that has not fired ends with its test.
  QObject hangGuard_;

  // Profiles p1 and p2, p1 current, each with its own choice in "Proxy"; the
  // kernel reads each profile as a configuration that names it.
  void twoProfiles() {
    // Starts from the present config and replaces just the profiles and the current id, so the
    // other settings stay as the fixture made them.
    Config config = globalState().config;
    Profile p1 = Profile::normal(QStringLiteral("One"));
    p1.id = QStringLiteral("p1");
    p1.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("a")}};
    Profile p2 = Profile::normal(QStringLiteral("Two"));
    p2.id = QStringLiteral("p2");
    p2.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("b")}};
    config.profiles = {p1, p2};
    config.currentProfileId = p1.id;
    replaceSettings(config);
    // Returning nullopt leaves the other methods to their usual answers. For a path ending in
    // p1.yaml the answer is {"x-profile": "p1"}, so the written config.yaml shows whose set-up
    // produced it.
    kernel_.answerFor = [](ActionMethod method, const Json& data) -> std::optional<Json> {
      if (method != ActionMethod::getConfig) return std::nullopt;
      const QString path = QString::fromStdString(data.get<std::string>());
      return Json{{"x-profile", QFileInfo(path).completeBaseName().toStdString()}};
    };
  }

  // Reads the file from disk anew at each call; YAML::LoadFile throws if no set-up has written it
  // yet.
  static Json configFile() { return yamlToJson(YAML::LoadFile(appPath().configFilePath().toStdString())); }

  // The bodies of the setupConfig calls in the order they were sent. The kernel gets them as JSON
  // text inside a JSON string, hence the second parse.
  [[nodiscard]] std::vector<Json> setupRequests() const {
    std::vector<Json> sent;
    for (const auto& [method, data] : kernel_.calls)
      if (method == ActionMethod::setupConfig) sent.push_back(Json::parse(data.get<std::string>()));
    return sent;
  }
};

TEST_F(Ordering, ASetUpOvertakenByAProfileSwitchWritesAndLoadsNothingOfTheOldProfile) {
  auto& ctl = controller();
  kernel_.connected = true;
  twoProfiles();
  const Json p1Path = appPath().getProfilePath(QStringLiteral("p1")).toStdString();
  // Holds the read of p1 alone; a read of p2 passes, so the second set-up is not stopped by the
  // same gate.
  kernel_.held = [p1Path](ActionMethod method, const Json& data) {
    return method == ActionMethod::getConfig && data == p1Path;
  };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });

  auto first = ctl.applyProfile(true);
  // The switch must come after the first set-up has asked for p1. Earlier, it could pick up p2 as
  // the current profile and nothing would be overtaken.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.count(ActionMethod::getConfig) == 1; }, 10000));
  currentProfileIdProvider().set(QStringLiteral("p2"));
  auto second = ctl.applyProfile(true);
  // Released once the second request is in, so the first set-up resumes to find itself outdated.
  kernel_.release.complete(true);
  awaitTask(second);
  awaitTask(first);

  EXPECT_EQ(configFile()["x-profile"], "p2");
  const auto sent = setupRequests();
  ASSERT_EQ(sent.size(), 1U) << "the overtaken set-up loads nothing";
  // "b" is the choice stored in p2; "a" here would mean that p1's selection was sent along with
  // p2's configuration.
  EXPECT_EQ(sent[0]["selected-map"], Json::parse(R"({"Proxy":"b"})"));
  ASSERT_TRUE(globalState().appliedSetupState.has_value());
  EXPECT_EQ(globalState().appliedSetupState->profileId, QStringLiteral("p2"));
  EXPECT_TRUE(notices().empty()) << "an overtaken set-up is no failure to show";
}

TEST_F(Ordering, OneChangeMakesOneSetUpAndANewKernelIsSetUpAgain) {
  auto& ctl = controller();
  kernel_.connected = true;
  twoProfiles();
  awaitTask(ctl.applyProfile(true));
  ASSERT_EQ(setupRequests().size(), 1U);

  // A refresh of the current profile asks twice: the watch of the set-up's
  // inputs and the profile operation's own apply.
  Profile refreshed = *ProfilesExt::getProfile(profilesProvider().value(), QStringLiteral("p1"));
  // The new update date makes the current profile differ from what was last applied, so one more
  // set-up is due.
  refreshed.lastUpdateDate = DateTime::now();
  profilesProvider().setProfile(refreshed);
  auto watch = ctl.setupKarvoConfig();
  auto own = ctl.applyProfile(true);
  awaitTask(watch);
  awaitTask(own);
  // One from the first apply and one for the pair: both callers end, but they share a single
  // request to the kernel.
  EXPECT_EQ(setupRequests().size(), 2U);
  EXPECT_EQ(globalState().appliedSetupState->profileLastUpdateDate, refreshed.lastUpdateDate->millisecondsSinceEpoch());

  // Nothing changed since: the kernel has it all.
  awaitTask(ctl.applyProfile(true));
  EXPECT_EQ(setupRequests().size(), 2U);
  // A kernel started anew has nothing yet.
  ASSERT_TRUE(awaitTask(ctl.restartCore()));
  // The settings are the same as before, yet the restart forgets what was applied, so the third
  // set-up is sent without a change of profile.
  EXPECT_EQ(setupRequests().size(), 3U);
}

// The later of a start and a stop decides, whichever came first.
TEST_F(Ordering, AStopPressedWhileTheStartBringsTheKernelUpEndsStopped) {
  auto& ctl = controller();
  CoreEventManager coreEvents;
  ControllerListeners listeners(ctl, coreEvents, nullptr);
  // The start stays suspended in the kernel's preload until this gate is completed.
  kernel_.preloadGate = Completer<bool>();
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.preloadGate->complete(true); });

  auto start = ctl.updateStatus(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.preloads == 1; }, 10000));
  // The stop runs to its end while the start is still suspended. When the gate opens, the start
  // must notice this before it sets the system proxy, the run time or the update loop.
  awaitTask(ctl.updateStatus(false));
  kernel_.preloadGate->complete(true);
  awaitTask(start);

  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_FALSE(globalState().updateLoopArmed());
  EXPECT_EQ(std::count(events.begin(), events.end(), QStringLiteral("proxy on 7890")), 0)
      << "the system proxy was never set";
  EXPECT_EQ(kernel_.count(ActionMethod::startListener), 0);
}

TEST_F(Ordering, AStartPressedWhileTheStopWaitsForTheKernelEndsRunning) {
  auto& ctl = controller();
  CoreEventManager coreEvents;
  ControllerListeners listeners(ctl, coreEvents, nullptr);
  kernel_.connected = true;
  awaitTask(ctl.updateStatus(true));
  ASSERT_TRUE(globalState().isStart());
  ASSERT_TRUE(globalState().updateLoopArmed());
  // Set after the first start is complete: the stop has a running proxy to end and gets stuck at
  // stopListener.
  kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::stopListener; };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });

  auto stop = ctl.updateStatus(false);
  // This start finishes while the stop is still waiting. The stop resumes afterwards and must not
  // clear the run time or disarm the loop that now belong to the newer start.
  awaitTask(ctl.updateStatus(true));
  kernel_.release.complete(true);
  awaitTask(stop);

  EXPECT_TRUE(globalState().isStart());
  EXPECT_TRUE(globalState().appState.runTime.has_value());
  EXPECT_TRUE(globalState().updateLoopArmed()) << "the stop that was overtaken leaves the loop running";
}

TEST_F(Ordering, AStopThatTheKernelDoesNotAnswerEndsTheKernelAfterAShortWait) {
  auto& ctl = controller();
  kernel_.connected = true;
  coreStatusProvider().set(CoreStatus::connected);
  awaitTask(ctl.updateStatus(true));
  // Nothing in the test answers this request before the stop returns, so the stop has to end by
  // its own time limit.
  kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::stopListener; };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });

  awaitTask(ctl.updateStatus(false));
  // Also shows that the 20 s guard has not fired: had it done so, the stop would have ended
  // through an answer and the test would prove nothing.
  EXPECT_FALSE(kernel_.release.isCompleted()) << "the stop did not wait for the kernel";
  EXPECT_FALSE(globalState().isStart());
  EXPECT_FALSE(globalState().appState.runTime.has_value());
  EXPECT_EQ(kernel_.shutdowns, 1) << "the kernel that did not answer is ended";
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::disconnected);
  // Lets the held request finish before the fixture is taken down.
  kernel_.release.complete(true);
}

// A groups read overtaken by a later one (here another sort order) is not
// shown when it ends last.
TEST_F(Ordering, AnOvertakenGroupsReadThatEndsLastIsNotShown) {
  auto& ctl = controller();
  kernel_.connected = true;
  twoProfiles();
  // The kernel lists "b" before "a", so its own order and the order by name can be told apart in
  // the result.
  kernel_.answers[ActionMethod::getProxies] = Json::parse(R"({
    "GLOBAL": {"name":"GLOBAL","type":"Selector","all":["Proxy"],"now":"Proxy"},
    "Proxy": {"name":"Proxy","type":"Selector","all":["b","a"],"now":"b"},
    "a": {"name":"a","type":"Shadowsocks"},
    "b": {"name":"b","type":"Shadowsocks"}})");
  // The predicate clears this flag on the first getProxies, so that read alone is held and the
  // second passes at once.
  bool holdFirst = true;
  kernel_.held = [&holdFirst](ActionMethod method, const Json&) {
    if (method != ActionMethod::getProxies || !holdFirst) return false;
    holdFirst = false;
    return true;
  };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });
  const auto members = [] {
    QStringList names;
    for (const auto& group : groupsProvider().value())
      if (group.name == QStringLiteral("Proxy"))
        for (const auto& proxy : group.all) names << proxy.name;
    return names;
  };

  auto first = ctl.updateGroups();
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.count(ActionMethod::getProxies) == 1; }, 10000));
  // Changed between the two reads: the first began with the kernel's order, the second begins with
  // the order by name.
  proxiesStyleSettingProvider().updateState([](ProxiesStyle style) {
    style.sortType = ProxiesSortType::name;
    return style;
  });
  awaitTask(ctl.updateGroups());
  EXPECT_EQ(members(), (QStringList{"a", "b"}));
  kernel_.release.complete(true);
  awaitTask(first);
  EXPECT_EQ(members(), (QStringList{"a", "b"})) << "the older read, in the kernel's order, came last";
}

// A live setting changed while a set-up is in the kernel: the set-up's
// config.yaml was written from the older settings, so the update is sent only
// after the kernel has loaded it.
TEST_F(Ordering, ALiveUpdateMadeWhileASetUpLoadsReachesTheKernelAfterIt) {
  auto& ctl = controller();
  kernel_.connected = true;
  kernel_.answers[ActionMethod::updateConfig] = Json("");
  kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::setupConfig; };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });

  auto setup = ctl.setupKarvoConfig();
  // By now the set-up has written its file and waits in the kernel, so the change of mode below is
  // too late to be part of it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.count(ActionMethod::setupConfig) == 1; }, 10000));
  patchKarvoConfigProvider().update([](KarvoConfig patch) {
    patch.mode = Mode::global;
    return patch;
  });
  auto update = ctl.updateKarvoConfig();
  // Gives the update a chance to go out too early; without this turn of the event loop, the count
  // of 0 would say little.
  QCoreApplication::processEvents();
  EXPECT_EQ(kernel_.count(ActionMethod::updateConfig), 0) << "sent while the older config.yaml was loading";
  kernel_.release.complete(true);
  awaitTask(setup);
  awaitTask(update);

  // The loop keeps the last position of each method, and -1 means it was not called. The update
  // must stand behind the set-up in the kernel's call list.
  int setupAt = -1;
  int updateAt = -1;
  for (int i = 0; i < static_cast<int>(kernel_.calls.size()); ++i) {
    const auto method = kernel_.calls[static_cast<std::size_t>(i)].first;
    if (method == ActionMethod::setupConfig) setupAt = i;
    if (method == ActionMethod::updateConfig) updateAt = i;
  }
  ASSERT_GE(updateAt, 0) << "the update was dropped";
  EXPECT_GT(updateAt, setupAt);
  const Json sent = Json::parse(kernel_.calls[static_cast<std::size_t>(updateAt)].second.get<std::string>());
  EXPECT_EQ(sent["mode"], "global");
  EXPECT_TRUE(notices().empty());
}

// TUN switched on, off and on again while the first rights prompt is open:
// one prompt at a time, and the first refusal does not turn TUN off against
// the latest wish, which asks in its turn.
TEST_F(Ordering, RightsRequestsAskOneAtATimeAndTheLatestWishWins) {
  std::vector<Completer<AuthorizeCode>> prompts;
  int open = 0;
  int mostOpen = 0;
  // Must be set before controller() is called, since the options are read when the controller is
  // made.
  configure = [&](AppControllerOptions& options) {
    options.authorizeCore = [&]() -> QCoro::Task<AuthorizeCode> {
      prompts.emplace_back();
      // The future is moved into the coroutine before it suspends, because a later emplace_back
      // may relocate the elements of `prompts`.
      auto answer = prompts.back().future();
      // Counts the prompts open at this moment and keeps the highest number; two at once would
      // leave mostOpen at 2.
      mostOpen = std::max(mostOpen, ++open);
      const AuthorizeCode code = co_await std::move(answer);
      --open;
      co_return code;
    };
  };
  auto& ctl = controller();
  kernel_.connected = true;
  kernel_.answers[ActionMethod::updateConfig] = Json("");
  realTunEnableProvider().set(false);
  QObject guard;  // after `prompts`: its timer goes before they do
  QTimer::singleShot(kHangGuard, &guard, [&] {
    for (auto& prompt : prompts) prompt.complete(AuthorizeCode::error);
  });
  const auto wantTun = [](bool on) {
    patchKarvoConfigProvider().update([on](KarvoConfig patch) {
      patch.tun.enable = on;
      return patch;
    });
  };

  wantTun(true);
  auto first = ctl.updateKarvoConfig();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.size() == 1; }, 10000));
  wantTun(false);
  auto second = ctl.updateKarvoConfig();
  wantTun(true);
  auto third = ctl.updateKarvoConfig();
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.size(), 1U) << "a second prompt while the first is open";
  EXPECT_EQ(kernel_.count(ActionMethod::updateConfig), 0);

  prompts[0].complete(AuthorizeCode::error);
  // The second condition ends the wait as soon as both requests are over without a second prompt,
  // so the checks below report that directly instead of after ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.size() == 2 || (first.isReady() && third.isReady()); }, 10000));
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable) << "the overtaken refusal turned TUN off";
  ASSERT_EQ(prompts.size(), 2U) << "the latest wish did not ask";
  // With this answer TUN goes ahead, as the checks on realTunEnableProvider() and the sent config
  // show.
  prompts[1].complete(AuthorizeCode::none);
  awaitTask(first);
  awaitTask(second);
  awaitTask(third);

  EXPECT_EQ(mostOpen, 1);
  EXPECT_TRUE(realTunEnableProvider().value());
  EXPECT_TRUE(patchKarvoConfigProvider().value().tun.enable);
  // Three requests were made, but the refused first and the switched-off second are outdated by
  // the time they could be sent.
  ASSERT_EQ(kernel_.count(ActionMethod::updateConfig), 1) << "only the latest wish reaches the kernel";
  const Json sent = Json::parse(kernel_.calls.back().second.get<std::string>());
  EXPECT_EQ(sent["tun"]["enable"], true) << sent.dump();
  EXPECT_TRUE(notices().empty()) << "the overtaken refusal is no failure to show";
  realTunEnableProvider().set(false);
}

// The prompt's answer meets requests made while it was open. Each case would
// catch: a refusal asked again for a request that only carried another
// setting; rights granted during the exit bringing the kernel up again.
TEST_F(Ordering, ARightsAnswerHoldsForWhatWasAskedMeanwhile) {
  struct Case {
    const char* name;
    AuthorizeCode answer;
    // Done while the prompt is open.
    std::function<void(AppController&, std::vector<QCoro::Task<>>&)> meanwhile;
    // Expected TUN wish at the end: the refusal turns it off, while rights granted during the exit
    // leave it on.
    bool tunAfter;
  };
  const std::vector<Case> cases{
      {"another setting changed, then refused", AuthorizeCode::error,
       [](AppController& ctl, std::vector<QCoro::Task<>>& tasks) {
         patchKarvoConfigProvider().update([](KarvoConfig patch) {
           patch.mode = Mode::global;
           return patch;
         });
         tasks.push_back(ctl.updateKarvoConfig());
       },
       false},
      {"granted during the exit", AuthorizeCode::success,
       [](AppController& ctl, std::vector<QCoro::Task<>>& tasks) { tasks.push_back(ctl.handleExit()); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Completer<AuthorizeCode>> prompts;
    configure = [&](AppControllerOptions& options) {
      options.authorizeCore = [&]() -> QCoro::Task<AuthorizeCode> {
        prompts.emplace_back();
        auto answer = prompts.back().future();
        co_return co_await std::move(answer);
      };
    };
    // The controller of the previous round still has that round's callback, so a new one is made
    // that picks up this `configure`.
    controller_.reset();
    auto& ctl = controller();
    kernel_.connected = true;
    kernel_.answers[ActionMethod::updateConfig] = Json("");
    realTunEnableProvider().set(false);
    patchKarvoConfigProvider().update([](KarvoConfig patch) {
      patch.tun.enable = true;
      // Put back for each round, because the first case switches the mode to global and its change
      // must be a real one.
      patch.mode = Mode::rule;
      return patch;
    });
    QObject guard;
    QTimer::singleShot(kHangGuard, &guard, [&] {
      for (auto& prompt : prompts) prompt.complete(AuthorizeCode::error);
    });
    // kernel_ is shared by both rounds, so the checks compare with the counts at this point and
    // not with zero.
    const int preloads = kernel_.preloads;
    const int shutdowns = kernel_.shutdowns;

    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(ctl.updateKarvoConfig());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.size() == 1; }, 10000));
    // Adds its request while the prompt is open; the task goes into `tasks`, so it is awaited
    // together with the first one.
    c.meanwhile(ctl, tasks);
    QCoreApplication::processEvents();
    prompts[0].complete(c.answer);
    for (auto& task : tasks) awaitTask(task);
    QCoreApplication::processEvents();

    EXPECT_EQ(prompts.size(), 1U) << "asked again";
    EXPECT_EQ(patchKarvoConfigProvider().value().tun.enable, c.tunAfter);
    if (c.answer == AuthorizeCode::error) {
      EXPECT_EQ(notices(), std::vector<QString>{AppLocalizations::current().tunDesc()}) << "the refusal is told";
      // The first notice is already showing; an empty queue means the second request did not add
      // the same refusal again.
      EXPECT_EQ(queue_.queuedCount(), 0U) << "the refusal is told once";
    } else {
      EXPECT_EQ(kernel_.preloads, preloads) << "the kernel was started again during the exit";
      EXPECT_EQ(kernel_.shutdowns, shutdowns) << "the kernel was shut down for a restart during the exit";
    }
    // The callback refers to this round's `prompts`, which end with the round.
    configure = nullptr;
  }
  realTunEnableProvider().set(false);
}

TEST_F(Ordering, ASetUpWaitingBehindTheRunningOneEndsWhenTheControllerGoes) {
  auto& ctl = controller();
  kernel_.connected = true;
  twoProfiles();
  // Holds the configuration read of whichever profile asks, so the first set-up keeps its place
  // and the second cannot begin.
  kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::getConfig; };
  QTimer::singleShot(kHangGuard, &hangGuard_, [this] { kernel_.release.complete(true); });

  auto running = ctl.applyProfile(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kernel_.count(ActionMethod::getConfig) == 1; }, 10000));
  // A different profile gives the second call work of its own, so it has to wait for its turn
  // instead of having nothing to do.
  currentProfileIdProvider().set(QStringLiteral("p2"));
  auto waiting = ctl.applyProfile(true);
  EXPECT_FALSE(waiting.isReady());
  // From here `ctl` refers to a destroyed object, and only the tasks may be used. The release
  // comes later on purpose: the waiting set-up must end through the controller's destruction, not
  // because the running one made way.
  controller_.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.isReady(); }, 10000)) << "a waiting set-up outlives its controller";
  kernel_.release.complete(true);
  // The running set-up resumes after its controller is gone and still has to come to an end.
  awaitTask(running);
}

}  // namespace
