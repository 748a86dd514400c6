#include "controller/controller_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "app/application.h"
#include "cells/cell.h"
#include "common/one_shot_timers.h"
#include "controller/proxy_run.h"
#include "controller/service_entry.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "manager/tray_manager.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "state/proxy_run_state.h"
#include "widgets/snackbar/snackbar.h"

// Every step of the proxy's start failing, through every way a start begins,
// against the stand-in kernel: never "已连接", the system proxy off, the
// reason told in the user's language (Simplified Chinese here) in a notice
// that stays, the headless client ending, and a later loss of the kernel
// handled again once the fault is gone.
namespace {

using namespace std::chrono_literals;

// Generous guards for a loaded machine; nothing waits for them to pass.
constexpr int kChainGuardMs = 90000;

enum class Fault {
  noSubscription,
  brokenYaml,
  notAMapping,
  missingProfile,
  configUnwritable,
  initFails,
  initRefused,
  initSilent,
  setupRefused,
  setupFails,
  setupSilent,
  listenerRefused,
  listenerFails,
  listenerSilent,
};

enum class Entry { powerButton, tray, hotKey, autoRun, crashRestart, headless };

struct ChainCase {
  Fault fault;
  Entry entry;
};

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::noSubscription: return "NoSubscription";
    case Fault::brokenYaml: return "BrokenYaml";
    case Fault::notAMapping: return "NotAMapping";
    case Fault::missingProfile: return "MissingProfile";
    case Fault::configUnwritable: return "ConfigUnwritable";
    case Fault::initFails: return "InitFails";
    case Fault::initRefused: return "InitRefused";
    case Fault::initSilent: return "InitSilent";
    case Fault::setupRefused: return "SetupRefused";
    case Fault::setupFails: return "SetupFails";
    case Fault::setupSilent: return "SetupSilent";
    case Fault::listenerRefused: return "ListenerRefused";
    case Fault::listenerFails: return "ListenerFails";
    case Fault::listenerSilent: return "ListenerSilent";
  }
  return "?";
}

const char* entryName(Entry entry) {
  switch (entry) {
    case Entry::powerButton: return "PowerButton";
    case Entry::tray: return "Tray";
    case Entry::hotKey: return "HotKey";
    case Entry::autoRun: return "AutoRun";
    case Entry::crashRestart: return "CrashRestart";
    case Entry::headless: return "Headless";
  }
  return "?";
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << faultName(c.fault) << "_" << entryName(c.entry); }

std::vector<ChainCase> allCases() {
  std::vector<ChainCase> cases;
  for (int f = 0; f <= static_cast<int>(Fault::listenerSilent); ++f) {
    for (int e = 0; e <= static_cast<int>(Entry::headless); ++e) {
      const ChainCase c{static_cast<Fault>(f), static_cast<Entry>(e)};
      // A running proxy has a profile: it cannot lose its subscription to a restart.
      if (c.fault == Fault::noSubscription && c.entry == Entry::crashRestart) continue;
      cases.push_back(c);
    }
  }
  return cases;
}

ApiResponse answered(Json data) {
  ApiResponse response;
  response.success = true;
  response.statusCode = 200;
  response.data = std::move(data);
  return response;
}

// The text before a message's argument.
QString before(const QString& withArgument) { return withArgument.section(QStringLiteral("\x01"), 0, 0); }

class StartChain : public ControllerE2E, public ::testing::WithParamInterface<ChainCase> {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    AppLocalizations::load(AppLocale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")});
    faults_ = home_.filePath(QStringLiteral("faults"));
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults_.toUtf8());
    globalState().setMessageQueue(&queue_);
    Config config = settings();
    config.appSetting.autoRun = GetParam().entry == Entry::autoRun;
    if (GetParam().fault == Fault::noSubscription) {
      config.profiles.clear();
      config.currentProfileId.reset();
    }
    replaceSettings(config);
  }
  void TearDown() override {
    home_view_.reset();
    globalState().setAppController(nullptr);
    globalState().setMessageQueue(nullptr);
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    ControllerE2E::TearDown();
  }

  [[nodiscard]] bool silent() const {
    const Fault f = GetParam().fault;
    return f == Fault::initSilent || f == Fault::setupSilent || f == Fault::listenerSilent;
  }

  void faultLine(const char* line) {
    QFile file(faults_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(line) + "\n");
  }

  void writeProfile(const QByteArray& text) {
    QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(text);
  }

  // Puts the case's fault in place; a silent method takes effect with the next kernel.
  void applyFault() {
    const QString config = appPath().configFilePath();
    switch (GetParam().fault) {
      case Fault::noSubscription: importWorks_ = false; break;
      case Fault::brokenYaml: writeProfile("mixed-port: 7777\nproxies: [\n  - {name: a, type: ss\n"); break;
      case Fault::notAMapping: writeProfile("- a\n- b\n"); break;
      case Fault::missingProfile: QFile::remove(appPath().getProfilePath(QStringLiteral("p1"))); break;
      case Fault::configUnwritable:
        // A folder where config.yaml goes: no write can replace it.
        QFile::remove(config);
        ASSERT_TRUE(QDir().mkpath(config));
        break;
      case Fault::initFails: faultLine("initKarvo"); break;
      case Fault::initRefused: faultLine("initKarvo=false"); break;
      case Fault::initSilent: qputenv("LUMVIK_STANDIN_SILENT_METHODS", "initKarvo"); break;
      case Fault::setupRefused: faultLine("mixed-port=7899"); break;
      case Fault::setupFails: faultLine("setupConfig"); break;
      case Fault::setupSilent: qputenv("LUMVIK_STANDIN_SILENT_METHODS", "setupConfig"); break;
      case Fault::listenerRefused: faultLine("startListener=false"); break;
      case Fault::listenerFails: faultLine("startListener"); break;
      case Fault::listenerSilent: qputenv("LUMVIK_STANDIN_SILENT_METHODS", "startListener"); break;
    }
  }

  void clearFault() {
    importWorks_ = true;
    writeProfile(kProfileYaml);
    QDir().rmdir(appPath().configFilePath());
    QFile::remove(faults_);
    qunsetenv("LUMVIK_STANDIN_SILENT_METHODS");
  }

  // The account home as the shell shows it, with a plan; its power button
  // asks the controller.
  AccelHomeView* showHome() {
    AccelHomeSteps steps;
    steps.getUserInfo = []() -> QCoro::Task<ApiResponse> { co_return answered(Json::object()); };
    steps.getSubscribe = []() -> QCoro::Task<ApiResponse> {
      co_return answered({{"plan_id", 1}, {"expired_at", 0}, {"transfer_enable", 1 << 30}, {"u", 0}, {"d", 0}});
    };
    steps.getNotices = []() -> QCoro::Task<ApiResponse> { co_return answered(Json::array()); };
    // The account's subscription import: p1 stored as the subscription profile.
    steps.refreshSubscription = [this]() -> QCoro::Task<bool> {
      ++imports_;
      if (!importWorks_) co_return false;
      Profile profile = Profile::normal(QStringLiteral("Home"));
      profile.id = QStringLiteral("p1");
      profilesProvider().set({profile});
      currentProfileIdProvider().set(profile.id);
      co_return true;
    };
    steps.hasSubscriptionProfile = [] { return !globalState().config.profiles.empty(); };
    steps.notify = [](const QString&) {};
    steps.updateStatus = AccelHomeSteps::defaults().updateStatus;
    steps.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    home_view_ = std::make_unique<QWidget>();
    home_view_->resize(800, 760);
    auto* view = new AccelHomeView(steps, home_view_.get());
    view->resize(800, 760);
    home_view_->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, kChainGuardMs));
    return view;
  }

  // The tray's start entry, as the menu shows it.
  [[nodiscard]] TrayMenuItem trayStart() const {
    return TrayMenu::build(cells::read(trayStateProvider()), Application::trayActions(*controller_)).at(1);
  }

  // The notice shown now, if any. Brief notices (a kernel's error lines) go
  // by first: a notice that stays waits behind them.
  [[nodiscard]] std::optional<CommonMessage> notice() {
    clock_.advance(CommonMessage::kDefaultDuration);
    const auto& shown = queue_.shownMessages().get();
    if (shown.empty()) return std::nullopt;
    return shown.back();
  }

  // What the user reads, in the user's language.
  [[nodiscard]] QString expectedNotice() const {
    const auto l10n = AppLocalizations::current();
    if (GetParam().entry == Entry::crashRestart) return AppLocalizations::messageForKey(QStringLiteral("kernelLost"));
    const QString notStarted = AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted"));
    const QString noAnswer = AppLocalizations::messageForKey(QStringLiteral("kernelGaveNoAnswer"));
    switch (GetParam().fault) {
      case Fault::noSubscription: return notStarted + l10n.nullProfileDesc();
      case Fault::brokenYaml:
      case Fault::notAMapping:
      case Fault::missingProfile:
      case Fault::configUnwritable:
      case Fault::setupRefused:
      case Fault::setupFails: return notStarted + before(l10n.proxyStartNotApplied(QStringLiteral("\x01")));
      case Fault::setupSilent: return notStarted + l10n.proxyStartNotApplied(noAnswer);
      case Fault::initFails: return notStarted + l10n.proxyStartNotInitialised(QStringLiteral("stand-in fault: initKarvo"));
      case Fault::initRefused: return notStarted + l10n.proxyStartNotInitialised(l10n.proxyStartRefused());
      case Fault::initSilent: return notStarted + l10n.proxyStartNotInitialised(noAnswer);
      case Fault::listenerRefused: return notStarted + AppLocalizations::messageForKey(QStringLiteral("kernelRefusedListener"));
      case Fault::listenerFails: return notStarted + QStringLiteral("stand-in fault: startListener");
      case Fault::listenerSilent: return notStarted + noAnswer;
    }
    return {};
  }
  // Whole texts, or the start of a text that goes on with the kernel's own words.
  [[nodiscard]] bool matches(const QString& text) const {
    const QString expected = expectedNotice();
    const Fault f = GetParam().fault;
    const bool partial = GetParam().entry != Entry::crashRestart &&
                         (f == Fault::brokenYaml || f == Fault::notAMapping || f == Fault::missingProfile ||
                          f == Fault::configUnwritable || f == Fault::setupRefused || f == Fault::setupFails);
    // Shown by itself, the sentence ends with the language's full stop.
    return partial ? text.startsWith(expected) : text == message_text::ended(expected);
  }

  void killKernel() {
    const qint64 pid = bridge_->service->kernelProcessId();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  }

  QString faults_;
  ManualTimers clock_;
  MessageQueue queue_{clock_};
  std::unique_ptr<QWidget> home_view_;
  bool importWorks_ = true;
  int imports_ = 0;
};

TEST_P(StartChain, NeverConnectsClearsTheSystemProxyTellsWhyAndALaterLossIsHandledAgain) {
  const ChainCase c = GetParam();
  const bool restart = c.entry == Entry::crashRestart;
  const bool headless = c.entry == Entry::headless;
  // A start through the home's power button needs the account's subscription first.
  const bool importFails = c.fault == Fault::noSubscription && c.entry == Entry::powerButton;
  if (!restart) applyFault();
  makeController({}, headless);
  globalState().setAppController(controller_.get());
  AccelHomeView* home = headless ? nullptr : showHome();
  if (!headless) {
    ASSERT_NE(home, nullptr);
  }

  // Every state the proxy passes through, from the fault on.
  std::vector<ProxyRunState> states;
  QObject watcher;
  cells::listen(&watcher, proxyRunStateProvider(), [&states](ProxyRunState, ProxyRunState now) { states.push_back(now); });

  std::vector<QString> lost;
  std::optional<QCoro::Task<bool>> service;
  int setsBefore = 0;
  switch (c.entry) {
    case Entry::powerButton:
      QTest::mouseClick(home->powerButton(), Qt::LeftButton);
      break;
    case Entry::tray: {
      const TrayMenuItem start = trayStart();
      EXPECT_EQ(start.label, AppLocalizations::current().start());
      start.action();
      break;
    }
    case Entry::hotKey:
      Application::runHotAction(*controller_, HotAction::start);
      break;
    case Entry::autoRun:
      awaitTask(controller_->init());
      break;
    case Entry::crashRestart:
      awaitTask(controller_->init());
      awaitTask(controller_->updateStatus(true));
      ASSERT_EQ(controller_->runState(), ProxyRunState::running);
      ASSERT_TRUE(QTest::qWaitFor([&] { return systemProxy.has_value(); }, kChainGuardMs));
      ASSERT_TRUE(QTest::qWaitFor([&] { return home->powerButton()->title() == QStringLiteral("已连接"); }, kChainGuardMs));
      states.clear();
      setsBefore = systemProxySets;
      applyFault();
      killKernel();
      break;
    case Entry::headless:
      service.emplace(runServiceEntry(*controller_, [&lost](const QString& why) { lost.push_back(why); }));
      break;
  }

  // The outcome: stopped and told (or, headless, ended).
  const auto told = [&] { return notice() && matches(notice()->text); };
  if (headless) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isReady(); }, kChainGuardMs));
    EXPECT_FALSE(awaitTask(std::move(*service))) << "the headless client would end with 0 and run nothing";
  } else if (importFails) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownSnackbar(home) != nullptr; }, kChainGuardMs));
  } else {
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->runState() == ProxyRunState::stopped && told(); }, kChainGuardMs))
        << "told: " << (notice() ? notice()->text.toStdString() : std::string("nothing")) << "; expected "
        << expectedNotice().toStdString();
  }

  // Never running, the system proxy never set again, nothing follows it.
  EXPECT_EQ(std::count(states.begin(), states.end(), ProxyRunState::running), 0) << "the proxy counted as running";
  EXPECT_EQ(controller_->runState(), ProxyRunState::stopped);
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(systemProxy.has_value()) << "the system proxy points at a kernel that does not run the profile";
  EXPECT_EQ(systemProxySets, setsBefore);
  EXPECT_FALSE(globalState().updateLoopArmed());
  if (headless) return;

  // What the user sees: the home never says 已连接, and the reason stays.
  EXPECT_EQ(home->powerButton()->title(), QStringLiteral("未连接"));
  if (importFails) {
    Snackbar* bar = shownSnackbar(home);
    EXPECT_EQ(bar->text(), QStringLiteral("订阅节点加载失败，暂时无法连接"));
    ASSERT_NE(bar->actionButton(), nullptr);
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("重试"));
    EXPECT_TRUE(states.empty()) << "a start began without nodes";
  } else {
    clock_.advance(60s);
    ASSERT_TRUE(told()) << "the reason went by before the user could read it";
    const std::optional<CommonMessage> shown = notice();
    const auto& action = shown->actionState;
    if (c.fault == Fault::noSubscription) {
      EXPECT_FALSE(action.has_value()) << "Start cannot help without a profile";
    } else {
      ASSERT_TRUE(action.has_value());
      EXPECT_EQ(action->label, AppLocalizations::current().start());
    }
  }
  if (c.entry == Entry::tray) {
    EXPECT_EQ(trayStart().label, AppLocalizations::current().start());
  }

  // The fault gone, the next press connects, and a later loss of the kernel is
  // handled again: brought up once more, still connected.
  clearFault();
  if (silent()) {
    ASSERT_TRUE(awaitTask(controller_->restartCore()));
  }
  if (importFails) {
    QTest::mouseClick(shownSnackbar(home)->actionButton(), Qt::LeftButton);
  } else if (c.fault == Fault::noSubscription) {
    profilesProvider().set(settings().profiles);
    currentProfileIdProvider().set(QStringLiteral("p1"));
    QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  } else {
    notice()->actionState->action();
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return controller_->runState() == ProxyRunState::running && systemProxy.has_value(); }, kChainGuardMs));
  EXPECT_FALSE(told()) << "a notice about the stopped proxy shows over 已连接";
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->powerButton()->title() == QStringLiteral("已连接"); }, kChainGuardMs));
  const qint64 pid = bridge_->service->kernelProcessId();
  killKernel();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const qint64 now = bridge_->service->kernelProcessId();
        return now > 0 && now != pid && controller_->runState() == ProxyRunState::running && systemProxy.has_value();
      },
      kChainGuardMs))
      << "the later loss was not handled";
  awaitTask(controller_->updateStatus(false));
  EXPECT_FALSE(systemProxy.has_value());
}

INSTANTIATE_TEST_SUITE_P(Steps, StartChain, ::testing::ValuesIn(allCases()), [](const auto& info) {
  return std::string(faultName(info.param.fault)) + "_" + entryName(info.param.entry);
});

// A kernel that cannot be initialised while no start was asked for is told by
// itself, as a sentence of its own in the window's language.
class KernelNotInitialisedAtRest : public ControllerE2E {
 protected:
  void SetUp() override {
    ControllerE2E::SetUp();
    if (IsSkipped()) return;
    faults_ = home_.filePath(QStringLiteral("faults"));
    QFile file(faults_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("initKarvo\n");
    file.close();
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults_.toUtf8());
    globalState().setMessageQueue(&queue_);
    Config config = settings();
    config.appSetting.autoRun = false;
    replaceSettings(config);
  }
  void TearDown() override {
    globalState().setAppController(nullptr);
    globalState().setMessageQueue(nullptr);
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
    AppLocalizations::load(AppLocale{.languageCode = QStringLiteral("en")});
    ControllerE2E::TearDown();
  }

  QString faults_;
  ManualTimers clock_;
  MessageQueue queue_{clock_};
};

TEST_F(KernelNotInitialisedAtRest, IsToldAsASentenceOfItsOwn) {
  AppLocalizations::load(AppLocale{.languageCode = QStringLiteral("ru")});
  makeController();
  globalState().setAppController(controller_.get());
  awaitTask(controller_->init());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !queue_.shownMessages().value().empty(); }, kChainGuardMs));
  EXPECT_EQ(queue_.shownMessages().value().front().text,
            QStringLiteral("Не удалось инициализировать ядро (stand-in fault: initKarvo)."));
  EXPECT_EQ(controller_->runState(), ProxyRunState::stopped);
}

}  // namespace
