// The node picker as the account home opens it, by keys alone, in its list
// layout: the home's node card opens the proxies page, Tab reaches its list,
// and every item the ring stops at (a group's header, its buttons, a node's
// card) lies in sight below the pinned header with a ring that stands out.

#include <QApplication>
#include <QTest>

#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "controller_ops/ops_fixture.h"
#include "dialog_sight.h"
#include "keyboard/keys.h"
#include "providers/computed_cells.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_view.h"
#include "widgets/navigation/page_table.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

using keys::focused;
using keys::nameOf;
using keys::rest;

// Forty nodes under one selector and a second group, as a subscription brings them.
QByteArray pickerProfile() {
  QByteArray yaml = "mixed-port: 7777\nmode: rule\nproxies:\n";
  QByteArray names;
  for (int i = 0; i < 40; ++i) {
    yaml += QByteArray("  - {name: node") + QByteArray::number(i) +
            ", type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}\n";
    names += (i ? ", node" : "node") + QByteArray::number(i);
  }
  yaml += "proxy-groups:\n";
  yaml += "  - {name: Proxy, type: select, proxies: [" + names + "]}\n";
  yaml += "  - {name: Auto, type: url-test, url: 'https://auto.test/204', proxies: [node0, node1]}\n";
  yaml += "rules:\n  - MATCH,Proxy\n";
  return yaml;
}

ApiResponse pickerOk(Json data) {
  return ApiResponse{true, std::move(data), std::nullopt, 200};
}

class NodePickerKeys : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(pickerProfile());
    profile.close();
    AccelHomeModel::resetPopupForTesting();
    registerProxiesPage();
    frameClock().setManual(true);
  }
  void TearDown() override {
    navigator_.reset();
    rest();
    theme().setBrightness(Brightness::light);
    theme().setTextScale(1.0);
    AccelHomeModel::resetPopupForTesting();
    OpsE2E::TearDown();
    frameClock().setManual(false);
  }

  // The account home, its plan loaded, in an active window `size` large.
  AccelHomeView* openHome(QSize size) {
    AccelHomeSteps s;
    s.getUserInfo = []() -> QCoro::Task<ApiResponse> { co_return pickerOk(Json::object()); };
    s.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return pickerOk(Json{{"plan_id", 1}}); };
    s.getNotices = []() -> QCoro::Task<ApiResponse> { co_return pickerOk(Json::array()); };
    s.refreshSubscription = []() -> QCoro::Task<bool> { co_return true; };
    s.notify = [](const QString&) {};
    s.updateStatus = [](bool) {};
    s.showNoPlan = [] {};
    s.now = [] { return 0LL; };
    s.timers = &timers_;
    viewSizeProvider().set(QSizeF(size));
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(size);
    auto* home = new AccelHomeView(s);
    navigator_->setRoot(home);
    navigator_->show();
    navigator_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(navigator_.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home->model()->loading(); }, 10000));
    rest();
    return home;
  }

  void press(Qt::Key key) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), key);
    rest(4);
  }

  ManualTimers timers_;
  std::unique_ptr<Navigator> navigator_;
};

// At 380 px in dark with the largest text, as the issue walked it.
TEST_F(NodePickerKeys, TheHomesNodeCardOpensTheListWhoseRingWalksInSightBelowThePinnedHeader) {
  start();
  globalState().setAppController(controller_.get());
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.groups.size() >= 2; }, 5000));
  auto style = proxiesStyleSettingProvider().value();
  style.type = ProxiesType::list;
  proxiesStyleSettingProvider().set(style);
  theme().setBrightness(Brightness::dark);
  theme().setTextScale(metrics::kMaxTextScale);
  AccelHomeView* home = openHome({380, 720});

  // Tab from the home's start reaches the node card; Return opens the picker.
  home->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 30 && focused() != home->nodeCard(); ++i) press(Qt::Key_Tab);
  ASSERT_EQ(focused(), home->nodeCard()) << "Tab never reached the node card";
  press(Qt::Key_Return);
  QWidget* page = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    rest(2);
    page = navigator_->findChild<QWidget*>(QStringLiteral("accelProxiesPage"));
    return page && page->isVisible();
  })) << "the node card opens no proxies page";
  auto* view = qobject_cast<proxies::ProxiesView*>(page);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    rest(2);
    return view->listView() && view->listView()->isVisible();
  })) << "the page is not in its list layout";
  proxies::ProxiesListView* list = view->listView();

  // Tab round the page: every stop shows a ring; one of them is the list.
  std::vector<QWidget*> stops;
  for (int i = 0; i < 30; ++i) {
    press(Qt::Key_Tab);
    QWidget* now = focused();
    if (!now || std::find(stops.begin(), stops.end(), now) != stops.end()) break;
    stops.push_back(now);
    if (now != list) {
      EXPECT_TRUE(ringStandsOut(now)) << "a stop that shows nothing: " << nameOf(now);
    }
  }
  ASSERT_NE(std::find(stops.begin(), stops.end(), list), stops.end()) << "Tab never reached the list";
  list->setFocus(Qt::TabFocusReason);
  rest();

  // The ring's item: in sight, below the pinned header, with a ring that stands out.
  const auto checkRing = [&](const char* after) {
    SCOPED_TRACE(after);
    auto rect = list->currentItemRect();
    ASSERT_TRUE(rect) << "no ring on the list";
    // A header's card is ringed whole, its buttons with it.
    const auto& groups = list->state().groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
      const QString card = proxies::ProxiesListView::headerLayerKey(groups[static_cast<std::size_t>(g)].name,
                                                                    proxies::ProxiesListView::HeaderPart::card);
      if (list->ringedKey() == card) rect = list->headerRect(g);
    }
    const QRect item = rect->toAlignedRect();
    EXPECT_TRUE(list->viewport()->rect().contains(item)) << "the ringed item lies out of sight";
    if (const auto pinned = list->stickyHeaderRect()) {
      EXPECT_FALSE(pinned->intersects(*rect) && list->currentItem() != std::optional<int>(0))
          << "the ringed item lies under the pinned header";
    }
    const QImage ringed = pictureOf(list->viewport(), item);
    list->clearFocus();
    rest(2);
    const QImage plain = pictureOf(list->viewport(), item);
    list->setFocus(Qt::TabFocusReason);
    rest(2);
    EXPECT_TRUE(markShows(ringed, plain)) << "the ringed item shows no ring";
  };
  checkRing("Tab");
  // The first group's header unfolds its nodes; the arrows, the page keys and End walk them.
  const auto groupOpen = [&] { return list->state().currentUnfoldSet.count(QStringLiteral("Proxy")) > 0; };
  if (!groupOpen()) {
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    rest();
  }
  ASSERT_TRUE(groupOpen()) << "Return on the header does not unfold its group";
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_End,
                            Qt::Key_PageUp, Qt::Key_Home}) {
    press(key);
    rest();
    checkRing(QKeySequence(key).toString().toLatin1().constData());
  }
  // Return on a card picks its node.
  const auto chosen = [] {
    const auto selected = cells::read(currentProfileProvider())->selectedMap;
    const auto found = selected.find(QStringLiteral("Proxy"));
    return found == selected.end() ? QString() : found->second;
  };
  const QString before = chosen();
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  rest();
  ASSERT_TRUE(list->currentItem());
  press(Qt::Key_Return);
  rest();
  EXPECT_NE(chosen(), before) << "Return picked no node";
}

}  // namespace
