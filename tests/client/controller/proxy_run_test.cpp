#include "controller/scripted_kernel.h"

#include <QTest>

#include "account/auth/auth_service.h"
#include "app/application.h"
#include "cells/cell.h"
#include "controller/clear_data.h"
#include "controller/logout.h"
#include "controller/proxy_run.h"
#include "l10n/app_localizations.h"
#include "manager/tray_manager.h"
#include "providers/computed_cells.h"
#include "state/proxy_run_state.h"

// The proxy's one state and its owner: the ways a start under way ends, the
// notices about the state, and what a kernel that went away leaves.
namespace {

using namespace std::chrono_literals;

class ProxyRunTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    cells::listen(&watcher_, proxyRunStateProvider(),
                  [this](ProxyRunState, ProxyRunState now) { states.push_back(now); });
  }
  void TearDown() override {
    kernel_.release.complete(true);
    QTest::qWait(1);
    ControllerTest::TearDown();
  }

  // The kernel leaves the listener's start unanswered until release.
  void holdTheListener() {
    kernel_.held = [](ActionMethod method, const Json&) { return method == ActionMethod::startListener; };
  }
  void release() {
    kernel_.held = nullptr;
    kernel_.release.complete(true);
    kernel_.release = Completer<bool>();
  }
  bool waitForListenerRequests(int count) {
    return QTest::qWaitFor([&] { return kernel_.count(ActionMethod::startListener) >= count; }, 20000);
  }
  // The tray's start entry as the menu shows it now.
  TrayMenuItem trayStart() {
    return TrayMenu::build(cells::read(trayStateProvider()), Application::trayActions(controller())).at(1);
  }
  [[nodiscard]] bool ran() const { return std::find(states.begin(), states.end(), ProxyRunState::running) != states.end(); }

  QObject watcher_;
  std::vector<ProxyRunState> states;
};

// A press of the tray's or the hot key's start while a start is under way
// stops it; it does not start a second time, and the answer that comes after
// the stop runs nothing.
TEST_F(ProxyRunTest, APressWhileAStartIsUnderWayStopsIt) {
  const auto l10n = AppLocalizations::current();
  for (const bool trayFirst : {true, false}) {
    SCOPED_TRACE(trayFirst ? "tray, then the hot key" : "hot key, then the tray");
    auto& ctl = controller();
    kernel_.calls.clear();
    states.clear();
    holdTheListener();
    const auto press = [&](bool tray) {
      if (tray) {
        trayStart().action();
      } else {
        Application::runHotAction(ctl, HotAction::start);
      }
    };
    EXPECT_EQ(trayStart().label, l10n.start());
    press(trayFirst);
    ASSERT_TRUE(waitForListenerRequests(1));
    EXPECT_EQ(ctl.runState(), ProxyRunState::starting);
    EXPECT_EQ(trayStart().label, l10n.stop()) << "the tray offers to stop a start under way";
    press(!trayFirst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.runState() == ProxyRunState::stopped; }, 20000));
    release();
    QTest::qWait(50);
    EXPECT_EQ(kernel_.count(ActionMethod::startListener), 1) << "the second press started again";
    EXPECT_EQ(kernel_.count(ActionMethod::stopListener), 1);
    EXPECT_FALSE(ran());
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    EXPECT_FALSE(globalState().proxyStartedAt.has_value());
    EXPECT_FALSE(globalState().updateLoopArmed());
    EXPECT_EQ(trayStart().label, l10n.start());
  }
}

// Start, stop, start, with a kernel that never answers the listener's
// start: the second start says the kernel did not answer.
TEST_F(ProxyRunTest, StartStopStartWithASilentListenerSaysTheKernelDidNotAnswer) {
  auto& ctl = controller();
  kernel_.answers.erase(ActionMethod::startListener);
  holdTheListener();
  auto first = ctl.updateStatus(true);
  ASSERT_TRUE(waitForListenerRequests(1));
  awaitTask(ctl.updateStatus(false));
  auto second = ctl.updateStatus(true);
  ASSERT_TRUE(waitForListenerRequests(2));
  release();
  awaitTask(std::move(first));
  awaitTask(std::move(second));
  EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
  EXPECT_FALSE(ran());
  ASSERT_EQ(notices().size(), 1U);
  EXPECT_EQ(notices().front(), AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) +
                                   AppLocalizations::messageForKey(QStringLiteral("kernelGaveNoAnswer")) +
                                   QStringLiteral("."));
}

// Clear Data and the logout during a start: the start is stopped, nothing
// runs behind the sign-in page.
TEST_F(ProxyRunTest, ClearDataAndTheLogoutStopAStartUnderWay) {
  for (const bool logout : {false, true}) {
    SCOPED_TRACE(logout ? "logout" : "clear data");
    auto& ctl = controller();
    states.clear();
    holdTheListener();
    auto start = ctl.updateStatus(true);
    ASSERT_TRUE(waitForListenerRequests(1));
    if (logout) {
      LogoutOperation operation(ctl, {});
      awaitTask(operation.handleFullLogout());
    } else {
      awaitTask(clearAllData(ctl));
    }
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    release();
    awaitTask(std::move(start));
    EXPECT_FALSE(ran());
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    EXPECT_FALSE(globalState().proxyStartedAt.has_value());
    // Both took the profile away: it comes back for the next round.
    oneProfile();
  }
}

// The kernel lost for good while the window is hidden: its notice waits. A
// start from the tray meanwhile makes it untrue, and it never shows.
TEST_F(ProxyRunTest, AHeldNoticeAboutTheStateGoesWhenTheStateChanges) {
  auto& ctl = controller();
  running();
  queue_.setHeld(true);
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  ASSERT_EQ(ctl.runState(), ProxyRunState::running) << "the one restart";
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  ASSERT_EQ(ctl.runState(), ProxyRunState::stopped);
  EXPECT_EQ(queue_.queuedCount(), 1U);

  trayStart().action();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.runState() == ProxyRunState::running; }, 20000));
  queue_.setHeld(false);
  EXPECT_TRUE(notices().empty()) << "a notice that the proxy is off shows over a running proxy";
}

// The kernel lost while the proxy is off: the user is told, with Start; the
// next press brings a kernel up and runs; the notice goes with the start.
TEST_F(ProxyRunTest, AKernelLostWhileOffIsToldAndTheNextPressBringsOneUp) {
  auto& ctl = controller();
  kernel_.connected = true;
  coreStatusProvider().set(CoreStatus::connected);
  awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
  EXPECT_EQ(kernel_.preloads, 0) << "a stopped proxy is not restarted";
  EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
  ASSERT_EQ(queue_.shownMessages().value().size(), 1U);
  const CommonMessage told = queue_.shownMessages().value().front();
  EXPECT_EQ(told.text, AppLocalizations::current().proxyStateKernelStopped());
  ASSERT_TRUE(told.actionState.has_value());
  told.actionState->action();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.runState() == ProxyRunState::running; }, 20000));
  EXPECT_EQ(kernel_.preloads, 1);
  EXPECT_TRUE(notices().empty());
}

// A restart that fails at a step is a kernel lost for good, and the guard
// against a second restart is reset: a later run earns its own restart, and
// a later loss is handled again.
TEST_F(ProxyRunTest, ARestartThatFailsAtAnyStepIsLostForGoodAndALaterLossIsHandledAgain) {
  struct Step {
    const char* name;
    std::function<void(ScriptedKernel&)> fault;
  };
  const std::vector<Step> steps{
      {"initialise", [](ScriptedKernel& k) { k.answers[ActionMethod::getIsInit] = Json(false); k.answers[ActionMethod::initKarvo] = Json(false); }},
      {"set-up", [](ScriptedKernel& k) { k.answers[ActionMethod::setupConfig] = Json("proxy group Proxy: unknown proxy"); }},
      {"listener", [](ScriptedKernel& k) { k.answers[ActionMethod::startListener] = Json(false); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto& ctl = controller();
    running();
    step.fault(kernel_);
    awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
    EXPECT_EQ(ctl.runState(), ProxyRunState::stopped);
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices().back(), AppLocalizations::messageForKey(QStringLiteral("kernelLost")));
    EXPECT_EQ(events.back(), QStringLiteral("proxy off"));
    // The fault gone: Start runs, and the next loss is restarted.
    kernel_.answers[ActionMethod::getIsInit] = Json(true);
    kernel_.answers[ActionMethod::setupConfig] = Json("");
    kernel_.answers[ActionMethod::startListener] = Json(true);
    queue_.shownMessages().value().back().actionState->action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.runState() == ProxyRunState::running; }, 20000));
    const int preloads = kernel_.preloads;
    awaitTask(ctl.handleCoreCrash(QStringLiteral("socket done")));
    EXPECT_EQ(kernel_.preloads, preloads + 1) << "a later loss was ignored";
    EXPECT_EQ(ctl.runState(), ProxyRunState::running);
    awaitTask(ctl.updateStatus(false));
    for (const auto& message : queue_.shownMessages().value()) queue_.cancelMessage(message.id);
  }
}

}  // namespace
