// The proxies page against the stand-in kernel: selecting a proxy, delay tests
// arriving card by card, locate, the tab overflow sheet, and the list's unfold
// toggle and sticky header.

#include "controller_ops/ops_fixture.h"

#include <QLabel>
#include <map>
#include <QPaintEvent>
#include <QTest>

#include "common/proxy_groups.h"
#include "dialog_sight.h"
#include "controller/proxy_run.h"
#include "controller/selection.h"
#include "providers/computed_cells.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "l10n/reason_texts.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/image_cache.h"
#include "state/message_queue.h"
#include "views/proxies/common.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"

namespace {

using namespace std::chrono_literals;
using namespace proxies;

constexpr int kNodes = 80;

// Eighty nodes under a selector, a URLTest group with its own test URL, a
// load balancer and a few more selectors so that the tabs overflow.
QByteArray profileYaml() {
  QByteArray yaml = "mixed-port: 7777\nmode: rule\nproxies:\n";
  QByteArray names;
  for (int i = 0; i < kNodes; ++i) {
    yaml += QByteArray("  - {name: n") + QByteArray::number(i) +
            ", type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: x}\n";
    names += (i ? ", n" : "n") + QByteArray::number(i);
  }
  yaml += "proxy-groups:\n";
  yaml += "  - {name: Proxy, type: select, proxies: [Auto, " + names + "]}\n";
  yaml += "  - {name: Auto, type: url-test, url: 'https://auto.test/204', proxies: [n0, n1, n2]}\n";
  yaml += "  - {name: Balance, type: load-balance, proxies: [n3, n4]}\n";
  for (const char* extra : {"Streaming", "Telegram", "Games", "Apple"}) {
    const QByteArray icon = QByteArray(extra) == "Streaming" ? ", icon: 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCA0IDQiPjxyZWN0IHdpZHRoPSI0IiBoZWlnaHQ9IjQiIGZpbGw9IiNFNTM5MzUiLz48L3N2Zz4='" : "";
    yaml += QByteArray("  - {name: ") + extra + ", type: select, proxies: [Proxy, n5]" + icon + "}\n";
  }
  yaml += "rules:\n  - MATCH,Proxy\n";
  return yaml;
}

class ProxiesE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(profileYaml());
    profile.close();
    frameClock().setManual(true);
  }

  void TearDown() override {
    navigator_.reset();
    globalState().setMessageQueue(nullptr);
    OpsE2E::TearDown();
    frameClock().setManual(false);
  }

  // The controller started and the page shown in a navigator of `size`.
  void open(ProxiesType type, QSize size = {900, 600}) {
    start();
    globalState().setAppController(controller_.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.groups.size() > 3; }, 5000));
    auto style = proxiesStyleSettingProvider().value();
    style.type = type;
    proxiesStyleSettingProvider().set(style);
    viewSizeProvider().set(QSizeF(size));
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(size);
    view_ = new ProxiesView();
    navigator_->setRoot(view_);
    navigator_->show();
    settle();
  }

  void settle(double ms = 50) {
    QCoreApplication::processEvents();
    frameClock().pump(ms);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  [[nodiscard]] ProxyGroupView* page() const { return view_->tabView() ? view_->tabView()->currentPage() : nullptr; }

  // The visible card of `proxy` on a canvas, or none.
  static std::optional<std::size_t> cardOf(const CardCanvas& canvas, const QString& proxy) {
    const auto& visible = canvas.watchers().visible();
    for (std::size_t i = 0; i < visible.size(); ++i)
      if (visible[i].card.proxy.name == proxy) return i;
    return std::nullopt;
  }

  // A click on the card's name, away from its delay element.
  static void clickCard(CardCanvas& canvas, std::size_t index) {
    const QRect rect = canvas.watchers().visible()[index].rect;
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(20, 12));
  }

  static void clickDelay(CardCanvas& canvas, std::size_t index) {
    const auto& v = canvas.watchers().visible()[index];
    const QRectF box = delayElementRect(v.rect, v.card, canvas.watchers().delay(v.card));
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, box.center().toPoint());
  }

  std::unique_ptr<Navigator> navigator_;
  QPointer<ProxiesView> view_;
};

QCoro::Task<> pressAndMark(DelayTestButton* button, bool* done) {
  co_await button->healthcheck();
  *done = true;
}

// Collects the regions the viewport repaints.
class PaintSpy final : public QObject {
 public:
  explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

TEST_F(ProxiesE2E, TappingACardRecordsTheChoiceAtOnceSendsOneChangeAfterTheDebounceAndMarksTheCard) {
  open(ProxiesType::tab);
  auto* grid = page();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->group().name, QStringLiteral("Proxy"));
  // Only the cards on screen are built and watched.
  EXPECT_LT(grid->watchers().visible().size(), static_cast<size_t>(kNodes));
  const auto n5 = cardOf(*grid, QStringLiteral("n5"));
  const auto n6 = cardOf(*grid, QStringLiteral("n6"));
  ASSERT_TRUE(n5 && n6);
  const int changes = recorder_->count(ActionMethod::changeProxy);

  clickCard(*grid, *n6);
  clickCard(*grid, *n5);
  const auto profile = cells::read(currentProfileProvider());
  EXPECT_EQ(profile->selectedMap.at(QStringLiteral("Proxy")), QStringLiteral("n5")) << "recorded at once";
  EXPECT_TRUE(grid->watchers().look(*n5).selected) << "a selector shows the proposal";
  EXPECT_FALSE(grid->watchers().look(*n6).selected);
  EXPECT_EQ(recorder_->count(ActionMethod::changeProxy), changes);

  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->count(ActionMethod::changeProxy) == changes + 1; }, 5000));
  const Json sent = requestRecord(*recorder_->lastData(ActionMethod::changeProxy));
  EXPECT_EQ(sent.value("proxy-name", ""), "n5") << "one request, for the later tap";
  ASSERT_TRUE(QTest::qWaitFor([] { return debouncer().isPending(FunctionTag::updateGroups); }, 5000));
  advance(600ms);
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        const auto g = GroupsExt::getGroup(globalState().appState.groups, QStringLiteral("Proxy"));
        return g && g->now == QStringLiteral("n5");
      },
      5000));
  EXPECT_EQ(recorder_->count(ActionMethod::changeProxy), changes + 1);
  settle();
  ASSERT_EQ(page(), grid);
  EXPECT_EQ(grid->group().name, QStringLiteral("Proxy"));
  const auto after = cardOf(*grid, QStringLiteral("n5"));
  ASSERT_TRUE(after);
  EXPECT_TRUE(grid->watchers().look(*after).selected) << cells::read(getSelectedProxyNameProvider()(QStringLiteral("Proxy"))).value_or("-").toStdString();
}

TEST_F(ProxiesE2E, TheFixedChoiceOfAUrlTestGroupIsClearedByTappingItAndBalancersCannotBeChosen) {
  open(ProxiesType::tab);
  MessageQueue queue(clock);
  globalState().setMessageQueue(&queue);
  SelectionOperations(*controller_).updateCurrentGroupName(QStringLiteral("Auto"));
  view_->tabView()->tabBar()->tabPressed(1);
  settle();
  auto* grid = page();
  ASSERT_EQ(grid->group().name, QStringLiteral("Auto"));
  const auto n1 = *cardOf(*grid, QStringLiteral("n1"));
  clickCard(*grid, n1);
  EXPECT_EQ(cells::read(getProxyNameProvider()(QStringLiteral("Auto"))), QStringLiteral("n1"));
  EXPECT_TRUE(grid->watchers().look(n1).fixedChoice) << "the badge follows the recorded choice";
  clickCard(*grid, n1);
  EXPECT_EQ(cells::read(getProxyNameProvider()(QStringLiteral("Auto"))), QString()) << "the group picks again";
  EXPECT_FALSE(grid->watchers().look(n1).fixedChoice);

  view_->tabView()->tabBar()->tabPressed(2);
  settle();
  grid = page();
  ASSERT_EQ(grid->group().name, QStringLiteral("Balance"));
  clickCard(*grid, *cardOf(*grid, QStringLiteral("n3")));
  EXPECT_FALSE(cells::read(getProxyNameProvider()(QStringLiteral("Balance"))));
  ASSERT_FALSE(queue.shownMessages().value().empty());
  EXPECT_EQ(queue.shownMessages().value().back().text, QStringLiteral("The current proxy group cannot be selected."));
}

TEST_F(ProxiesE2E, ASingleDelayTestShowsProgressThenItsResultAndRepaintsOnlyThatCard) {
  open(ProxiesType::tab);
  auto* grid = page();
  const auto n7 = *cardOf(*grid, QStringLiteral("n7"));
  EXPECT_FALSE(grid->watchers().look(n7).delay) << "the bolt before any test";
  const int tests = recorder_->count(ActionMethod::asyncTestDelay);
  const int sorts = sortNumProvider().value();
  PaintSpy spy(grid->viewport());
  clickDelay(*grid, n7);
  EXPECT_EQ(grid->watchers().look(n7).delay, 0) << "the progress indicator at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->watchers().look(n7).delay.value_or(0) != 0; }, 8000));
  EXPECT_EQ(recorder_->count(ActionMethod::asyncTestDelay), tests + 1);
  EXPECT_EQ(sortNumProvider().value(), sorts) << "a single test does not re-sort";
  spy.regions.clear();
  // A new result for the same proxy repaints that card alone.
  controller_->setDelay(Delay{.name = QStringLiteral("n7"), .url = appSettingProvider().value().testUrl, .value = 321});
  QCoreApplication::processEvents();
  ASSERT_FALSE(spy.regions.empty());
  for (const auto& region : spy.regions)
    EXPECT_TRUE(QRegion(grid->watchers().visible()[n7].rect).contains(region.boundingRect())) << "more than one card";
}

TEST_F(ProxiesE2E, TheFloatingButtonTestsTheCurrentGroupOnceAndHidesWhileItRuns) {
  open(ProxiesType::tab);
  auto* grid = page();
  auto* fab = view_->delayTestButton();
  ASSERT_TRUE(fab->isVisibleTo(view_));
  const int tests = recorder_->count(ActionMethod::asyncTestDelay);
  const int sorts = sortNumProvider().value();
  bool done = false;
  // The kernel's answers wait until the button was looked at while the test runs.
  recorder_->hold(ActionMethod::asyncTestDelay);
  auto first = pressAndMark(fab, &done);
  // A second press while the first runs is ignored.
  awaitTask(fab->healthcheck());
  settle(400);
  const bool endedEarly = done;
  const double shownWhileRunning = fab->visibleValue();
  recorder_->release();
  ASSERT_FALSE(endedEarly) << "the test ended while its requests were held";
  EXPECT_NEAR(shownWhileRunning, 0, 1e-9) << "hidden while its test runs";
  // Every card on screen shows progress, then its own result as it arrives.
  const auto n0 = *cardOf(*grid, QStringLiteral("n0"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
  // One request per distinct member: the nodes, and Auto's node under Auto's own test URL.
  EXPECT_EQ(recorder_->count(ActionMethod::asyncTestDelay), tests + kNodes + 1);
  EXPECT_EQ(sortNumProvider().value(), sorts + 1);
  EXPECT_NE(grid->watchers().look(n0).delay.value_or(0), 0);
  settle(600);
  EXPECT_DOUBLE_EQ(fab->visibleValue(), 1.0) << "back once the test ended";
}

TEST_F(ProxiesE2E, LocateScrollsTheSelectedProxysRowToEightPixelsBelowTheTop) {
  open(ProxiesType::tab);
  auto* grid = page();
  SelectionOperations(*controller_).updateCurrentGroupName(QStringLiteral("Proxy"));
  SelectionOperations(*controller_).updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("n40"));
  const int columns = cells::read(getProxiesColumnsProvider());
  const double h = getItemHeight(ProxyCardType::expand);
  const double target = selectedRowOffset(41, columns, h) + 16;  // "Auto" comes first
  ASSERT_LT(target, grid->maxScrollExtent()) << "the profile must scroll past the target";
  QTest::mouseClick(view_->locateButton(), Qt::LeftButton);
  settle(400);
  EXPECT_NEAR(grid->position(), target, 1);
  const auto card = cardOf(*grid, QStringLiteral("n40"));
  ASSERT_TRUE(card);
  EXPECT_NEAR(grid->watchers().visible()[*card].rect.top(), 8, 1);

  // The position is kept per group: away and back again.
  view_->tabView()->tabBar()->tabPressed(1);
  settle();
  EXPECT_EQ(page()->position(), 0);
  view_->tabView()->tabBar()->tabPressed(0);
  settle();
  EXPECT_NEAR(page()->position(), target, 1);
}

TEST_F(ProxiesE2E, ANarrowTabBarOverflowsAndItsSheetChoosesTheGroup) {
  open(ProxiesType::tab, {360, 640});
  auto* bar = view_->tabView()->tabBar();
  ASSERT_TRUE(bar->overflow());
  EXPECT_TRUE(bar->moreButton()->isVisibleTo(bar));
  EXPECT_GT(bar->maxScrollExtent(), 0);
  QTest::mouseClick(bar->moreButton(), Qt::LeftButton);
  settle(400);
  QList<SettingTextCard*> cards = navigator_->findChildren<SettingTextCard*>(QStringLiteral("groupCard"));
  ASSERT_EQ(cards.size(), 7);
  EXPECT_TRUE(cards[0]->isSelected());
  QTest::mouseClick(cards[4], Qt::LeftButton);
  settle(400);
  EXPECT_EQ(SelectionOperations(*controller_).getCurrentGroupName(), QStringLiteral("Telegram"));
  EXPECT_EQ(bar->index(), 4);
  EXPECT_EQ(page()->group().name, QStringLiteral("Telegram"));
  EXPECT_TRUE(navigator_->findChildren<SettingTextCard*>(QStringLiteral("groupCard")).isEmpty()) << "the sheet closed";
}

TEST_F(ProxiesE2E, ASearchThatHidesTheCurrentGroupMakesTheFirstShownGroupCurrent) {
  open(ProxiesType::tab);
  SelectionOperations selection(*controller_);
  ASSERT_EQ(selection.getCurrentGroupName(), QStringLiteral("Proxy"));
  // Only the four small selectors have a member whose name holds "proxy".
  queryProvider(QueryTag::proxies).set(QStringLiteral("proxy"));
  settle();
  EXPECT_EQ(selection.getCurrentGroupName(), QStringLiteral("Streaming"));
  EXPECT_EQ(page()->group().name, QStringLiteral("Streaming"));
  EXPECT_EQ(view_->tabView()->tabBar()->names().size(), 4u);
  // Choosing a tab while searching makes exactly that group current.
  view_->tabView()->tabBar()->tabPressed(2);
  settle();
  EXPECT_EQ(selection.getCurrentGroupName(), QStringLiteral("Games"));
  // Clearing the search keeps it current, on its own tab.
  queryProvider(QueryTag::proxies).set(QString());
  settle();
  EXPECT_EQ(selection.getCurrentGroupName(), QStringLiteral("Games"));
  EXPECT_EQ(page()->group().name, QStringLiteral("Games"));
  EXPECT_EQ(view_->tabView()->tabBar()->index(), 5);
}

TEST_F(ProxiesE2E, ListHeadersUnfoldTheirGroupAndTheTopHeaderStaysPinnedUntilPushedUp) {
  open(ProxiesType::list, {900, 300});
  auto* list = view_->listView();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(view_->locateButton()->isVisibleTo(view_));
  EXPECT_FALSE(view_->delayTestButton()->isVisibleTo(view_));
  const auto& layout = list->listLayout();
  ASSERT_EQ(layout.headerOffsets.size(), 7u);
  EXPECT_TRUE(list->watchers().visible().empty()) << "every group folded";

  // A tap on the header card unfolds its group and stores the set in the profile.
  const QRectF header = list->headerRect(0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.center().toPoint() - QPoint(100, 0));
  settle();
  EXPECT_TRUE(cells::read(currentProfileProvider())->unfoldSet.contains(QStringLiteral("Proxy")));
  EXPECT_FALSE(list->watchers().visible().empty());
  const int columns = list->state().columns;
  const double hh = list->headerHeight();
  const double row = getItemHeight(ProxyCardType::expand);
  const int rows = (kNodes + 1 + columns - 1) / columns;
  EXPECT_DOUBLE_EQ(list->listLayout().headerOffsets[1], hh + 8 + rows * (row + 8));

  // Tapping it again folds it; then the small "Auto" group is unfolded.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->headerRect(0).center().toPoint() - QPoint(100, 0));
  settle();
  EXPECT_FALSE(cells::read(currentProfileProvider())->unfoldSet.contains(QStringLiteral("Proxy")));
  list->handleChange(QStringLiteral("Auto"));
  settle();
  const auto& offsets = list->listLayout().headerOffsets;
  ASSERT_GT(list->maxScrollExtent(), offsets[2]) << "the view must scroll past the third header";

  // Inside the second group: its header is pinned, not pushed.
  list->jumpTo(offsets[1] + 20);
  settle();
  ASSERT_TRUE(list->headerState());
  EXPECT_EQ(list->headerState()->currentIndex, 1);
  EXPECT_DOUBLE_EQ(list->headerState()->offset, 0);
  // The next header within (header height + 8): pushed up by the overlap.
  const int start = static_cast<int>(std::ceil(offsets[2] - hh - 8));
  list->jumpTo(start + 10);
  settle();
  EXPECT_EQ(list->headerState()->currentIndex, 1);
  EXPECT_NEAR(list->headerState()->offset, start + 10 - (offsets[2] - hh - 8), 1e-9);
  EXPECT_NEAR(list->stickyHeaderRect()->top(), 16 - list->headerState()->offset, 1e-9);
  // From P = N on: the next group. Its own folded group is short, so the
  // header after it already pushes by the overlap.
  list->jumpTo(std::ceil(offsets[2]));
  settle();
  EXPECT_EQ(list->headerState()->currentIndex, 2);
  EXPECT_NEAR(list->headerState()->offset, std::max(0.0, std::ceil(offsets[2]) - (offsets[3] - hh - 8)), 1e-9);

  // A tap on the pinned header acts on the group it shows.
  list->jumpTo(offsets[1] + 20);
  settle();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->stickyHeaderRect()->center().toPoint() - QPoint(100, 0));
  settle();
  EXPECT_FALSE(cells::read(currentProfileProvider())->unfoldSet.contains(QStringLiteral("Auto")));
}

TEST_F(ProxiesE2E, HeadersAndCardsShareTheStateLayerAndTheChevronTurnsOnTheFrameClock) {
  open(ProxiesType::list, {900, 600});
  auto* list = view_->listView();
  ASSERT_NE(list, nullptr);
  const QRectF header = list->headerRect(0);
  const auto buttons = headerButtons(header, false);
  const QString card = ProxiesListView::headerLayerKey(QStringLiteral("Proxy"), ProxiesListView::HeaderPart::card);
  const QString unfold = ProxiesListView::headerLayerKey(QStringLiteral("Proxy"), ProxiesListView::HeaderPart::unfold);
  // The pointer over the card, then over its unfold button: one layer at a time, each fading in.
  QTest::mouseMove(list->viewport(), header.center().toPoint() - QPoint(100, 0));
  frameClock().advance(static_cast<double>(metrics::kStateLayerFade.count()) / 2);
  EXPECT_NEAR(list->stateLayers()->opacity(card), metrics::kHoverOpacity / 2, 1e-9);
  settle(200);
  EXPECT_NEAR(list->stateLayers()->opacity(card), metrics::kHoverOpacity, 1e-9);
  QTest::mouseMove(list->viewport(), buttons.unfold.center().toPoint());
  settle(200);
  EXPECT_EQ(list->stateLayers()->opacity(card), 0);
  EXPECT_NEAR(list->stateLayers()->opacity(unfold), metrics::kHoverOpacity, 1e-9);

  // Unfolding turns the chevron over 200 ms, from pointing down to pointing up.
  EXPECT_EQ(list->expandTurns(QStringLiteral("Proxy")), 0);
  list->handleChange(QStringLiteral("Proxy"));
  QCoreApplication::processEvents();
  frameClock().advance(static_cast<double>(metrics::kExpandIcon.count()) / 2);
  const double mid = list->expandTurns(QStringLiteral("Proxy"));
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 0.5);
  settle(300);
  EXPECT_DOUBLE_EQ(list->expandTurns(QStringLiteral("Proxy")), 0.5);

  // A card under the pointer gets its layer too; leaving the list drops every one.
  ASSERT_FALSE(list->watchers().visible().empty());
  const QRect rect = list->watchers().visible()[0].rect;
  QTest::mouseMove(list->viewport(), rect.topLeft() + QPoint(20, 12));
  settle(200);
  const QString key = CardCanvas::layerKey(list->watchers().visible()[0].card);
  EXPECT_NEAR(list->stateLayers()->opacity(key), metrics::kHoverOpacity, 1e-9);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(list, &leave);
  settle(200);
  EXPECT_EQ(list->stateLayers()->opacity(key), 0);
}

TEST_F(ProxiesE2E, OnlyAGroupWithItsOwnIconOnScreenGetsAnIconWidget) {
  open(ProxiesType::list);
  auto* list = view_->listView();
  // Headers at rest (an entering header paints its icon itself).
  frameClock().pump(300);
  auto icons = list->viewport()->findChildren<CommonTargetIcon*>();
  ASSERT_EQ(icons.size(), 1);
  EXPECT_TRUE(icons[0]->showsDataPicture());
  const QRectF header = list->headerRect(3);  // Streaming
  EXPECT_TRUE(header.contains(icons[0]->geometry().center()));
  // Scrolled under the pinned header: no widget over the pinned box.
  list->handleChange(QStringLiteral("Proxy"));
  settle();
  list->jumpTo(list->listLayout().headerOffsets[3] + 40);
  settle(300);
  for (auto* icon : list->viewport()->findChildren<CommonTargetIcon*>())
    EXPECT_GE(icon->geometry().top(), 16 + list->headerHeight() + 8 - list->headerState()->offset - 1e-9);
  // The icon style "none" shows none.
  auto style = proxiesStyleSettingProvider().value();
  style.iconStyle = ProxiesIconStyle::none;
  proxiesStyleSettingProvider().set(style);
  settle();
  EXPECT_TRUE(list->viewport()->findChildren<CommonTargetIcon*>().isEmpty());
}

TEST_F(ProxiesE2E, AListHeadersTestRunsOnceAtATimeAndLocateReachesTheSelectedRow) {
  open(ProxiesType::list);
  auto* list = view_->listView();
  list->handleChange(QStringLiteral("Proxy"));
  settle();
  SelectionOperations(*controller_).updateCurrentSelectedMap(QStringLiteral("Proxy"), QStringLiteral("n40"));
  const int tests = recorder_->count(ActionMethod::asyncTestDelay);
  list->headerDelayTest(QStringLiteral("Proxy"));
  EXPECT_TRUE(list->isTesting(QStringLiteral("Proxy")));
  list->headerDelayTest(QStringLiteral("Proxy"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isTesting(QStringLiteral("Proxy")); }, 15000));
  EXPECT_EQ(recorder_->count(ActionMethod::asyncTestDelay), tests + kNodes + 1);

  list->scrollToGroupSelected(QStringLiteral("Proxy"));
  settle(400);
  const auto card = cardOf(*list, QStringLiteral("n40"));
  ASSERT_TRUE(card);
  // Right under the pinned header: the box of 16 + header + 8.
  EXPECT_NEAR(list->watchers().visible()[*card].rect.top(), 16 + list->headerHeight() + 8, 1);
}

TEST_F(ProxiesE2E, SwitchingTheStyleSwapsTheBodyAndKeepsTheSearch) {
  open(ProxiesType::tab);
  auto* scaffold = view_->scaffold();
  QTest::mouseClick(scaffold->searchButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(scaffold->isSearching());
  scaffold->searchField()->setText(QStringLiteral("n1"));
  settle();
  EXPECT_EQ(queryProvider(QueryTag::proxies).value(), QStringLiteral("n1"));
  EXPECT_TRUE(view_->tabView());
  auto style = proxiesStyleSettingProvider().value();
  style.type = ProxiesType::list;
  proxiesStyleSettingProvider().set(style);
  settle();
  EXPECT_FALSE(view_->tabView());
  ASSERT_TRUE(view_->listView());
  EXPECT_EQ(queryProvider(QueryTag::proxies).value(), QStringLiteral("n1"));
  for (const auto& g : view_->listView()->state().groups)
    for (const auto& p : g.all) EXPECT_TRUE(p.name.contains(QStringLiteral("n1"))) << p.name.toStdString();

  // Leaving the page clears the search.
  currentPageLabelProvider().set(PageLabel::proxies);
  currentPageLabelProvider().set(PageLabel::dashboard);
  settle();
  EXPECT_EQ(queryProvider(QueryTag::proxies).value(), QString());
  EXPECT_FALSE(scaffold->isSearching());
}

TEST_F(ProxiesE2E, TheMenuOffersProvidersOnlyWhileTheKernelReportsOne) {
  open(ProxiesType::tab);
  providersProvider().set({});
  EXPECT_EQ(view_->menuItems().size(), 1u);
  providersProvider().set({ExternalProvider{.name = QStringLiteral("sub"), .type = QStringLiteral("Proxy")}});
  const auto items = view_->menuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, QStringLiteral("Settings"));
  EXPECT_EQ(items[1].label, QStringLiteral("Providers"));
}

TEST_F(ProxiesE2E, ABatchOfResultsReachesEveryCardOnScreenInOneRepaint) {
  open(ProxiesType::tab);
  auto* grid = page();
  const QString url = appSettingProvider().value().testUrl;
  std::vector<Delay> batch;
  for (int i = 0; i < kNodes; ++i) batch.push_back(Delay{.name = QStringLiteral("n%1").arg(i), .url = url, .value = 100 + i});
  const auto watchers = grid->watchers().watcherCount();
  PaintSpy spy(grid->viewport());
  delayDataSourceProvider().setDelays(batch);
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.regions.size(), 1u) << "one repaint for the whole batch";
  const auto& visible = grid->watchers().visible();
  ASSERT_FALSE(visible.empty());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const auto& name = visible[i].card.proxy.name;
    if (!name.startsWith(QLatin1Char('n'))) continue;
    EXPECT_EQ(grid->watchers().look(i).delay, 100 + name.mid(1).toInt()) << name.toStdString();
  }
  EXPECT_EQ(grid->watchers().watcherCount(), watchers) << "still only the cards on screen are watched";
}

TEST_F(ProxiesE2E, CardTextsAreKeptForTheCardsOnScreenAndDroppedWhenThePageHides) {
  open(ProxiesType::tab, {900, 300});
  auto* grid = page();
  for (double at = 0; at <= grid->maxScrollExtent(); at += grid->viewport()->height() / 2.0) {
    grid->jumpTo(at);
    grid->viewport()->grab();
    EXPECT_LE(grid->cardTexts().size(), grid->watchers().visible().size() + CardCanvas::kSpareTexts) << at;
  }
  EXPECT_GT(grid->cardTexts().size(), 0u);
  navigator_->hide();
  EXPECT_EQ(grid->cardTexts().size(), 0u);
  // The page keeps its scroll position for the next one shown.
  grid->jumpTo(0);
}

// A header picture is a header card's full size: only headers that are
// entering on screen have one, and scrolling through a long list piles none up.
TEST_F(ProxiesE2E, OnlyHeadersEnteringOnScreenHavePictures) {
  std::vector<Group> groups;
  for (int g = 0; g < 40; ++g) {
    Group group{.hidden = false, .name = QStringLiteral("Group %1").arg(g)};
    group.all.push_back({.name = QStringLiteral("n%1").arg(g), .type = QStringLiteral("ss")});
    groups.push_back(std::move(group));
  }
  groupsProvider().set(std::move(groups));
  const QSize size(900, 300);
  viewSizeProvider().set(QSizeF(size));
  ProxiesListView list;
  list.resize(size);
  list.show();
  settle();
  ASSERT_EQ(list.listLayout().headerOffsets.size(), 40u);
  // Every header meeting the viewport, and the pinned one.
  const auto onScreen = static_cast<std::size_t>(std::ceil(size.height() / (list.headerHeight() + 8))) + 2;
  std::size_t most = 0;
  for (double at = 0; at <= list.maxScrollExtent(); at += list.viewport()->height() / 2.0) {
    list.jumpTo(at);
    frameClock().pump(50);  // the headers new on screen are half-way in
    list.viewport()->grab();
    most = std::max(most, list.headerPictureCount());
  }
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, onScreen) << "header pictures pile up while scrolling";
  frameClock().pump(1000);
  list.viewport()->grab();
  EXPECT_EQ(list.headerPictureCount(), 0u) << "a header at rest keeps its picture";
}

TEST_F(ProxiesE2E, TheEmptyPageTextFollowsALanguageChange) {
  open(ProxiesType::list);
  queryProvider(QueryTag::proxies).set(QStringLiteral("no such proxy"));
  settle();
  const auto emptyText = [this] {
    for (auto* status : view_->findChildren<NullStatus*>())
      if (status->isVisibleTo(view_)) return status->label()->text();
    return QString();
  };
  const QString english = emptyText();
  ASSERT_FALSE(english.isEmpty());
  for (const auto type : {ProxiesType::list, ProxiesType::tab}) {
    auto style = proxiesStyleSettingProvider().value();
    style.type = type;
    proxiesStyleSettingProvider().set(style);
    settle();
    AppLocalizations::load(AppLocale{QStringLiteral("ja")});
    settle();
    EXPECT_EQ(emptyText(), emptyProxiesTip()) << static_cast<int>(type);
    EXPECT_NE(emptyText(), english) << static_cast<int>(type);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    settle();
    EXPECT_EQ(emptyText(), english) << static_cast<int>(type);
  }
}

TEST_F(ProxiesE2E, ADelayThatChangesOnScreenFadesThroughOnTheFrameClock) {
  open(ProxiesType::tab);
  auto* grid = page();
  ASSERT_TRUE(cardOf(*grid, QStringLiteral("n7")));
  // Found again each time: a sort by delay moves the card.
  const auto lookOfN7 = [grid] { return grid->watchers().look(cardOf(*grid, QStringLiteral("n7")).value_or(SIZE_MAX)); };
  EXPECT_FALSE(lookOfN7().previousDelay) << "values shown with the card do not fade";
  const QString url = appSettingProvider().value().testUrl;
  controller_->setDelay(Delay{.name = QStringLiteral("n7"), .url = url, .value = 120});
  ASSERT_TRUE(QTest::qWaitFor([&] { return lookOfN7().delay == 120; }, 5000));
  auto look = lookOfN7();
  ASSERT_TRUE(look.previousDelay);
  EXPECT_EQ(*look.previousDelay, std::nullopt) << "from the bolt";
  EXPECT_EQ(look.delay, 120);
  EXPECT_DOUBLE_EQ(look.delaySwitch, 0);
  frameClock().pump(150);
  look = lookOfN7();
  EXPECT_GT(look.delaySwitch, 0.3);
  EXPECT_LT(look.delaySwitch, 0.7);
  frameClock().pump(200);
  look = lookOfN7();
  EXPECT_FALSE(look.previousDelay);
  EXPECT_DOUBLE_EQ(look.delaySwitch, 1);
  // A new value fades from the old one.
  controller_->setDelay(Delay{.name = QStringLiteral("n7"), .url = url, .value = 700});
  ASSERT_TRUE(QTest::qWaitFor([&] { return lookOfN7().delay == 700; }, 5000));
  look = lookOfN7();
  ASSERT_TRUE(look.previousDelay);
  EXPECT_EQ(*look.previousDelay, 120);
  frameClock().pump(400);
  EXPECT_FALSE(lookOfN7().previousDelay);
  // A paint in the middle of a switch.
  controller_->setDelay(Delay{.name = QStringLiteral("n7"), .url = url, .value = -1});
  ASSERT_TRUE(QTest::qWaitFor([&] { return lookOfN7().delay == -1; }, 5000));
  frameClock().pump(100);
  EXPECT_FALSE(grid->viewport()->grab().isNull());
}

TEST_F(ProxiesE2E, ListHeadersPlayTheirEnterAnimationWhenTheyAreFirstBuilt) {
  open(ProxiesType::list, {900, 300});
  auto* list = view_->listView();
  ASSERT_NE(list, nullptr);
  const auto proxy = list->headerEnter(QStringLiteral("Proxy"));
  ASSERT_TRUE(proxy) << "shown with the page";
  EXPECT_GT(*proxy, 0);
  EXPECT_LT(*proxy, 1);
  frameClock().pump(300);
  EXPECT_FALSE(list->headerEnter(QStringLiteral("Proxy")));
}

TEST_F(ProxiesE2E, AGroupIconEntersWithItsHeader) {
  open(ProxiesType::list);
  auto* list = view_->listView();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->headerEnter(QStringLiteral("Streaming")));
  auto icons = list->viewport()->findChildren<CommonTargetIcon*>();
  ASSERT_EQ(icons.size(), 1);
  EXPECT_FALSE(list->viewport()->rect().intersects(icons[0]->geometry())) << "the widget waits out of sight";
  // Painted with its header meanwhile: faded at first, then whole.
  frameClock().pump(60);
  const QImage early = list->viewport()->grab().toImage();
  frameClock().pump(160);
  ASSERT_TRUE(list->headerEnter(QStringLiteral("Streaming")));
  const QImage late = list->viewport()->grab().toImage();
  frameClock().pump(300);
  EXPECT_FALSE(list->headerEnter(QStringLiteral("Streaming")));
  const QRect at = icons[0]->geometry();
  EXPECT_TRUE(list->headerRect(3).contains(at.center())) << "the live widget in place at rest";
  const QColor rest = list->viewport()->grab().toImage().pixelColor(at.center());
  // The stand-in group icon is red.
  EXPECT_GT(rest.red(), rest.blue() + 100);
  EXPECT_EQ(late.pixelColor(at.center()), rest) << "the icon shows while its header enters";
  EXPECT_NE(early.pixelColor(at.center()), rest) << "faded with its header";
}

// The node picker by keyboard alone, in light and dark: Tab round the page
// reaches the group tabs and the cards, and every stop shows a ring that
// stands out (no stop shows nothing); the arrow keys choose a group on the
// tabs; on the cards the ring starts on the selected node, the arrow keys
// move it and Return (or Space) picks the node.
TEST_F(ProxiesE2E, ByKeyboardAloneTabReachesTheGroupsAndTheCardsAndPicksANode) {
  open(ProxiesType::tab);
  navigator_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator_.get()));
  SelectionOperations(*controller_).updateCurrentGroupName(QStringLiteral("Proxy"));
  changeProxy(QStringLiteral("Proxy"), GroupType::Selector, QStringLiteral("n3"));
  settle(400);
  auto* bar = view_->tabView()->tabBar();
  const auto press = [this](Qt::Key key) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), key);
    settle(400);
  };
  // The keyboard's ring on a part: its picture with the focus against without, along the edge.
  const auto ringOn = [](QWidget* part, const QRect& rect) {
    const QImage ringed = pictureOf(part, rect);
    part->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = pictureOf(part, rect);
    part->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return markShows(ringed, plain);
  };
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(look == Brightness::light ? "light" : "dark");
    theme().setBrightness(look);
    settle(400);
    view_->setFocus();
    std::vector<QWidget*> stops;
    for (int i = 0; i < 20; ++i) {
      press(Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (!now || std::find(stops.begin(), stops.end(), now) != stops.end()) break;
      stops.push_back(now);
    }
    auto* grid = page();
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(std::find(stops.begin(), stops.end(), bar), stops.end()) << "Tab never reached the group tabs";
    EXPECT_NE(std::find(stops.begin(), stops.end(), grid), stops.end()) << "Tab never reached the cards";
    for (QWidget* stop : stops) {
      stop->setFocus(Qt::TabFocusReason);
      settle(400);
      if (stop == bar) {
        EXPECT_TRUE(ringOn(bar, bar->tabRect(bar->index()).toAlignedRect())) << "no ring on the chosen group";
      } else if (stop == grid) {
        const auto card = grid->currentItemRect();
        ASSERT_TRUE(card) << "no current card";
        EXPECT_TRUE(ringOn(grid->viewport(), card->toAlignedRect())) << "no ring on the current card";
      } else {
        EXPECT_TRUE(ringStandsOut(stop)) << "a stop that shows nothing: " << stop->metaObject()->className();
      }
    }
  }
  // The arrows on the tabs choose a group.
  bar->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Right);
  ASSERT_EQ(page()->group().name, QStringLiteral("Auto"));
  EXPECT_EQ(bar->index(), 1);
  press(Qt::Key_Left);
  ASSERT_EQ(page()->group().name, QStringLiteral("Proxy"));
  // The cards: the ring starts on the selected node, moves, and Return picks.
  const QString before = cells::read(getSelectedProxyNameProvider()(QStringLiteral("Proxy"))).value_or(QString());
  ASSERT_EQ(before, QStringLiteral("n3"));
  press(Qt::Key_Tab);
  auto* grid = page();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  const auto start = grid->currentItem();
  ASSERT_TRUE(start);
  EXPECT_EQ(grid->proxies()[static_cast<std::size_t>(*start)].name, before) << "the ring starts on the selected node";
  press(Qt::Key_Right);
  press(Qt::Key_Down);
  const auto moved = grid->currentItem();
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, *start + 1 + grid->geometry().columns) << "right one card, down one row";
  EXPECT_TRUE(ringOn(grid->viewport(), grid->currentItemRect()->toAlignedRect())) << "no ring on a card not chosen";
  press(Qt::Key_Return);
  const QString picked = grid->proxies()[static_cast<std::size_t>(*moved)].name;
  EXPECT_EQ(cells::read(currentProfileProvider())->selectedMap.at(QStringLiteral("Proxy")), picked);
  // Far down: the card comes into view.
  press(Qt::Key_End);
  const auto last = grid->currentItemRect();
  ASSERT_TRUE(last);
  EXPECT_TRUE(QRectF(grid->viewport()->rect()).contains(*last)) << "the current card lies out of sight";
  theme().setBrightness(Brightness::light);
}

// ---- a delay test while no kernel runs ----

struct GoneKernelCase {
  const char* name;
  // The floating button's test of the group, else a card's bolt.
  bool wholeGroup;
  // The kernel brought up for the test can start.
  bool kernelStarts;
};

void PrintTo(const GoneKernelCase& c, std::ostream* os) { *os << c.name; }

class ProxiesWithTheKernelGone : public ProxiesE2E, public ::testing::WithParamInterface<GoneKernelCase> {
 protected:
  void TearDown() override {
    qunsetenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT");
    ProxiesE2E::TearDown();
  }

  // What every card on screen shows as its delay, by proxy.
  [[nodiscard]] std::map<QString, std::optional<int>> shownDelays() const {
    std::map<QString, std::optional<int>> shown;
    const auto* grid = page();
    for (std::size_t i = 0; i < grid->watchers().visible().size(); ++i)
      shown[grid->watchers().visible()[i].card.proxy.name] = grid->watchers().look(i).delay;
    return shown;
  }
};

// The proxy off, the kernel killed: the delay test of
// the group, or of one card, brings a kernel up and measures on it; when none
// can start, nothing is sent, every card shows the delay it showed (never a
// time-out for a test never sent), the page keeps its groups, and the user
// reads why.
TEST_P(ProxiesWithTheKernelGone, ADelayTestBringsTheKernelUpOrKeepsTheDelaysAndSaysWhy) {
  const GoneKernelCase& c = GetParam();
  open(ProxiesType::tab);
  MessageQueue queue(clock);
  globalState().setMessageQueue(&queue);
  std::vector<QString> told;
  QObject noticeOwner;
  cells::listen(&noticeOwner, queue.shownMessages(),
                [&told](const std::vector<CommonMessage>&, const std::vector<CommonMessage>& shown) {
                  for (const auto& message : shown) told.push_back(message.text);
                });
  ASSERT_EQ(controller_->runState(), ProxyRunState::running);
  awaitTask(controller_->updateStatus(false));
  settle(600);
  auto* grid = page();
  ASSERT_NE(grid, nullptr);
  // A node on screen, measured before the kernel went.
  QString node;
  for (const auto& visible : grid->watchers().visible())
    if (node.isEmpty() && visible.card.proxy.name.startsWith(u'n')) node = visible.card.proxy.name;
  ASSERT_FALSE(node.isEmpty()) << "no node on screen";
  controller_->setDelay(Delay{.name = node, .url = appSettingProvider().value().testUrl, .value = 321});
  settle(600);
  const auto shown = cardOf(*grid, node);
  ASSERT_TRUE(shown);
  const std::size_t card = *shown;
  const auto before = shownDelays();
  ASSERT_TRUE(before.count(node) && before.at(node).has_value());
  const auto groups = globalState().appState.groups;
  killKernel();
  if (HasFatalFailure()) return;
  if (!c.kernelStarts) qputenv("LUMVIK_STANDIN_EXIT_BEFORE_CONNECT", "1");
  const std::size_t toldBefore = told.size();
  const int tests = recorder_->count(ActionMethod::asyncTestDelay);

  if (c.wholeGroup) {
    awaitTask(view_->delayTestButton()->healthcheck());
  } else {
    clickDelay(*grid, card);
    EXPECT_EQ(grid->watchers().look(card).delay, 0) << "the progress indicator at once";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return told.size() > toldBefore ||
                 (recorder_->count(ActionMethod::asyncTestDelay) > tests && grid->watchers().look(card).delay != 0);
        },
        30000));
  }
  // The reads that follow the test (a sort by the new delays) run, and one more.
  for (int i = 0; i < 3; ++i) advance(1s);
  ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 30000));
  awaitTask(controller_->updateGroups());
  settle(600);
  ASSERT_EQ(page(), grid) << "the page was built anew";

  // The groups stay on the page, the home's node card and the tray.
  EXPECT_EQ(globalState().appState.groups.size(), groups.size()) << "the groups went";
  EXPECT_TRUE(cardOf(*grid, node)) << "the page lost its cards";
  const auto after = shownDelays();
  if (c.kernelStarts) {
    EXPECT_EQ(globalState().appState.coreStatus, CoreStatus::connected) << "no kernel was brought up";
    EXPECT_GT(recorder_->count(ActionMethod::asyncTestDelay), tests) << "the test never reached a kernel";
    ASSERT_TRUE(after.count(node));
    EXPECT_NE(after.at(node), std::optional<int>(0)) << "still testing";
    for (std::size_t i = toldBefore; i < told.size(); ++i)
      EXPECT_EQ(told[i], AppLocalizations::current().proxyStateKernelStopped()) << "told: " << told[i].toStdString();
    return;
  }
  EXPECT_EQ(recorder_->count(ActionMethod::asyncTestDelay), tests) << "a test went to no kernel";
  for (const auto& [name, delay] : after) {
    EXPECT_NE(delayLook(delay).kind, DelayLook::Kind::timeout) << name.toStdString() << " shows a time-out for a test never sent";
    const auto was = before.find(name);
    EXPECT_EQ(delay, was == before.end() ? std::nullopt : was->second) << name.toStdString();
  }
  // In the user's language: what was not done, and why no kernel came up.
  const QString why = message_text::ended(message_text::sentence(
      QStringLiteral("delayTestNotRun"), {StartFailure{StartStep::kernel, reason_texts::kernelExitedEarly(1)}.reason()}));
  const bool toldWhy = std::find(told.begin() + static_cast<std::ptrdiff_t>(toldBefore), told.end(), why) != told.end();
  std::string all;
  for (const auto& text : told) all += "\n  " + text.toStdString();
  EXPECT_TRUE(toldWhy) << "not told: " << why.toStdString() << "\ntold:" << all;
}

INSTANTIATE_TEST_SUITE_P(
    NoKernel, ProxiesWithTheKernelGone,
    ::testing::Values(GoneKernelCase{"GroupButton", true, true}, GoneKernelCase{"CardBolt", false, true},
                      GoneKernelCase{"GroupButtonNoKernelStarts", true, false},
                      GoneKernelCase{"CardBoltNoKernelStarts", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
