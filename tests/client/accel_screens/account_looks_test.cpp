// How the account pages look where a designer's review found them wrong: the
// notice dialog (its icon, its width, its links), the home's refresh button,
// the logout's red answer, a busy button's arc and the green bar of a sent code.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "account_views/account_dialogs.h"
#include "account_views/home/home_view.h"
#include "account_widgets/account_parts.h"
#include "account_widgets/auth_forms.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/recaptcha_dialog.h"
#include "await_task.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "state/proxy_run_state.h"
#include "providers/settings_cells.h"
#include "dialog_sight.h"
#include "navigator_window.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/network_picture.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

ApiResponse looksOk(Json data) {
  ApiResponse response;
  response.success = true;
  response.statusCode = 200;
  response.data = std::move(data);
  return response;
}

class AccountLooks : public ::testing::Test, protected NavigatorWindow {
 protected:
  void SetUp() override {
    AccelHomeModel::resetPopupForTesting();
    openWindow();
  }
  void TearDown() override {
    closeWindow();
    AccelHomeModel::resetPopupForTesting();
  }

  // A home without a plan record's surprises: no notices unless given.
  AccelHomeView* home(Json notices = Json::array(), Navigator* into = nullptr) {
    AccelHomeSteps s;
    s.getUserInfo = []() -> QCoro::Task<ApiResponse> { co_return looksOk(Json::object()); };
    s.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return looksOk(Json{{"plan_id", 1}}); };
    s.getNotices = [notices]() -> QCoro::Task<ApiResponse> { co_return looksOk(notices); };
    s.refreshSubscription = []() -> QCoro::Task<bool> { co_return true; };
    s.notify = [](const QString&) {};
    s.updateStatus = [](bool) {};
    s.showNoPlan = [] {};
    s.now = [] { return 0LL; };
    s.timers = &timers;
    auto* view = new AccelHomeView(s);
    (into ? into : navigator.get())->setRoot(view);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->model()->loading(); }, 10000));
    settle();
    return view;
  }

  ManualTimers timers;
};

// The notice's dialog: a megaphone before its title, a body as wide as the
// dialog at every text scale, and links in the account palette's link colour
// (the rich-text label would paint them in the toolkit's #0000FF).
TEST_F(AccountLooks, TheNoticeDialogHasItsIconItsWidthAndReadableLinks) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    for (const double scale : {1.0, metrics::kMaxTextScale}) {
      theme().setBrightness(brightness);
      theme().setTextScale(scale);
      AccelHomeView* view = home();
      Notice notice;
      notice.title = QStringLiteral("系统维护通知：本周六凌晨两点到四点进行线路升级，期间可能短暂断线");
      notice.content = QStringLiteral("<p>维护期间请耐心等待。详情见 <a href=\"https://lumvik.example/news\">公告页面</a>。</p>");
      runDetached(view->showNotice(notice, true), QStringLiteral("notice"));
      settle();
      auto* dialog = navigator->findChild<CommonDialog*>(QStringLiteral("popupNotice"));
      ASSERT_NE(dialog, nullptr);
      auto* icon = dialog->findChild<IconWidget*>(QStringLiteral("noticeIcon"));
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->name(), QStringLiteral("campaign"));
      EXPECT_TRUE(icon->isVisible());
      auto* body = dialog->findChild<QLabel*>(QStringLiteral("noticeBody"));
      ASSERT_NE(body, nullptr);
      // The body fills the dialog's width less its padding and the scroll bar's gutter.
      const int inner = dialog->width() - 2 * metrics::kDialogPadding;
      EXPECT_GE(body->width(), inner - metrics::kScrollBarGutter) << scale;
      EXPECT_GT(body->width(), CommonDialog::contentBox(navigator->size()).width()) << "as wide as a dialog may be";
      // The link's pixels: the link colour, never the toolkit's pure blue.
      const QImage shot = body->grab().toImage();
      int link = 0;
      int pureBlue = 0;
      for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
          const QColor c = shot.pixelColor(x, y);
          link += c.rgb() == appColors().link.rgb();
          pureBlue += c.blue() > 200 && c.red() < 40 && c.green() < 40;
        }
      }
      EXPECT_GT(link, 20) << "dark " << (brightness == Brightness::dark) << " scale " << scale;
      EXPECT_EQ(pureBlue, 0);
      navigator->popRoute(navigator->topRoute());
      settle();
    }
  }
}

// The notice's title stays on one line: a long one is cut with an ellipsis
// (a long press shows it whole), a short one is shown as it is.
TEST_F(AccountLooks, TheNoticeTitleIsOneLineCutWithAnEllipsis) {
  struct Case {
    QString title;
    double scale;
    bool cut;
  };
  const QString longTitle = QStringLiteral("系统维护通知：本周六凌晨两点到四点进行线路升级，期间可能短暂断线");
  for (const Case& c : {Case{longTitle, 1.0, true}, Case{longTitle, metrics::kMaxTextScale, true},
                        Case{QStringLiteral("维护通知"), 1.0, false}}) {
    SCOPED_TRACE(testing::Message() << c.title.toStdString() << " at " << c.scale);
    theme().setTextScale(c.scale);
    AccelHomeView* view = home();
    Notice notice;
    notice.title = c.title;
    notice.content = QStringLiteral("<p>维护期间请耐心等待。</p>");
    runDetached(view->showNotice(notice, true), QStringLiteral("notice"));
    settle();
    auto* dialog = navigator->findChild<CommonDialog*>(QStringLiteral("popupNotice"));
    ASSERT_NE(dialog, nullptr);
    auto* title = qobject_cast<TooltipText*>(dialog->titleWidget());
    ASSERT_NE(title, nullptr) << "a one-line title";
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), c.title);
    const double line = QFontMetricsF(theme().font(TextRole::headlineSmall)).height();
    EXPECT_LT(title->height(), 2 * line) << "one line";
    EXPECT_EQ(title->isCut(), c.cut);
    EXPECT_EQ(title->tooltip(), c.cut ? std::optional<QString>(c.title) : std::nullopt);
    EXPECT_LE(title->geometry().right(), dialog->width() - metrics::kDialogPadding);
    navigator->popRoute(navigator->topRoute());
    settle();
  }
  theme().setTextScale(1.0);
}

// The notice's banner arrives after the dialog was measured (the panel's
// picture host is slower than the dialog): the picture shows whole and the
// text stays inside the dialog, in the popup and in the detail view.
TEST_F(AccountLooks, TheNoticeTextStaysInsideTheDialogWhenItsPictureArrivesLate) {
  std::optional<NetworkPicture::Reply> pending;
  NetworkPicture::setFetcher([&pending](const QUrl&, NetworkPicture::Reply reply) { pending = std::move(reply); });
  const QByteArray banner = [] {
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xA0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  AccelHomeView* view = home();
  for (const bool popup : {true, false}) {
    SCOPED_TRACE(popup ? "popup" : "detail");
    pending.reset();
    Notice notice;
    notice.title = QStringLiteral("线路升级");
    notice.content = QStringLiteral("<p>本周六凌晨两点到四点进行线路升级，期间可能短暂断线，请耐心等待。</p>");
    notice.imgUrl = QStringLiteral("https://i.lumvik.test/notice-banner.png");
    runDetached(view->showNotice(notice, popup), QStringLiteral("notice"));
    settle();
    auto* dialog = navigator->findChild<CommonDialog*>(popup ? QStringLiteral("popupNotice") : QStringLiteral("noticeDetail"));
    ASSERT_NE(dialog, nullptr);
    auto* body = dialog->findChild<QLabel*>(QStringLiteral("noticeBody"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(pending.has_value()) << "the picture is asked for once the dialog shows";
    settle();  // at rest, measured
    EXPECT_TRUE(seenInDialog(body, dialog)) << "the text before the picture";
    (*pending)(banner);
    settle();
    auto* picture = dialog->findChild<NetworkPicture*>(QStringLiteral("noticePicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(seenInDialog(picture, dialog));
    EXPECT_EQ(picture->height(), picture->heightForWidth(picture->width())) << "whole, not a strip";
    EXPECT_TRUE(seenInDialog(body, dialog)) << "body " << rectInWindow(body).y() << "+" << body->height() << " in box "
                                            << rectInWindow(dialog->scrollArea()->viewport()).y() << "+"
                                            << dialog->scrollArea()->viewport()->height();
    EXPECT_GT(paintedPixels(body, theme().scheme(dialog).surfaceContainerHigh), 50) << "its text is painted";
    navigator->popRoute(navigator->topRoute());
    settle();
  }
  NetworkPicture::setFetcher(nullptr);
}

// The popup notice by keyboard alone: it opens on "我知道了", marked as the
// button Return presses (the mark stands out along its edge from the button
// unmarked), which Return presses.
TEST_F(AccountLooks, ThePopupNoticeIsClosedByKeyboard) {
  navigator->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  AccelHomeView* view = home();
  Notice notice;
  notice.title = QStringLiteral("线路升级");
  notice.content = QStringLiteral("<p>期间可能短暂断线。</p>");
  runDetached(view->showNotice(notice, true), QStringLiteral("notice"));
  settle();
  auto* dialog = navigator->findChild<CommonDialog*>(QStringLiteral("popupNotice"));
  ASSERT_NE(dialog, nullptr);
  auto* gotIt = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_NE(gotIt, nullptr);
  EXPECT_EQ(gotIt->text(), QStringLiteral("我知道了"));
  EXPECT_TRUE(dialog->isAncestorOf(gotIt));
  EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{gotIt}) << "one mark, on the button Return presses";
  EXPECT_TRUE(markStandsOut(gotIt)) << "the mark does not stand out from the button unmarked";
  QTest::keyClick(gotIt, Qt::Key_Return);
  settle();
  EXPECT_EQ(navigator->depth(), 1) << "closed";
}

// Every Tab stop of the account home shows the ring, from the window's chrome
// round to it again once the popup notice has gone: the page's own navigator
// (which takes the keys when nothing in its pages has them) is no stop that
// shows nothing and does nothing.
TEST_F(AccountLooks, EveryTabStopOfTheHomeShowsItsRing) {
  navigator->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  auto* shell = new QWidget;
  auto* chrome = new QPushButton(QStringLiteral("chrome"), shell);
  chrome->setFocusPolicy(Qt::StrongFocus);
  auto* pages = new Navigator(shell);
  Column{chrome, Item{pages, 1}}.attachTo(shell);
  navigator->setRoot(shell);
  AccelHomeView* view = home(Json::array({Json{{"title", "线路升级"}, {"content", "<p>期间可能短暂断线。</p>"}, {"show", 1}}}), pages);
  Notice notice;
  notice.title = QStringLiteral("线路升级");
  notice.content = QStringLiteral("<p>期间可能短暂断线。</p>");
  runDetached(view->showNotice(notice, true), QStringLiteral("notice"));
  settle();
  ASSERT_NE(pages->findChild<CommonDialog*>(QStringLiteral("popupNotice")), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  ASSERT_EQ(pages->depth(), 1) << "the popup closed";
  const auto name = [](const QWidget* w) {
    return w ? QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()).toStdString()
             : std::string("nothing");
  };
  chrome->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> stops;
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(100);
    QWidget* stop = QApplication::focusWidget();
    ASSERT_NE(stop, nullptr);
    if (stop == chrome) break;
    stops.push_back(stop);
  }
  ASSERT_GE(stops.size(), 3U) << "the notice strip, the refresh and the power button at least";
  for (std::size_t i = 0; i < stops.size(); ++i) {
    QWidget* stop = stops[i];
    SCOPED_TRACE(testing::Message() << "stop " << i + 1 << ": " << name(stop));
    stop->setFocus(Qt::TabFocusReason);
    settle(100);
    EXPECT_TRUE(navigator->rect().contains(rectInWindow(stop))) << "out of sight";
    EXPECT_TRUE(focusShows(stop)) << "no ring shows";
  }
  // Every part that can be used is among them: TUN mode and the outbound mode too.
  QStringList reached;
  for (const QWidget* stop : stops) reached << stop->objectName();
  for (const char* part : {"noticeBanner", "refreshSubscription", "powerButton", "tunSwitch", "modeBar", "nodeCard"})
    EXPECT_TRUE(reached.contains(QString::fromLatin1(part))) << part << " is no Tab stop: " << qPrintable(reached.join(u' '));
}

// The notice strip by keyboard: Tab reaches it, it shows the ring, and Return
// or Space opens the notice it shows.
TEST_F(AccountLooks, TabReachesTheNoticeStripWithARingAndReturnOrSpaceOpensIt) {
  navigator->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  AccelHomeView* view = home(Json::array({Json{{"title", "线路升级"}, {"content", "<p>期间可能短暂断线。</p>"}, {"show", 1}}}));
  auto* strip = view->findChild<NoticeBanner*>(QStringLiteral("noticeBanner"));
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->isVisible());
  for (const Qt::Key press : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(press == Qt::Key_Return ? "Return" : "Space");
    navigator->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && QApplication::focusWidget() != strip; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), strip) << "Tab reached the notice strip";
    EXPECT_TRUE(navigator->rect().contains(rectInWindow(strip)));
    EXPECT_TRUE(focusShows(strip)) << "a ring on the strip";
    QTest::keyClick(strip, press);
    settle();
    auto* dialog = navigator->findChild<CommonDialog*>(QStringLiteral("noticeDetail"));
    ASSERT_NE(dialog, nullptr) << "the notice opened";
    EXPECT_TRUE(seenInDialog(dialog->findChild<QLabel*>(QStringLiteral("noticeBody")), dialog));
    navigator->popRoute(navigator->topRoute());
    settle();
  }
}

// Without notices the refresh button stands alone at the right end of the top bar.
TEST_F(AccountLooks, WithoutNoticesTheRefreshButtonStandsAtTheRight) {
  AccelHomeView* view = home();
  QWidget* refresh = view->refreshButton();
  QWidget* bar = refresh->parentWidget();
  EXPECT_EQ(refresh->geometry().right(), bar->contentsRect().right());
}

// The logout question answers yes with a filled red button.
TEST_F(AccountLooks, TheLogoutAnswerIsAFilledRedButton) {
  QPointer<QWidget> page(new QWidget());
  navigator->setRoot(page);
  std::optional<bool> answer;
  auto ask = [](QWidget* context, std::optional<bool>& out) -> QCoro::Task<> {
    out = co_await account_dialogs::confirm(context, QStringLiteral("确认退出"), QStringLiteral("退出登录将清空所有配置和订阅数据，确定要退出吗？"),
                                            QStringLiteral("确定退出"), true);
  };
  runDetached(ask(page, answer), QStringLiteral("ask"));
  settle();
  auto* yes = navigator->findChild<AccountButton*>(QStringLiteral("confirmAction"));
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->look(), AccountButton::Look::danger);
  const QImage shot = yes->grab().toImage();
  EXPECT_EQ(shot.pixelColor(6, shot.height() / 2).rgb(), appColors().danger.rgb()) << "filled red";
  EXPECT_GE(contrastOf(appColors().danger, appColors().onDanger), 3.0);
  QTest::mouseClick(yes, Qt::LeftButton);
  // The answer comes once the question has faded out and gone.
  settle();
  settle();
  EXPECT_EQ(answer, std::optional<bool>(true));
}

// A busy filled button shows its arc clearly on the grey it turns.
TEST_F(AccountLooks, ABusyButtonsArcStandsOut) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    theme().setBrightness(brightness);
    for (const auto look : {AccountButton::Look::filled, AccountButton::Look::danger}) {
      AccountButton button(QStringLiteral("登录"), look);
      button.resize(200, 48);
      button.setBusy(true);
      frameClock().pump(300);
      const QImage shot = button.grab().toImage();
      double best = 0;
      for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) best = std::max(best, contrastOf(shot.pixelColor(x, y), appColors().busy));
      }
      EXPECT_GE(best, 3.0) << "dark " << (brightness == Brightness::dark) << " look " << static_cast<int>(look);
    }
  }
}

// "Code sent" is a green bar at the bottom of the page's window, not a grey notice at the top.
TEST_F(AccountLooks, ASentCodeIsAGreenBarAtTheBottom) {
  auto* page = new QWidget();
  navigator->setRoot(page);
  settle();
  const AuthFormSteps steps = withPageDialogs(AuthFormSteps{}, page);
  ASSERT_TRUE(steps.showSent);
  steps.showSent(QStringLiteral("验证码已发送，如未收到请检查垃圾邮件"));
  settle(100);
  Snackbar* bar = shownSnackbar(page);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), QStringLiteral("验证码已发送，如未收到请检查垃圾邮件"));
  EXPECT_EQ(bar->tone(), SnackbarTone::success);
  EXPECT_GT(bar->mapTo(bar->window(), QPoint(0, 0)).y(), bar->window()->height() / 2);
}

// An expose repaints the power button from its picture, without drawing it
// again; what changes it (the state, the theme) is drawn and shows.
TEST_F(AccountLooks, ThePowerButtonRepaintsFromItsPictureAndShowsEveryChange) {
  PowerButton* button = home()->powerButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  // The disc's colour, just inside its top edge on the middle column (above the symbol).
  const auto disc = [&] {
    const QImage shot = navigator->grab(QRect(button->mapTo(navigator.get(), QPoint(0, 0)), button->size())).toImage();
    const int x = shot.width() / 2;
    int top = 0;
    while (top < shot.height() && shot.pixelColor(x, top).alpha() == 255 &&
           shot.pixelColor(x, top) == shot.pixelColor(x, 0))
      ++top;
    return shot.pixelColor(x, std::min(shot.height() - 1, top + account_metrics::kPowerHalo + 8)).rgb();
  };
  const auto exposeAgain = [&] {
    for (int i = 0; i < 3; ++i) navigator->repaint();
  };
  const QRgb lightIdle = appColors().idle.rgb();
  EXPECT_EQ(disc(), lightIdle);
  const int drawn = button->faceDrawings();
  EXPECT_GE(drawn, 1);
  exposeAgain();
  EXPECT_EQ(button->faceDrawings(), drawn);
  EXPECT_EQ(disc(), appColors().idle.rgb());

  // The pointer over it: the veil fades in over the picture, which is not drawn again.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(button, &enter);
  settle();
  const QRgb veiled = disc();
  EXPECT_NE(veiled, lightIdle);
  EXPECT_GT(qGray(veiled), qGray(lightIdle));
  EXPECT_EQ(button->faceDrawings(), drawn);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  settle();
  EXPECT_EQ(disc(), lightIdle);
  EXPECT_EQ(button->faceDrawings(), drawn);

  button->setRunning(true);
  settle();
  EXPECT_EQ(disc(), appColors().connected.rgb());
  const int running = button->faceDrawings();
  EXPECT_GT(running, drawn);
  exposeAgain();
  EXPECT_EQ(button->faceDrawings(), running);

  button->setRunning(false);
  theme().setBrightness(Brightness::dark);
  settle();
  EXPECT_EQ(disc(), appColors().idle.rgb());
  EXPECT_NE(disc(), lightIdle);
  theme().setBrightness(Brightness::light);
  settle();
  EXPECT_EQ(disc(), appColors().idle.rgb());
}

// A start still awaiting the kernel's answer shows on the button at once, on
// the home as the shell shows it: its line says so and its arc turns, until
// the answer comes.
TEST_F(AccountLooks, ThePowerButtonShowsAStartUnderWay) {
  PowerButton* button = home()->powerButton();
  ASSERT_NE(button, nullptr);
  const auto face = [&] {
    return navigator->grab(QRect(button->mapTo(navigator.get(), QPoint(0, 0)), button->size())).toImage();
  };
  const QImage idle = face();
  EXPECT_EQ(button->title(), QStringLiteral("未连接"));
  proxyRunStateProvider().set(ProxyRunState::starting);
  settle(100);
  EXPECT_EQ(button->title(), QStringLiteral("正在连接…"));
  const QImage starting = face();
  EXPECT_NE(starting, idle);
  settle(250);
  EXPECT_NE(face(), starting) << "the arc turns";
  proxyRunStateProvider().set(ProxyRunState::stopped);
  settle();
  EXPECT_EQ(button->title(), QStringLiteral("未连接"));
  EXPECT_EQ(face(), idle);
}

// TUN mode by keyboard on the home: Space turns it as a click does, Return
// turns it back, and the keyboard stays on the switch.
TEST_F(AccountLooks, SpaceAndReturnTurnTunModeOnTheHome) {
  AccelHomeView* view = home();
  auto* tun = view->findChild<QWidget*>(QStringLiteral("tunSwitch"));
  ASSERT_NE(tun, nullptr);
  tun->setFocus(Qt::TabFocusReason);
  const bool before = patchKarvoConfigProvider().value().tun.enable;
  QTest::keyClick(tun, Qt::Key_Space);
  settle();
  EXPECT_NE(patchKarvoConfigProvider().value().tun.enable, before) << "Space turns TUN mode";
  EXPECT_TRUE(tun->hasFocus());
  QTest::keyClick(tun, Qt::Key_Return);
  settle();
  EXPECT_EQ(patchKarvoConfigProvider().value().tun.enable, before) << "and Return turns it back";
}

// The power button is a Tab stop: its keyboard ring stands out from the page
// as much as the other rings do, stopped or connected, in either look. (The
// symbol's colour, which its hover veil uses, left a ring that could not be
// seen on the grey disc.)
TEST_F(AccountLooks, ThePowerButtonsKeyboardRingStandsOutFromThePage) {
  PowerButton* button = home()->powerButton();
  ASSERT_NE(button, nullptr);
  const auto face = [&] {
    return navigator->grab(QRect(button->mapTo(navigator.get(), QPoint(0, 0)), button->size())).toImage();
  };
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    theme().setBrightness(look);
    for (const bool running : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(look == Brightness::dark ? "dark" : "light",
                                               running ? "running" : "stopped").toStdString());
      button->setRunning(running);
      button->clearFocus();
      settle();
      // The halo's top on the middle column gives the disc's middle line.
      const QImage plain = face();
      const int x = plain.width() / 2;
      int haloTop = 0;
      while (haloTop < plain.height() && plain.pixel(x, haloTop) == plain.pixel(x, 0)) ++haloTop;
      ASSERT_LT(haloTop, plain.height());
      const int middle = haloTop + account_metrics::kPowerHalo + account_metrics::kPowerSize / 2;
      const int outerLeft = x - account_metrics::kPowerSize / 2 - account_metrics::kPowerHalo;
      const QColor page = plain.pixelColor(outerLeft - 6, middle);

      button->setFocus(Qt::TabFocusReason);
      settle();
      ASSERT_TRUE(button->hasFocus());
      const QImage ringed = face();
      const QColor ring = ringed.pixelColor(outerLeft + 1, middle);
      EXPECT_GE(contrastOf(ring, page), 3.0) << qPrintable(ring.name()) << " on " << qPrintable(page.name());
      EXPECT_EQ(ringed.pixelColor(outerLeft - 6, middle), page) << "the ring stays inside the halo";
    }
  }
  theme().setBrightness(Brightness::light);
}

}  // namespace
