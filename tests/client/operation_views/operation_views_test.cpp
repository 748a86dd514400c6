// The dashboard, connections, requests, logs and developer pages against the
// stand-in kernel: start and stop, the mode, the edit grid and its saving,
// closing connections, the details, filters, export and clearing the data.

#include "controller_ops/ops_fixture.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QScrollArea>

#include "common/detached.h"
#include "common/throttler.h"
#include "widgets/icons/common_chip.h"
#include "widgets/icons/floating_button.h"
#include "widgets/list/controls.h"
#include "controller/log_export.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/proxy_run_state.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_info_detail.h"
#include "views/connection/tracker_info_list.h"
#include "views/dashboard/dashboard_cards.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/start_button.h"
#include "views/developer/developer_view.h"
#include "views/logs/log_list.h"
#include "views/logs/logs_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/snapshot.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/theme.h"

namespace {

using namespace std::chrono_literals;

class OperationViews : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    if (IsSkipped()) return;
    frameClock().setManual(true);
  }
  void TearDown() override {
    navigator_.reset();
    throttler().cancel(FunctionTag::logs);
    throttler().cancel(FunctionTag::requests);
    debouncer().cancel(FunctionTag::updateStatus);
    OpsE2E::TearDown();
    frameClock().setManual(false);
  }

  template <class T>
  T* open(T* page) {
    globalState().setAppController(controller_.get());
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(900, 640);
    navigator_->setRoot(page);
    navigator_->show();
    settle();
    return page;
  }

  void settle(double ms = 50) {
    QCoreApplication::processEvents();
    frameClock().pump(ms);
    QCoreApplication::processEvents();
  }

  // Answers the open message dialog with its confirm (true) or cancel button.
  bool answerDialog(bool confirm) {
    settle(400);
    // The newest one: an answered dialog may still be on its way out.
    const auto dialogs = navigator_->findChildren<CommonDialog*>();
    if (dialogs.isEmpty()) return false;
    CommonDialog* dialog = dialogs.back();
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
      const QString text = button->text();
      const auto l10n = AppLocalizations::current();
      if (text == (confirm ? l10n.confirm() : l10n.cancel())) {
        button->click();
        settle(400);
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<Navigator> navigator_;
};

TEST(DashboardLayout, ColumnsCardsAndFlags) {
  // Width → columns: 8 up to 560, then 4 more per 280.
  const std::vector<std::pair<double, int>> columns{{0, 8}, {560, 8}, {561, 12}, {840, 12}, {1121, 20}};
  for (const auto& [width, count] : columns) EXPECT_EQ(dashboard::columnsFor(width), count) << width;
  // The VPN card is neither shown nor offered here.
  const auto shown = dashboard::shownCards({DashboardWidget::vpnButton, DashboardWidget::tunButton});
  EXPECT_EQ(shown, std::vector<DashboardWidget>{DashboardWidget::tunButton});
  const auto addable = dashboard::addableCards(shown);
  EXPECT_EQ(std::count(addable.begin(), addable.end(), DashboardWidget::vpnButton), 0);
  EXPECT_EQ(addable.size(), 5u);
  EXPECT_TRUE(dashboard::addableCards({DashboardWidget::outboundModeV2, DashboardWidget::outboundMode,
                                       DashboardWidget::trafficUsage, DashboardWidget::networkDetection,
                                       DashboardWidget::tunButton, DashboardWidget::systemProxyButton})
                  .empty());
  EXPECT_EQ(dashboard::countryCodeToEmoji(QStringLiteral("hk")), QStringLiteral("🇭🇰"));
  EXPECT_EQ(dashboard::countryCodeToEmoji(QStringLiteral("HKG")), QStringLiteral("HKG"));
}

// The segmented mode card's strip runs along its bottom edge and ends in the
// card's rounded corners, not past them.
TEST(DashboardCards, TheModeStripEndsAtTheRoundedCorners) {
  OutboundModeV2 card;
  card.resize(320, card.height());
  card.show();
  QCoreApplication::processEvents();
  const QImage shot = snapshot(&card, theme().scheme().surface).toImage();
  const QColor surface = theme().scheme().surface;
  const int bottom = shot.height() - 1;
  EXPECT_NE(shot.pixelColor(shot.width() / 2, bottom - 1).rgb(), surface.rgb()) << "the strip is drawn";
  EXPECT_EQ(shot.pixelColor(0, bottom).rgb(), surface.rgb()) << "cut at the bottom-left corner";
  EXPECT_EQ(shot.pixelColor(shot.width() - 1, bottom).rgb(), surface.rgb()) << "cut at the bottom-right corner";
}

// The chain's chips end at the row's end like the other values, stand level
// with their label, and a long chain wraps into rows that the sheet scrolls to.
TEST(ConnectionDetails, ChainChipsWrapAtTheEndLevelWithTheirLabel) {
  TrackerInfo info;
  for (int i = 0; i < 12; ++i) info.chains.push_back(QStringLiteral("🇯🇵 Tokyo relay %1 | IPLC").arg(i));
  TrackerInfoDetailView view(info);
  view.resize(400, 300);
  view.show();
  QCoreApplication::processEvents();
  QWidget* chips = view.findChild<QWidget*>(QStringLiteral("chainChips"));
  ASSERT_NE(chips, nullptr);
  const auto made = chips->findChildren<CommonChip*>();
  ASSERT_EQ(made.size(), 12);
  int lastBottom = 0;
  for (CommonChip* chip : made) {
    EXPECT_LE(chip->geometry().right(), chips->rect().right());
    EXPECT_GE(chip->x(), 0);
    lastBottom = std::max(lastBottom, chip->geometry().bottom());
  }
  EXPECT_EQ(made.back()->geometry().right(), chips->rect().right()) << "the last line ends at the row's end";
  EXPECT_GE(chips->height(), lastBottom + 1) << "the row does not grow with the wrap";
  // The label's text is centred on the first line of chips.
  auto* label = view.findChildren<QLabel*>().back();
  ASSERT_EQ(label->text(), AppLocalizations::current().proxyChains());
  const int labelCentre = label->mapTo(&view, label->rect().center()).y();
  const int chipCentre = made.front()->mapTo(&view, made.front()->rect().center()).y();
  EXPECT_NEAR(labelCentre, chipCentre, 1);
  // The sheet scrolls down to the last chip.
  auto* scroll = view.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QPoint last = made.back()->mapTo(scroll->viewport(), QPoint(0, made.back()->height()));
  EXPECT_LE(last.y(), scroll->viewport()->height());
}

// A row's chain chips that do not fit scroll sideways (the wheel sideways or
// with Shift, or a drag), so the last one can be seen and tapped; the lists
// carry the library's thin bar, not the style's classic one (white in dark).
TEST(ConnectionRows, HiddenChainChipsScrollIntoViewAndTheBarIsTheLibrarys) {
  theme().setBrightness(Brightness::dark);
  std::vector<QString> keywords;
  int closed = 0;
  TrackerInfoList list(false, {.onKeyword = [&](const QString& k) { keywords.push_back(k); },
                               .onTap = {},
                               .onClose = [&](const TrackerInfo&) { ++closed; }});
  list.resize(420, 300);
  std::vector<TrackerInfo> items;
  for (int n = 0; n < 30; ++n) {
    TrackerInfo info;
    info.id = QStringLiteral("c%1").arg(n);
    info.metadata.network = QStringLiteral("tcp");
    info.metadata.host = QStringLiteral("host%1.example.com").arg(n);
    for (int i = 0; i < 8; ++i) info.chains.push_back(QStringLiteral("Tokyo relay %1").arg(i));
    items.push_back(info);
  }
  list.setItems(items);
  list.show();
  QCoreApplication::processEvents();
  const QModelIndex first = list.model()->index(0, 0);
  const QRect row = list.visualRect(first);
  const TrackerInfo& info = list.trackerModel()->at(0);
  const QRect line = list.chipsViewport(row);
  ASSERT_GT(list.chipRects(row, info).back().right(), line.right()) << "the last chip starts hidden";
  const auto tapLast = [&] {
    const QPoint centre = list.chipRects(row, info).back().center().toPoint();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
  };
  const auto wheelOverLine = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at = QPointF(line.center());
    QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(list.viewport(), &wheel);
  };
  const auto dragBackToTheStart = [&] {
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, line.center());
    for (int dx = 20; dx <= 2000; dx += 20) {
      QMouseEvent move(QEvent::MouseMove, QPointF(line.center() + QPoint(dx, 0)),
                       list.viewport()->mapToGlobal(QPointF(line.center() + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(list.viewport(), &move);
    }
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, line.center() + QPoint(2000, 0));
  };
  // Each wheel that moves a line sideways steps over it until the last chip is
  // in: a sideways wheel, and the ordinary wheel with Shift held (as a mouse
  // without a sideways wheel sends it); the rows stay. A drag takes the line
  // back to its start and taps nothing.
  struct Wheel {
    const char* kind;
    QPoint delta;
    Qt::KeyboardModifiers modifiers;
  };
  const Wheel wheels[] = {
      {"sideways", QPoint(-QWheelEvent::DefaultDeltasPerStep, 0), Qt::NoModifier},
      {"Shift", QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::ShiftModifier},
  };
  for (const Wheel& w : wheels) {
    SCOPED_TRACE(w.kind);
    for (int step = 0; step < 40 && list.chipRects(row, info).back().right() > line.right(); ++step) {
      wheelOverLine(w.delta, w.modifiers);
    }
    EXPECT_LE(list.chipRects(row, info).back().right(), line.right() + 1);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0) << "the rows stay";
    const std::size_t tapped = keywords.size();
    tapLast();
    ASSERT_EQ(keywords.size(), tapped + 1);
    EXPECT_EQ(keywords.back(), QStringLiteral("Tokyo relay 7"));
    EXPECT_EQ(closed, 0);
    dragBackToTheStart();
    EXPECT_EQ(list.chipRects(row, info).front().left(), line.left());
    EXPECT_EQ(keywords.size(), tapped + 1) << "the drag taps nothing";
  }
  // The bar: the library's, and nothing light down the list's right edge in dark.
  EXPECT_NE(list.findChild<CommonScrollBar*>(), nullptr);
  EXPECT_FALSE(list.verticalScrollBar()->isVisible());
  const QImage shot = snapshot(&list, theme().scheme().surface).toImage();
  int light = 0;
  for (int y = 0; y < shot.height(); ++y) light += shot.pixelColor(shot.width() - 4, y).lightness() > 160;
  EXPECT_EQ(light, 0) << "a light bar down the right edge";
  theme().setBrightness(Brightness::light);
}

constexpr int kCardsAwayFromThePointer = 2000;

// A card as the edit-mode grid pictures it: hidden, sized, laid out once and rendered.
QImage hiddenPictureOf(QWidget* card, int width) {
  card->ensurePolished();
  card->resize(width, card->height());
  if (card->layout()) card->layout()->activate();
  QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The same card shown and settled.
QImage shownPictureOf(QWidget* card, int width) {
  card->resize(width, card->height());
  card->move(kCardsAwayFromThePointer, kCardsAwayFromThePointer);  // no hover layer
  card->show();
  QCoreApplication::processEvents();
  frameClock().pump(1000);
  QCoreApplication::processEvents();
  QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The edit-mode cards show what the shown cards show: the switch at the setting's value,
// the legend where it fits (and none where it does not).
TEST(DashboardCards, HiddenCardsPictureWhatShownCardsShow) {
  frameClock().setManual(true);
  const bool wasOn = networkSettingProvider().value().systemProxy;
  networkSettingProvider().updateState([](NetworkProps p) {
    p.systemProxy = true;
    return p;
  });
  struct Case {
    std::function<QWidget*()> make;
    int width;
    std::optional<bool> legend;
    const char* fault;
  };
  const std::vector<Case> cases{
      {[] { return new SystemProxyButton(); }, 300, {}, "the switch is pictured off while the setting is on"},
      {[] { return new TrafficUsage(); }, 400, true, "the legend is missing beside the chart"},
      {[] { return new TrafficUsage(); }, 150, false, "a legend that does not fit is shown"},
  };
  for (const auto& k : cases) {
    std::unique_ptr<QWidget> hidden(k.make());
    std::unique_ptr<QWidget> shown(k.make());
    const QImage picture = hiddenPictureOf(hidden.get(), k.width);
    if (k.legend) {
      auto* traffic = static_cast<TrafficUsage*>(hidden.get());
      EXPECT_EQ(traffic->legend()->isVisibleTo(traffic), *k.legend) << k.fault;
    }
    EXPECT_EQ(hidden->width(), k.width) << "the card asks for more width than it is given";
    EXPECT_EQ(picture, shownPictureOf(shown.get(), k.width)) << k.fault;
  }
  networkSettingProvider().updateState([wasOn](NetworkProps p) {
    p.systemProxy = wasOn;
    return p;
  });
  frameClock().setManual(false);
}

TEST_F(OperationViews, StartButtonStopsAndStartsThroughTheDebouncedCallAndFollowsOutsideChanges) {
  start();
  auto* view = open(new DashboardView());
  StartButton* button = view->startButton();
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.runTime.has_value(); }, 5000));
  settle();
  EXPECT_TRUE(button->isVisible());
  EXPECT_TRUE(button->isStart());
  // Two quick taps leave the proxy as it is; one more stops it after the debounce.
  button->handleSwitchStart();
  button->handleSwitchStart();
  advance(300ms);
  settle();
  EXPECT_TRUE(globalState().isStart());
  button->handleSwitchStart();
  EXPECT_FALSE(button->isStart());
  advance(300ms);
  ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.runTime.has_value(); }, 5000));
  settle(400);
  EXPECT_LT(button->animationValue(), 0.01);
  // A start made elsewhere moves the button.
  awaitTask(controller_->updateStatus(true));
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.runTime.has_value(); }, 5000));
  settle(400);
  EXPECT_TRUE(button->isStart());
}

// A start the kernel refuses: the button shows the start while it runs and
// goes back once the proxy's owner says it is stopped.
TEST_F(OperationViews, StartButtonGoesBackWhenTheStartFails) {
  const QString faults = home_.filePath(QStringLiteral("faults"));
  qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults.toUtf8());
  const auto unset = qScopeGuard([] { qunsetenv("LUMVIK_STANDIN_FAULTS_FILE"); });
  start();
  auto* view = open(new DashboardView());
  StartButton* button = view->startButton();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->runState() == ProxyRunState::running; }, 20000));
  awaitTask(controller_->updateStatus(false));
  settle(400);
  ASSERT_FALSE(button->isStart());
  QFile file(faults);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("startListener=false\n");
  file.close();

  button->handleSwitchStart();
  EXPECT_TRUE(button->isStart());
  advance(300ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller_->runState() == ProxyRunState::stopped && !button->isStart(); },
                              20000))
      << "the button shows a proxy that does not run";
  settle(400);
  EXPECT_LT(button->animationValue(), 0.01);
  EXPECT_FALSE(globalState().appState.runTime.has_value());
}

TEST_F(OperationViews, ModeCardsChangeTheModeAndFollowIt) {
  start();
  open(new QWidget());
  auto* v2 = new OutboundModeV2(navigator_.get());
  auto* radios = new OutboundMode(navigator_.get());
  radios->group()->change(QVariant::fromValue(static_cast<int>(Mode::global)));
  settle();
  EXPECT_EQ(patchKarvoConfigProvider().value().mode, Mode::global);
  EXPECT_EQ(v2->mode(), Mode::global) << "the other card follows the cell";
  EXPECT_EQ(radios->group()->groupValue().toInt(), static_cast<int>(Mode::global));
}

TEST_F(OperationViews, EditModeAddsReordersAndSavesTheCards) {
  start();
  appSettingProvider().updateState([](AppSettingProps p) {
    p.dashboardWidgets = {DashboardWidget::tunButton, DashboardWidget::systemProxyButton};
    return p;
  });
  auto* view = open(new DashboardView());
  ASSERT_NE(view->grid(), nullptr);
  EXPECT_FALSE(view->addButton()->isVisible());
  awaitTask(view->handleUpdateIsEdit());
  settle();
  ASSERT_TRUE(view->isEdit());
  ASSERT_NE(view->superGrid(), nullptr);
  EXPECT_TRUE(view->addButton()->isVisible());
  EXPECT_EQ(view->addable().size(), 4u);
  view->addCard(DashboardWidget::trafficUsage);
  ASSERT_TRUE(QTest::qWaitFor([] {
    const auto& w = appSettingProvider().value().dashboardWidgets;
    return w.size() == 3 && w.back() == DashboardWidget::trafficUsage;
  }, 5000));
  settle();
  EXPECT_EQ(view->addable().size(), 3u) << "the added card leaves the addable list";
  EXPECT_TRUE(view->isEdit()) << "the saved list does not end edit mode";
  // Delete the first card, then leave edit mode: the arrangement is kept.
  ASSERT_TRUE(view->superGrid()->pressDelete(0));
  settle(1000);
  awaitTask(view->handleUpdateIsEdit());
  settle();
  EXPECT_FALSE(view->isEdit());
  EXPECT_EQ(appSettingProvider().value().dashboardWidgets,
            (std::vector<DashboardWidget>{DashboardWidget::systemProxyButton, DashboardWidget::trafficUsage}));
}

TEST_F(OperationViews, ConnectionsCloseOneAndAllAndSurviveFailedFetches) {
  // The kernel answers the fetch with an error while this file names it.
  QTemporaryDir faultsDir;
  const QString faults = faultsDir.filePath(QStringLiteral("faults"));
  qputenv("LUMVIK_STANDIN_FAULTS_FILE", faults.toUtf8());
  start();
  qunsetenv("LUMVIK_STANDIN_FAULTS_FILE");
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.runTime.has_value(); }, 5000));
  auto* view = open(new ConnectionsView());
  auto* model = view->list()->trackerModel();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    return model->rowCount() >= 2;
  }, 15000));
  EXPECT_FALSE(view->showsEmpty());
  // A row's details name its fields.
  const TrackerInfo first = model->at(0);
  const auto entries = trackerInfoEntries(first);
  EXPECT_EQ(entries.front().first, AppLocalizations::current().creationTime());
  EXPECT_EQ(entries.back().first, AppLocalizations::current().proxyChains());
  auto ids = [&] {
    QStringList list;
    for (const auto& t : model->items()) list << t.id;
    return list;
  };
  // Closing one removes it at the next fetch.
  const QRect row = view->list()->visualRect(view->list()->model()->index(0, 0));
  QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, view->list()->closeButtonRect(row).center());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    return !ids().contains(first.id);
  }, 5000));
  // The fetches fail while every connection closes behind the page: the list
  // stays as the last good fetch left it, and the polling goes on.
  {
    QFile file(faults);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("getConnections\n");
  }
  // A fetch asked before the file was written may still bring a list.
  const int written = view->fetches();
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return view->fetches() >= written + 2; }, 15000));
  const QStringList shown = ids();
  ASSERT_FALSE(shown.isEmpty());
  controller_->core().closeConnections();
  const int before = view->fetches();
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return view->fetches() >= before + 3; }, 15000));
  EXPECT_EQ(ids(), shown) << "a failed fetch keeps the list";
  // The kernel answers again: the next fetch brings its list.
  QFile::remove(faults);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    const QStringList now = ids();
    return std::none_of(shown.begin(), shown.end(), [&](const QString& id) { return now.contains(id); });
  }, 10000));
  // The sweep button closes everything that was open. The stand-in kernel
  // opens new connections every tick, and on a loaded machine more than one
  // may open before the next fetch: none of those shown before may remain.
  const QStringList open = ids();
  view->closeAll();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    const QStringList now = ids();
    return view->showsEmpty() || std::none_of(open.begin(), open.end(), [&](const QString& id) { return now.contains(id); });
  }, 15000));
}

TEST_F(OperationViews, ConnectionsPollOnlyWhileShown) {
  start();
  ASSERT_TRUE(QTest::qWaitFor([] { return globalState().appState.runTime.has_value(); }, 5000));
  ManualTimers polls;
  globalState().useClock(polls, [] { return DateTime::now(); });
  auto* view = open(new ConnectionsView());
  auto fetched = [&](int count) {
    return QTest::qWaitFor([&] {
      settle();
      return view->fetches() >= count;
    }, 10000);
  };
  // Shown: one fetch at once, the next a second after its end.
  ASSERT_TRUE(fetched(1));
  polls.advance(ConnectionsView::kRefresh);
  ASSERT_TRUE(fetched(2));
  // Another page above it hides it: the fetch due next finds it hidden and the polling ends.
  navigator_->pushRoute(new QWidget(), PageTransition::none);
  settle();
  ASSERT_FALSE(view->isVisible());
  polls.advance(ConnectionsView::kRefresh);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    return !view->polling();
  }, 10000)) << "a hidden page keeps polling the kernel";
  const int hidden = view->fetches();
  for (int i = 0; i < 5; ++i) polls.advance(ConnectionsView::kRefresh);
  settle();
  EXPECT_EQ(view->fetches(), hidden);
  // The page's own refresh is gone; the clock is the whole client's, so other
  // parts (the app log's throttle, the IP check) may still have timers on it.
  EXPECT_FALSE(view->polling());
  // Shown again: it fetches at once and goes on every second.
  navigator_->pop();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle(400);
    return view->isVisible();
  }, 5000));
  ASSERT_TRUE(fetched(hidden + 1));
  polls.advance(ConnectionsView::kRefresh);
  ASSERT_TRUE(fetched(hidden + 2));
  EXPECT_TRUE(view->polling());
  navigator_.reset();
  globalState().useClock(eventLoopTimers(), [] { return DateTime::now(); });
}

// With requests loaded the page shows their rows: the list, moved into the box
// that keeps the newest in view, stays shown (a blank page in every look else).
TEST_F(OperationViews, RequestsPageShowsTheLoadedRequests) {
  const auto before = requestsProvider().value();
  for (int i = 0; i < 6; ++i) {
    TrackerInfo info;
    info.id = QStringLiteral("r%1").arg(i);
    info.metadata.network = QStringLiteral("tcp");
    info.metadata.host = QStringLiteral("host%1.example.com").arg(i);
    info.chains = {QStringLiteral("DIRECT")};
    info.rule = QStringLiteral("Match");
    requestsProvider().addRequest(info);
  }
  auto* view = open(new RequestsView());
  TrackerInfoList* list = view->list();
  ASSERT_EQ(list->model()->rowCount(), 6);
  EXPECT_FALSE(view->showsEmpty());
  EXPECT_TRUE(list->isVisible()) << "the page's body shows neither rows nor the empty state";
  const QRect firstRow = list->visualRect(list->model()->index(0, 0));
  EXPECT_TRUE(list->viewport()->rect().intersects(firstRow)) << "the newest row is out of view";
  // The rows are painted: the page's body is more than one flat colour.
  const QImage body = list->viewport()->grab().toImage();
  const QRgb ground = body.pixel(body.width() - 1, body.height() - 1);
  bool painted = false;
  for (int y = 0; y < firstRow.bottom() && y < body.height() && !painted; ++y) {
    for (int x = 0; x < body.width() && !painted; ++x) painted = body.pixel(x, y) != ground;
  }
  EXPECT_TRUE(painted) << "the rows are not painted";
  requestsProvider().set(before);
}

TEST_F(OperationViews, LogsFilterFollowAndExportEveryLine) {
  start();
  logsProvider().addLog({LogLevel::error, QStringLiteral("dial failed https://sub.example.com/x?token=secret"), QStringLiteral("t1")});
  logsProvider().addLog({LogLevel::warning, QStringLiteral("slow answer"), QStringLiteral("t2")});
  logsProvider().addLog({LogLevel::info, QStringLiteral("started"), QStringLiteral("t3")});
  auto* view = open(new LogsView());
  EXPECT_EQ(view->list()->logModel()->rowCount(), 3);
  EXPECT_EQ(view->list()->logModel()->at(0).payload, QStringLiteral("started")) << "newest on top";
  // The error chip narrows to errors; a second level hides everything.
  view->scaffold()->addKeyword(QStringLiteral("error"));
  settle();
  EXPECT_EQ(view->list()->logModel()->rowCount(), 1);
  view->scaffold()->addKeyword(QStringLiteral("info"));
  settle();
  EXPECT_TRUE(view->showsEmpty());
  view->scaffold()->deleteKeyword(QStringLiteral("info"));
  view->scaffold()->deleteKeyword(QStringLiteral("error"));
  settle();
  // Following off: new lines arrive without moving the list; the button turns it on again.
  view->setAutoScrollToEnd(false);
  EXPECT_EQ(view->followButton()->iconName(), QStringLiteral("vertical_align_top"));
  logsProvider().addLog({LogLevel::info, QStringLiteral("later"), QStringLiteral("t4")});
  advance(300ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return view->list()->logModel()->rowCount() == 4; }, 5000));
  Q_EMIT view->followButton()->clicked();
  settle();
  EXPECT_TRUE(view->state().autoScrollToEnd);
  // The export writes every line, URLs cut, even with a filter set.
  view->scaffold()->addKeyword(QStringLiteral("error"));
  const QString path = QDir(appPath().downloadDirPath()).filePath(QStringLiteral("out.log"));
  answers->save = path;
  runDetached(view->handleExport(), QStringLiteral("export"));
  ASSERT_TRUE(QTest::qWaitFor([&] { settle(); return QFile::exists(path); }, 5000));
  EXPECT_TRUE(answerDialog(true)) << "the export's success is told";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_EQ(text.count(QStringLiteral("Log(logLevel:")), text.count(QLatin1Char('\n')) + 1);
  EXPECT_TRUE(text.contains(QStringLiteral("payload: later")));
  EXPECT_FALSE(text.contains(QStringLiteral("token=secret")));
}

TEST_F(OperationViews, ClientLinesReachAnOpenLogsPage) {
  start();
  auto* view = open(new LogsView());
  DeveloperView::logsTest();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle();
    advance(300ms);
    return view->list()->logModel()->rowCount() > 0;
  }, 5000));
  const auto lines = logsProvider().value().list();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().payload.startsWith(QStringLiteral("[999]")));
}

TEST_F(OperationViews, DeveloperPageSwitchLoadTestAndClearData) {
  start();
  auto* page = open(new DeveloperView());
  page->modeRow()->tap();
  settle();
  EXPECT_TRUE(appSettingProvider().value().developerMode);
  // The start-up's own apply ends first: it holds the loading flag too.
  ASSERT_TRUE(QTest::qWaitFor([] { return !globalState().appState.loading; }, 5000));
  // Load test: shown and hidden at once.
  DeveloperView::loadTest();
  EXPECT_TRUE(loadingProvider().value());
  DeveloperView::loadTest();
  EXPECT_FALSE(loadingProvider().value());
  // Cancel clears nothing; confirm resets the settings.
  runDetached(page->clearData(), QStringLiteral("clear"));
  ASSERT_TRUE(answerDialog(false));
  EXPECT_TRUE(appSettingProvider().value().developerMode);
  runDetached(page->clearData(), QStringLiteral("clear"));
  ASSERT_TRUE(answerDialog(true));
  ASSERT_TRUE(QTest::qWaitFor([] { return !appSettingProvider().value().developerMode; }, 5000));
  EXPECT_TRUE(profilesProvider().value().empty());
  EXPECT_FALSE(page->modeRow()->switchControl()->value()) << "the switch follows the reset cell";
}

}  // namespace
