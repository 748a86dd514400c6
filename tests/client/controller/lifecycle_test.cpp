/*
 * Steps the public-IP check and AppController through whole sequences, then reads global state,
 * window events and kernel calls to see how they ended. The IP check runs on a hand-advanced
 * clock, and its lookups wait in `answers` until a test completes them, so delays and overlaps are
 * exact. The controller tests script the kernel's answers first, await a controller task and look
 * at the result afterwards. Much of the state is process-wide (globalState(), debouncer(), the
 * providers), which is why Detection resets it on both sides of a test.
 */
#include "controller/scripted_kernel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "common/one_shot_timers.h"
#include "common/app_path.h"
#include "controller/detection_state.h"
#include "controller/service_entry.h"

namespace {

using namespace std::chrono_literals;

// ---- the public-IP check ----

class Detection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& state = globalState();
    state.useClock(clock_, [] { return DateTime::now(); });
    // A check left pending by an earlier test is dropped before the debouncer moves to this test's
    // clock, so it cannot add a lookup here.
    debouncer().cancel(FunctionTag::checkIp);
    debouncer().useTimers(clock_);
    state.appState = AppState{};
    state.appState.isInit = true;
  }
  // The order matters: waiting coroutines are completed and given a turn of the event loop while
  // detection_ still exists. The debouncer outlives the fixture, so it goes back to the event
  // loop's timers before clock_ is destroyed.
  void TearDown() override {
    // Lookups still waiting end as cancelled ones do.
    for (auto& pending : answers) pending.complete(Result<IpInfo>::error(QStringLiteral("cancelled")));
    QTest::qWait(1);
    debouncer().cancel(FunctionTag::checkIp);
    debouncer().useTimers(eventLoopTimers());
    detection_.reset();
    globalState().useDefaults();
  }

  // Built on first use, after SetUp has put the state in place. The lookup stub records its token
  // and a completer, then suspends until answer() completes the stored copy, which shares its
  // result with the local one.
  DetectionState& detection() {
    if (!detection_) {
      detection_ = std::make_unique<DetectionState>([this](std::shared_ptr<CancelToken> token) -> QCoro::Task<Result<IpInfo>> {
        tokens.push_back(token);
        Completer<Result<IpInfo>> answer;
        answers.push_back(answer);
        co_return co_await answer.future();
      });
    }
    return *detection_;
  }

  // Ends lookup `index`, counted from 0 in the order the lookups began; at() throws if that lookup
  // was not made. The wait and processEvents() let the resumed coroutine store its result before
  // the test looks.
  void answer(std::size_t index, Result<IpInfo> result) {
    answers.at(index).complete(std::move(result));
    QTest::qWait(1);
    QCoreApplication::processEvents();
  }

  static Result<IpInfo> found(const char* ip) {
    IpInfo info;
    info.ip = QString::fromLatin1(ip);
    info.countryCode = QStringLiteral("NL");
    return Result<IpInfo>::success(info);
  }

  ManualTimers clock_;
  std::unique_ptr<DetectionState> detection_;
  // tokens[i] and answers[i] belong to the same lookup, since the stub appends to both before it
  // suspends.
  std::vector<std::shared_ptr<CancelToken>> tokens;
  std::vector<Completer<Result<IpInfo>>> answers;
};

// The second call, at 500 ms, restarts the 1200 ms delay. At 1699 ms the first call's own deadline
// has passed with no lookup; the single one comes at 1700 ms.
TEST_F(Detection, CallsWithinTheDelayLeadToOneLookupAfterTheLast) {
  detection().startCheck();
  clock_.advance(500ms);
  detection().startCheck();
  clock_.advance(1199ms);
  EXPECT_TRUE(tokens.empty());
  clock_.advance(1ms);
  ASSERT_EQ(tokens.size(), 1U);
  answer(0, found("192.0.2.7"));
  EXPECT_EQ(detection().value(), (NetworkDetectionState{false, found("192.0.2.7").data}));
}

// Two seconds is well past the 1200 ms delay, so it is isInit that holds the lookup back and not
// the debouncer. The state stays at loading.
TEST_F(Detection, BeforeStartUpEndsNothingIsLookedUp) {
  globalState().appState.isInit = false;
  detection().startCheck();
  clock_.advance(2s);
  EXPECT_TRUE(tokens.empty());
  EXPECT_TRUE(detection().value().isLoading);
}

TEST_F(Detection, WithTheProxyOffAndTheAddressKnownASecondCheckDoesNothingUntilTheProxyStarts) {
  detection().checkIp();
  ASSERT_EQ(tokens.size(), 1U);
  answer(0, found("192.0.2.7"));
  detection().checkIp();
  EXPECT_EQ(tokens.size(), 1U);
  // A runTime of 0 already counts as a running proxy: what matters is that a value is present. The
  // known address no longer suffices, and the next check looks it up again.
  globalState().appState.runTime = 0;
  detection().checkIp();
  EXPECT_EQ(tokens.size(), 2U);
  EXPECT_TRUE(detection().value().isLoading);
}

TEST_F(Detection, ANewerLookupCancelsTheOlderWhichOnlyKeepsTheLoadingState) {
  detection().checkIp();
  globalState().appState.runTime = 0;
  detection().checkIp();
  ASSERT_EQ(tokens.size(), 2U);
  EXPECT_TRUE(tokens[0]->isCancelled());
  // The older lookup ends as a cancelled one does. Its error must not clear the loading state,
  // which by now belongs to the second lookup.
  answer(0, Result<IpInfo>::error(QStringLiteral("cancelled")));
  EXPECT_EQ(detection().value(), (NetworkDetectionState{true, std::nullopt}));
  answer(1, found("198.51.100.1"));
  EXPECT_EQ(detection().value().ipInfo->ip, QStringLiteral("198.51.100.1"));
}

// On the manual clock: the empty answer comes at 0 ms, loading ends at 300 ms, and at 1500 ms the
// try made at 0 ms has still led to no lookup. A try made then, when idle, looks up 1200 ms later.
TEST_F(Detection, NoAnswerShowsLoadingFor300MsThenIdleAndAllowsATryAgain) {
  detection().checkIp();
  answer(0, Result<IpInfo>::success(std::nullopt));
  detection().tryStartCheck();
  clock_.advance(299ms);
  EXPECT_TRUE(detection().value().isLoading);
  clock_.advance(1ms);
  EXPECT_EQ(detection().value(), (NetworkDetectionState{false, std::nullopt}));
  clock_.advance(1200ms);
  EXPECT_EQ(tokens.size(), 1U) << "a try while loading does nothing";
  detection().tryStartCheck();
  clock_.advance(1200ms);
  EXPECT_EQ(tokens.size(), 2U);
}

// ---- start-up and window ----

TEST_F(ControllerTest, StartUpWithoutAutoRunEndsStoppedWithAnIpCheckAndInitialised) {
  auto& ctl = controller();
  appSettingProvider().update([](AppSettingProps props) {
    props.autoRun = false;
    props.silentLaunch = true;
    return props;
  });
  awaitTask(ctl.init());
  EXPECT_EQ(events.front(), QStringLiteral("hide")) << "silent launch hides the window";
  EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected);
  EXPECT_TRUE(globalState().appState.isInit);
  EXPECT_FALSE(globalState().isStart());
  // init() only queues the check; it is still waiting in the debouncer when start-up is over.
  EXPECT_TRUE(debouncer().isPending(FunctionTag::addCheckIpNum));
  EXPECT_EQ(kernel_.count(ActionMethod::initKarvo), 0) << "an initialised kernel is not initialised again";
  EXPECT_EQ(kernel_.count(ActionMethod::setupConfig), 1);
}

TEST_F(ControllerTest, AKernelThatDoesNotAnswerIsInitIsInitialisedAndAutoRunStartsTheProxy) {
  auto& ctl = controller();
  // With no answer to getIsInit the controller must take the kernel for uninitialised, so
  // initKarvo is scripted to succeed.
  kernel_.answers.erase(ActionMethod::getIsInit);
  kernel_.answers[ActionMethod::initKarvo] = Json(true);
  appSettingProvider().update([](AppSettingProps props) {
    props.autoRun = true;
    return props;
  });
  awaitTask(ctl.init());
  EXPECT_EQ(events.front(), QStringLiteral("show"));
  EXPECT_EQ(kernel_.count(ActionMethod::initKarvo), 1);
  EXPECT_TRUE(globalState().isStart());
  EXPECT_TRUE(globalState().appState.isInit);
}

TEST_F(ControllerTest, TogglingVisibilityTwiceReturnsToTheFirstState) {
  auto& ctl = controller();
  // The test sets the reported visibility by hand before a toggle; an empty optional stands for a
  // window whose state is not known.
  visible = true;
  awaitTask(ctl.updateVisible());
  visible = false;
  awaitTask(ctl.updateVisible());
  EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("hide"), QStringLiteral("show")}));
  visible.reset();
  awaitTask(ctl.updateVisible());
  EXPECT_EQ(events.back(), QStringLiteral("hide")) << "unknown visibility hides";
}

// One row of the table below. An empty lastUpdateAgo means the profile was never updated;
// `updated` is the expected outcome.
struct DueCase {
  const char* name;
  bool autoUpdate;
  std::optional<std::chrono::hours> lastUpdateAgo;
  std::chrono::hours interval;
  bool hasUrl;
  bool updated;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class AutoUpdate : public ControllerTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(AutoUpdate, UpdatesOnlyProfilesWhoseIntervalHasPassed) {
  const auto& c = GetParam();
  Profile profile = Profile::normal(QStringLiteral("Sub"), c.hasUrl ? QStringLiteral("https://sub.test/p") : QString());
  profile.autoUpdate = c.autoUpdate;
  profile.autoUpdateDuration = c.interval;
  if (c.lastUpdateAgo)
    profile.lastUpdateDate =
        DateTime::now().addMicroseconds(-std::chrono::duration_cast<std::chrono::microseconds>(*c.lastUpdateAgo).count());
  // Listed first, so a loop that gave up on its error would not reach the profile under test. The
  // stub leaves it out of `updated`, which can therefore hold at most the other one.
  Profile failing = Profile::normal(QStringLiteral("Broken"), QStringLiteral("https://sub.test/broken"));
  profilesProvider().set({failing, profile});
  std::vector<QString> updated;
  AppControllerOptions options;
  options.core = nullptr;
  options.stopSystemProxy = [] { return true; };
  options.updateProfileWithLatestUrl = [&](Profile p) -> QCoro::Task<> {
    if (p.id == failing.id) throw std::runtime_error("download failed");
    updated.push_back(p.id);
    co_return;
  };
  AppController ctl(std::move(options));
  awaitTask(ctl.autoUpdateProfiles());
  EXPECT_EQ(updated.size(), c.updated ? 1U : 0U) << "a failing profile does not stop the others";
}

// Two hours since the last update is due at an interval of one hour but not of three, and no
// earlier update counts as due. The last argument turns the row names into test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, AutoUpdate,
                         ::testing::Values(DueCase{"TwoHoursAgoHourly", true, std::chrono::hours(2), std::chrono::hours(1), true, true},
                                           DueCase{"TwoHoursAgoEveryThree", true, std::chrono::hours(2), std::chrono::hours(3), true, false},
                                           DueCase{"NeverUpdated", true, std::nullopt, std::chrono::hours(1), true, true},
                                           DueCase{"AutoUpdateOff", false, std::nullopt, std::chrono::hours(1), true, false},
                                           DueCase{"FileProfile", true, std::nullopt, std::chrono::hours(1), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- store clean-up and clearing data ----

TEST_F(ControllerTest, TheStoreCleanUpDeletesOnlyFilesAndFoldersNoProfileOwns) {
  static_cast<void>(controller());
  const QString profiles = appPath().profilesPath();
  const QString providers = profiles + QStringLiteral("/providers");
  // p1 owns a provider folder and a profile file; "stale" and x.yaml have no owner, so both kinds
  // of leftover are covered.
  for (const QString& dir : {providers + QStringLiteral("/p1"), providers + QStringLiteral("/stale")})
    ASSERT_TRUE(QDir().mkpath(dir));
  for (const QString& file : {profiles + QStringLiteral("/p1.yaml"), profiles + QStringLiteral("/x.yaml")}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  kernel_.connected = true;
  kernel_.answers[ActionMethod::deleteFile] = Json("");
  awaitTask(shakingStore(*core_, {QStringLiteral("p1")}));
  // The clean-up deletes through the kernel, so the paths come from the recorded deleteFile calls.
  // They are sorted because the order of deletion is not part of what is tested.
  QStringList deleted;
  for (const auto& [method, data] : kernel_.calls)
    if (method == ActionMethod::deleteFile) deleted << QString::fromStdString(data.get<std::string>());
  deleted.sort();
  EXPECT_EQ(deleted, (QStringList{providers + QStringLiteral("/stale"), profiles + QStringLiteral("/x.yaml")}));
}

TEST_F(ControllerTest, ClearingDataEmptiesTheStoreAndPutsTheDefaultsInEveryCell) {
  auto& ctl = controller();
  appSettingProvider().update([](AppSettingProps props) {
    props.autoRun = true;
    return props;
  });
  // Saved first, with autoRun different from its default, so that the clearing has something to
  // remove and the later checks cannot pass on an empty store.
  awaitTask(ctl.savePreferences());
  ASSERT_TRUE(store_->getConfig().has_value());
  store_->setString(QStringLiteral("accel_session"), QStringLiteral("token"));
  awaitTask(ctl.handleClear());
  EXPECT_FALSE(store_->getConfig().has_value());
  EXPECT_FALSE(store_->getString(QStringLiteral("accel_session")).has_value());
  EXPECT_FALSE(appSettingProvider().value().autoRun);
  EXPECT_EQ(globalState().config, Config::freshInstall());
}

}  // namespace
