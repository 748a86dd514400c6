/*
 * Exercises the window's outer parts: the title bar, the focus after a page push, the window event
 * listeners, the corner banner and the system-proxy channel. The title bar, focus and banner tests
 * run real widgets in a shown window. The listener and proxy tests put recorders at the receiving
 * end, which write calls as text, so one list comparison checks both their order and their
 * arguments. The frame clock, the proxy platform and the proxy sink are process-wide, so a test
 * that changes them sets them back at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "manager/window_header.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "window_ext/window_ext_manager.h"

namespace {

TEST(WindowHeaderTest, ButtonsActOnTheWindowAndIconsFollow) {
  int closes = 0;
  QWidget top;
  auto* header = new WindowHeader([&] { ++closes; }, &top);
  auto* column = new QVBoxLayout(&top);
  column->addWidget(header);
  top.resize(600, 400);
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  EXPECT_EQ(header->height(), 40);

  header->pinButton()->click();
  EXPECT_TRUE(top.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(header->pinButton()->iconName(), QStringLiteral("push_pin"));
  header->pinButton()->click();
  EXPECT_FALSE(header->pinned());
  EXPECT_EQ(header->pinButton()->iconName(), QStringLiteral("push_pin_outlined"));

  // Taken before maximising, to prove below that restoring brings back the exact size and
  // position.
  const QRect normal = top.geometry();
  header->maximiseButton()->click();
  EXPECT_TRUE(header->maximised());
  EXPECT_EQ(header->maximiseButton()->iconName(), QStringLiteral("filter_none"));
  // A double click on the bar itself must undo what the button did: both ways share one maximised
  // state, and the icon follows it.
  QTest::mouseDClick(header, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(header->maximised());
  EXPECT_EQ(top.geometry(), normal);
  EXPECT_EQ(header->maximiseButton()->iconName(), QStringLiteral("crop_square"));

  header->closeButton()->click();
  EXPECT_EQ(closes, 1);
}

// A pushed page takes the keyboard focus into itself (its first field, else the
// page), whatever held it on the page below; the title bar's buttons never take
// it, so a Space after a push cannot pin the window on top.
TEST(WindowHeaderTest, APushedPageTakesTheFocusAndTheTitleBarNever) {
  // With the clock in manual mode transitions move when pumped, so their end does not depend on
  // real time.
  frameClock().setManual(true);
  QWidget top;
  auto* header = new WindowHeader([] {}, &top);
  auto* navigator = new Navigator(&top);
  auto* column = new QVBoxLayout(&top);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(header);
  column->addWidget(navigator, 1);
  auto* root = new QWidget;
  // Takes the focus when pressed, as the home's cards do.
  auto* card = new QPushButton(QStringLiteral("card"), root);
  navigator->setRoot(root);
  top.resize(600, 400);
  top.show();
  // A widget has the keyboard focus only in the active window, so without this the focus checks
  // below would fail for reasons outside the header.
  QApplication::setActiveWindow(&top);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  // Posted events and animation frames can set each other off, so they alternate for a few rounds,
  // with a last run of events for what the final frame posted.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      frameClock().pump(500);
    }
    QCoreApplication::processEvents();
  };
  struct Case {
    PageTransition transition;
    bool withField;
  };
  for (const Case& c : std::vector<Case>{{PageTransition::none, true},
                                         {PageTransition::fade, true},
                                         {PageTransition::sharedAxisHorizontal, true},
                                         {PageTransition::fade, false},
                                         {PageTransition::sharedAxisHorizontal, false}}) {
    SCOPED_TRACE(testing::Message() << "transition " << static_cast<int>(c.transition) << ", field " << c.withField);
    // Puts the focus on the page below before the push, so the new page has to take it away from a
    // widget that really held it.
    card->setFocus();
    settle();
    ASSERT_TRUE(card->hasFocus());
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    // The button comes before the field, so simply focusing the first widget of the page would
    // pick the button and fail the field cases.
    rows->addWidget(new QPushButton(QStringLiteral("action")));
    QLineEdit* field = c.withField ? new QLineEdit : nullptr;
    if (field) rows->addWidget(field);
    Route* route = navigator->pushRoute(page, c.transition);
    settle();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_FALSE(header->isAncestorOf(focused)) << "the title bar took the focus";
    if (field) {
      EXPECT_EQ(focused, field) << "the page's first field";
    } else {
      // Without a field the focus may rest on the route's frame or on something inside it, but not
      // on the button.
      EXPECT_TRUE(focused == route->frame() || route->frame()->isAncestorOf(focused)) << "the page";
      EXPECT_FALSE(qobject_cast<QAbstractButton*>(focused)) << "a button that Space would press";
    }
    // The key goes to whatever holds the focus; had that been the pin button, Space would click it
    // and pin the window.
    QTest::keyClick(focused, Qt::Key_Space);
    EXPECT_FALSE(header->pinned());
    // Back to the root page, so that the card can take the focus again in the next case.
    navigator->popRoute(route);
    settle();
  }
  frameClock().setManual(false);
}

// Several recorders share one log, so the order between listeners shows as well as the order of
// calls. The log is not owned and must outlive them.
struct Recorder final : WindowExtListener {
  QString name;
  QStringList* log;
  Recorder(QString n, QStringList* l) : name(std::move(n)), log(l) {}
  void onTaskbarCreated() override { *log << name + ":taskbar"; }
  void onShouldTerminate() override { *log << name + ":terminate"; }
};

// Listeners are called in the order they were added, for one call after another: a and b for the
// first, then a and b for the second. The unknown name adds no entry, and after a is removed the
// last call reaches b alone. Both recorders are locals registered with a shared manager, so they
// are removed before they go out of scope.
TEST(WindowExtTest, CallsReachListenersInOrderAndUnknownOnesAreIgnored) {
  QStringList log;
  Recorder a("a", &log), b("b", &log);
  auto& manager = windowExtManager();
  manager.addListener(&a);
  manager.addListener(&b);
  manager.dispatch("shouldTerminate");
  manager.dispatch("taskbarCreated");
  manager.dispatch("somethingElse");
  manager.removeListener(&a);
  manager.dispatch("shouldTerminate");
  manager.removeListener(&b);
  EXPECT_EQ(log, QStringList({"a:terminate", "b:terminate", "a:taskbar", "b:taskbar", "b:terminate"}));
}

}  // namespace

#include "manager/env_banner.h"

namespace {

TEST(EnvBannerTest, OnlyPreReleaseBuildsCarryTheCornerBanner) {
  QWidget window;
  window.resize(500, 400);
  EXPECT_EQ(EnvBanner::attachIfPreRelease(&window, false), nullptr);
  auto* banner = EnvBanner::attachIfPreRelease(&window, true);
  ASSERT_NE(banner, nullptr);
  window.show();
  // The banner was attached at a width of 500, so it must follow the window to stay in the corner.
  window.resize(700, 400);
  QCoreApplication::sendPostedEvents();
  // QRect counts its right edge inclusively: in a window 700 wide the last column is 699.
  EXPECT_EQ(banner->geometry().topRight(), QPoint(699, 0));
  // Mouse events pass through to whatever lies under the banner.
  EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace

#include "controller/app_controller.h"
#include "controller/system_proxy_sink.h"
#include "proxy/proxy.h"

namespace {

// Records what the channel would send.
class RecordingProxyPlatform final : public proxy_plugin::ProxyPlatform {
 public:
  QStringList calls;
  std::optional<bool> startProxy(int port, const QStringList& bypass) override {
    // Port and bypass list become one line: 7891 with two entries gives "StartProxy 7891
    // [localhost,*.lan]", and an empty list gives "[]".
    calls << QStringLiteral("StartProxy %1 [%2]").arg(port).arg(bypass.join(','));
    return true;
  }
  std::optional<bool> stopProxy() override {
    calls << QStringLiteral("StopProxy");
    // Differs from the true of startProxy, so the test sees that an empty result also reaches the
    // caller unchanged.
    return std::nullopt;
  }
};

TEST(ProxyChannelTest, ClientCallsReachTheCurrentPlatform) {
  auto recorder = std::make_shared<RecordingProxyPlatform>();
  proxy_plugin::Proxy::setPlatform(recorder);
  EXPECT_EQ(proxy_plugin::proxy().startProxy(7890, {}), std::optional<bool>(true));
  EXPECT_EQ(proxy_plugin::proxy().startProxy(7891, {"localhost", "*.lan"}), std::optional<bool>(true));
  EXPECT_EQ(proxy_plugin::proxy().stopProxy(), std::nullopt);
  EXPECT_EQ(recorder->calls, QStringList({"StartProxy 7890 []", "StartProxy 7891 [localhost,*.lan]", "StopProxy"}));
  // Puts the system's platform back; later calls in this process would otherwise still go to the
  // recorder.
  proxy_plugin::Proxy::setPlatform(std::make_shared<proxy_plugin::SystemProxyPlatform>());
}

// The start-up registers the channel as the controller's system-proxy sink: a
// controller with no functions of its own sets and clears the proxy through it.
TEST(ProxyChannelTest, TheControllerSetsTheSystemProxyThroughTheChannel) {
  auto recorder = std::make_shared<RecordingProxyPlatform>();
  proxy_plugin::Proxy::setPlatform(recorder);
  proxy_plugin::registerAsSystemProxySink();
  {
    // The controller is gone before the calls are compared, so a call made by its destructor would
    // show up as an extra entry.
    AppController controller{AppControllerOptions{}};
    controller.applySystemProxy({.isStart = true, .systemProxy = true, .bassDomain = {"localhost", "*.lan"}, .port = 7890});
    // Still started, but with the system proxy switched off: that alone must lead to a stop,
    // whatever the port says.
    controller.applySystemProxy({.isStart = true, .systemProxy = false, .bassDomain = {}, .port = 7890});
  }
  EXPECT_EQ(recorder->calls, QStringList({"StartProxy 7890 [localhost,*.lan]", "StopProxy"}));
  // The sink is process-wide too; emptying it keeps controllers of later tests away from this
  // channel.
  setSystemProxySink({});
  proxy_plugin::Proxy::setPlatform(std::make_shared<proxy_plugin::SystemProxyPlatform>());
}

}  // namespace
