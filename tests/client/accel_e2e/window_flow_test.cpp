#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "account_views/home/home_view.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/login_page.h"
#include "account_widgets/sidebar.h"
#include "account_widgets/splash_page.h"
#include "accel_e2e/flow_fixture.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "dialog_sight.h"
#include "manager/status_manager.h"
#include "pages/home/home_page.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/navigator.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

using accel_e2e::AccelFlow;

// The window as a newcomer uses it: the gate, the login page, the account
// home, the power button and the node card, against the stand-in panel and kernel.
class WindowFlow : public AccelFlow {
 protected:
  void SetUp() override {
    AccelFlow::SetUp();
    if (IsSkipped()) return;
    queue_ = std::make_unique<MessageQueue>(eventLoopTimers());
    globalState().setMessageQueue(queue_.get());
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_);
    window().attach(shell_->window());
    shell_->window()->resize(1000, 720);
    shell_->window()->show();
  }
  void TearDown() override {
    if (controller_ && cells::read(isStartProvider())) awaitTask(controller_->updateStatus(false));
    globalState().setMessageQueue(nullptr);
    theme().setTextScale(1.0);
    shell_.reset();
    queue_.reset();
    AccelFlow::TearDown();
  }

  template <class T>
  T* waitFor(QWidget* root, const QString& name = {}) {
    T* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          found = root->findChild<T*>(name);
          return found && found->isVisible();
        },
        20000);
    return shown ? found : nullptr;
  }

  // Signs in with the demo account; the account home once it has loaded.
  AccelHomeView* signIn() {
    auto* login = waitFor<LoginPage>(shell_->window());
    EXPECT_TRUE(login) << "the gate shows the login page on a first start";
    if (!login) return nullptr;
    QTest::keyClicks(login->emailField()->editor(), QStringLiteral("demo@lumvik.test"));
    QTest::keyClicks(login->passwordField()->editor(), QStringLiteral("demo12345"));
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    auto* home = waitFor<AccelHomeView>(shell_->window());
    EXPECT_TRUE(home) << "a successful login ends on the account home";
    if (!home || !QTest::qWaitFor([&] { return !home->model()->loading(); }, 20000)) return nullptr;
    return home;
  }

  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
};

TEST_F(WindowFlow, SignInStartTheProxyAndOpenTheProxiesPage) {
  auto* home = signIn();
  ASSERT_TRUE(home);
  ASSERT_TRUE(shell_->home());
  EXPECT_TRUE(home->model()->hasValidPlan());
  EXPECT_TRUE(home->trafficText().startsWith(QStringLiteral("剩余流量: ")));

  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cells::read(isStartProvider()) && systemProxy.has_value(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->powerButton()->running(); }, 20000));
  EXPECT_EQ(home->powerButton()->title(), QStringLiteral("已连接"));

  QTest::mouseClick(home->nodeCard(), Qt::LeftButton);
  auto* proxies = waitFor<QWidget>(shell_->window(), QStringLiteral("accelProxiesPage"));
  ASSERT_TRUE(proxies) << "the node card pushes the proxies page";
  EXPECT_EQ(Navigator::of(proxies), Navigator::of(home)) << "inside the home's own page area";
  EXPECT_EQ(theme().scheme(proxies).primary, appColors().proxiesPrimary) << "in the account palette";
  EXPECT_EQ(theme().scheme(proxies).surface, appColors().proxiesSurface);
  EXPECT_NE(&theme().scheme(home), &theme().scheme(proxies)) << "the home keeps the application's scheme";

  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cells::read(isStartProvider()) && !systemProxy; }, 20000));

  // At phone width the bottom bar navigates and the home stacks its two control cards.
  // The proxies page's own route goes: the home's notice popup may have opened above it.
  const QPointer<QWidget> pushed(proxies);
  ASSERT_TRUE(Navigator::of(proxies)->popRoute(Navigator::routeOf(proxies)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->isVisible() && !pushed; }, 20000)) << "the popped page goes";
  shell_->window()->resize(360, 780);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cells::read(viewModeProvider()) == ViewMode::mobile; }, 20000));
  ASSERT_TRUE(waitFor<QWidget>(shell_->window(), QStringLiteral("nav_home")));
  const auto shownHome = [&] {
    AccelHomeView* shown = nullptr;
    for (auto* candidate : shell_->window()->findChildren<AccelHomeView*>())
      if (candidate->isVisible()) shown = candidate;
    return shown;
  };
  const auto stacked = [&] {
    AccelHomeView* shown = shownHome();
    if (!shown) return false;
    const QPoint mode = shown->modeBar()->mapTo(shown, QPoint());
    const QPoint tun = shown->tunSwitch()->mapTo(shown, QPoint());
    return mode.y() > tun.y() && mode.x() < tun.x();
  };
  EXPECT_TRUE(QTest::qWaitFor(stacked, 20000));

  // With the largest text the page still fits the phone's width: the refresh
  // button beside the notices stays inside the window.
  theme().setTextScale(metrics::kMaxTextScale);
  const auto fits = [&] {
    AccelHomeView* shown = shownHome();
    auto* refresh = shown ? shown->findChild<QWidget*>(QStringLiteral("refreshSubscription")) : nullptr;
    if (!refresh || !refresh->isVisible()) return false;
    const QRect inWindow(refresh->mapTo(shell_->window(), QPoint()), refresh->size());
    return shell_->window()->rect().contains(inWindow);
  };
  EXPECT_TRUE(QTest::qWaitFor(fits, 20000));
}

// A sign-in by keys alone leaves the keyboard on the page that opened, not on
// the side bar's user card that Qt would pick as the next stop: the first
// notice opens above the page, and 我知道了 (by Return) gives the keyboard back
// to the page, with its ring, inside the window.
TEST_F(WindowFlow, AfterASignInByKeysTheKeyboardIsOnTheOpenedPage) {
  shell_->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell_->window()));
  auto* login = waitFor<LoginPage>(shell_->window());
  ASSERT_TRUE(login);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == login->emailField()->editor(); }, 20000))
      << "the sign-in page opens with the keyboard in its first field";
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo@lumvik.test"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), login->passwordField()->editor());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo12345"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  auto* home = waitFor<AccelHomeView>(shell_->window());
  ASSERT_TRUE(home && shell_->home());
  auto* side = qobject_cast<AccelSidebar*>(shell_->home()->sideNavigation());
  ASSERT_TRUE(side);
  const auto onThePage = [&] {
    QWidget* at = QApplication::focusWidget();
    return at && home->isAncestorOf(at) && at->isVisible() && shell_->window()->rect().contains(rectInWindow(at));
  };
  auto* notice = waitFor<CommonDialog>(shell_->window(), QStringLiteral("popupNotice"));
  ASSERT_TRUE(notice) << "the first notice opens after the sign-in";
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isAncestorOf(QApplication::focusWidget()); }, 20000));
  auto* gotIt = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_TRUE(gotIt);
  EXPECT_EQ(gotIt->text(), QStringLiteral("我知道了"));
  const QPointer<CommonDialog> open(notice);
  QTest::keyClick(gotIt, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 20000)) << "我知道了 closes the notice";
  QCoreApplication::processEvents();
  QWidget* at = QApplication::focusWidget();
  EXPECT_NE(at, side->userCard()) << "the keyboard is on the side bar's user card";
  EXPECT_TRUE(onThePage()) << "the keyboard is on " << (at ? at->metaObject()->className() : "nothing") << " "
                           << (at ? at->objectName().toStdString() : std::string());
  // The ring fades in on the frame clock.
  EXPECT_TRUE(at && QTest::qWaitFor([&] { return focusShows(at); }, 20000))
      << "the keys brought the keyboard there, yet no ring shows on it";
}

// The power button against a kernel that does not start its listener: the
// button stays off ("未连接", never "已连接"), no system proxy is set, and a
// notice inside the window says why.
struct RefusedTap {
  const char* name;
  const char* fault;
  const char* reason;
};

void PrintTo(const RefusedTap& c, std::ostream* os) { *os << c.name; }

class RefusedPowerTap : public WindowFlow, public ::testing::WithParamInterface<RefusedTap> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(faultsDir_.isValid());
    qputenv("LUMVIK_STANDIN_FAULTS_FILE", faultsFile().toUtf8());
    WindowFlow::SetUp();
  }
  void TearDown() override {
    WindowFlow::TearDown();
    qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
  }
  [[nodiscard]] QString faultsFile() const { return faultsDir_.filePath(QStringLiteral("faults")); }

  QTemporaryDir faultsDir_;
};

TEST_P(RefusedPowerTap, KeepsTheButtonOffAndTellsWhy) {
  auto* home = signIn();
  ASSERT_TRUE(home);
  {
    QFile faults(faultsFile());
    ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
    faults.write(QByteArray(GetParam().fault) + "\n");
  }
  const int asked = recorder_->count(ActionMethod::startListener);
  QTest::mouseClick(home->powerButton(), Qt::LeftButton);

  const QString expected = QStringLiteral("The proxy was not started: ") + QString::fromUtf8(GetParam().reason) + QLatin1Char('.');
  Toast* told = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* toast : shell_->window()->findChildren<Toast*>())
          if (toast->isVisible() && toast->message().text == expected) told = toast;
        return told != nullptr;
      },
      20000))
      << "no notice says why";
  // The notice slides in from the window's edge; once in, it lies wholly inside the window.
  const QPointer<Toast> shown(told);
  const auto inWindow = [&] {
    return shown && shown->isVisible() &&
           shell_->window()->rect().contains(QRect(shown->mapTo(shell_->window(), QPoint()), shown->size()));
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible() || inWindow(); }, 20000) && inWindow())
      << "the notice never lies inside the window";
  EXPECT_EQ(recorder_->count(ActionMethod::startListener), asked + 1);
  EXPECT_FALSE(home->powerButton()->running());
  EXPECT_EQ(home->powerButton()->title(), QStringLiteral("未连接"));
  EXPECT_FALSE(cells::read(isStartProvider()));
  EXPECT_FALSE(systemProxy.has_value()) << "the system proxy points at a port nobody listens on";

  // Once the kernel starts listening again, the same button starts the proxy.
  QFile::remove(faultsFile());
  QTest::mouseClick(home->powerButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home->powerButton()->running() && systemProxy.has_value(); }, 20000));
  EXPECT_EQ(home->powerButton()->title(), QStringLiteral("已连接"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedPowerTap,
    ::testing::Values(RefusedTap{"False", "startListener=false", "the kernel did not start listening on the proxy port"},
                      RefusedTap{"ErrorAnswer", "startListener", "stand-in fault: startListener"}),
    [](const ::testing::TestParamInfo<RefusedTap>& info) { return std::string(info.param.name); });

}  // namespace
