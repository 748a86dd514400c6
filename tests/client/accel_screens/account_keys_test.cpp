// The account screens as a keyboard user and the eye see them: a ticket opened
// takes what is typed into its reply, a snackbar leaves the reply in sight,
// the account's questions open on their safe action, marked, the logout's
// progress note opens alone, the fields' symbols and the choice chips follow
// the text scale, and a bottom sheet shows its edge on every side over a
// dimmed page in both looks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "accel/accel_support.h"
#include "accel_screens/chromed_window.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_widgets/account_banner.h"
#include "fake_http_server.h"
#include "account_widgets/home_parts.h"
#include "account_views/account_dialogs.h"
#include "account_views/orders/orders_view.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/payment_waiting_dialog.h"
#include "account_views/ticket/tickets_view.h"
#include "account_views/traffic/traffic_view.h"
#include "account_views/user_center/user_center_view.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/sidebar.h"
#include "common/detached.h"
#include "common/url_launcher.h"
#include "dialog_sight.h"
#include "widgets/layout/builder.h"
#include "widgets/list/lazy_widget_list.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/sheet/sheets.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {

ApiResponse keysOk(Json data) { return ApiResponse{true, std::move(data), std::nullopt, 200}; }

QRect inWindow(const QWidget* widget) { return QRect(widget->mapTo(widget->window(), QPoint()), widget->size()); }

// A ticket opened from the list takes what is typed next into its reply
// field; a failed reply's snackbar stands above the reply, not over it.
TEST(AccountKeys, AnOpenedTicketTakesTypingAndItsSnackbarLeavesTheReplyInSight) {
  TicketSteps steps;
  steps.getTickets = []() -> QCoro::Task<ApiResponse> {
    co_return keysOk(Json::array({Json{{"id", 1}, {"status", 0}, {"subject", "网络"}}}));
  };
  steps.getTicketDetail = [](long long) -> QCoro::Task<ApiResponse> {
    co_return keysOk(Json{{"status", 0}, {"message", Json::array()}});
  };
  steps.replyTicket = [](long long, QString) -> QCoro::Task<ApiResponse> {
    co_return ApiResponse{false, nullptr, QStringLiteral("发送失败"), 400};
  };
  ChromedWindow shown({900, 700});
  shown.navigator->setRoot(new QWidget);
  auto* view = new TicketsView(steps);
  shown.navigator->pushRoute(view, PageTransition::none);
  ASSERT_TRUE(shown.show());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->listLoading(); }));
  auto* card = view->findChild<QWidget*>(QStringLiteral("ticketCard"));
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->mode() == 1 && !view->model()->detailLoading(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view->replyField()->editor(); }, 2000))
      << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello"));
  EXPECT_EQ(view->replyField()->text(), QStringLiteral("hello"));

  view->sendButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownSnackbar(view) != nullptr; }));
  Snackbar* bar = shownSnackbar(view);
  const QRect field = inWindow(view->replyField());
  // The card ends its padding below its text.
  const int cardBottom = bar->textRect().translated(bar->pos()).bottom() + metrics::kSnackbarPaddingV;
  EXPECT_LT(cardBottom, field.top()) << "the snackbar over the reply (" << field.top() << ")";
  EXPECT_TRUE(view->replyField()->isVisible());
}

// The tickets list by keyboard: from the refresh button, Tab reaches each card
// in turn (the list around them is no stop of its own, which would show
// nothing), then the floating button; each card shows the ring inside the
// window, and Return or Space opens its ticket.
TEST(AccountKeys, TabWalksTheTicketCardsWithARingAndReturnOrSpaceOpensOne) {
  TicketSteps steps;
  steps.getTickets = []() -> QCoro::Task<ApiResponse> {
    co_return keysOk(Json::array({Json{{"id", 1}, {"status", 0}, {"subject", "网络"}},
                                  Json{{"id", 2}, {"status", 0}, {"subject", "账单"}}}));
  };
  steps.getTicketDetail = [](long long) -> QCoro::Task<ApiResponse> {
    co_return keysOk(Json{{"status", 0}, {"message", Json::array()}});
  };
  ChromedWindow shown({900, 700});
  shown.navigator->setRoot(new QWidget);
  auto* view = new TicketsView(steps);
  shown.navigator->pushRoute(view, PageTransition::none);
  ASSERT_TRUE(shown.show());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->listLoading(); }));
  const auto name = [](const QWidget* w) {
    return w ? QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()).toStdString()
             : std::string("nothing");
  };
  for (const Qt::Key press : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(press == Qt::Key_Return ? "Return" : "Space");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->mode() == 0; }));
    const auto cards = view->findChildren<AccelCard*>(QStringLiteral("ticketCard"));
    ASSERT_EQ(cards.size(), 2);
    auto* refresh = view->findChild<QWidget*>(QStringLiteral("refresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->setFocus(Qt::TabFocusReason);
    for (AccelCard* card : cards) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), card) << "Tab went to " << name(QApplication::focusWidget());
      EXPECT_TRUE(shown.window.rect().contains(inWindow(card))) << "the card in sight";
      EXPECT_TRUE(focusShows(card)) << "a ring on the card";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->findChild<QWidget*>(QStringLiteral("newTicket")))
        << "after the cards, the floating button; Tab went to " << name(QApplication::focusWidget());
    cards.front()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cards.front(), press);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->mode() == 1; })) << "the ticket opened";
    ASSERT_TRUE(view->model()->selected().has_value());
    EXPECT_EQ((*view->model()->selected())["id"], 1);
    view->model()->backToList();
  }
}

// A keyboard ring is parted from the page by the part's own fill: on an ink
// pill or the chosen side-bar row a light ring at the very edge read as the
// page and left no ring to see. Just inside the top edge the fill stays as it
// was; a little further in the ring stands out from it.
TEST(AccountKeys, ARingLiesInsideTheEdgeOfAFilledPart) {
  frameClock().setManual(true);
  auto* chosen = new AccountButton(QStringLiteral("月付"), AccountButton::Look::chip);
  chosen->setChosen(true);
  auto* row = new AccelSidebarRow(QStringLiteral("home"), QStringLiteral("仪表盘"));
  row->setChecked(true);
  const std::vector<std::pair<const char*, QWidget*>> parts{
      {"primary", new AccountButton(QStringLiteral("立即登录账户"), AccountButton::Look::primary)},
      {"filled", new AccountButton(QStringLiteral("续费套餐"), AccountButton::Look::filled)},
      {"danger", new AccountButton(QStringLiteral("确定退出"), AccountButton::Look::danger)},
      {"light", new AccountButton(QStringLiteral("流量重置"), AccountButton::Look::light)},
      {"chosen chip", chosen},
      {"chosen side-bar row", row},
  };
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  for (const auto& [name, part] : parts) column->addWidget(part);
  window.resize(320, 420);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    frameClock().pump(100);
  }
  for (const auto& [name, part] : parts) {
    SCOPED_TRACE(name);
    window.setFocus();
    const QImage plain = part->grab().toImage();
    part->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(part->hasFocus());
    const QImage ringed = part->grab().toImage();
    const int x = plain.width() / 2;
    EXPECT_LT(contrastOf(ringed.pixelColor(x, 1), plain.pixelColor(x, 1)), 1.5) << "the ring runs along the edge";
    double best = 1;
    for (int y = 2; y <= 7; ++y) best = std::max(best, contrastOf(ringed.pixelColor(x, y), plain.pixelColor(x, y)));
    EXPECT_GE(best, 3.0) << "no ring inside the edge";
  }
  frameClock().setManual(false);
}

// The account's text buttons ("验证" beside the coupon, "获取验证码", "忘记密码？")
// are reached by Tab from the field before them, show the ring, and take
// Return and Space as a press.
TEST(AccountKeys, TextButtonsAreTabStopsWithARingThatReturnOrSpacePresses) {
  for (const auto shape : {AuthTextButton::Shape::chip, AuthTextButton::Shape::plain}) {
    SCOPED_TRACE(shape == AuthTextButton::Shape::chip ? "chip" : "plain");
    ChromedWindow shown({480, 200});
    auto* row = new QWidget;
    auto* field = new QLineEdit;
    auto* button = new AuthTextButton(QStringLiteral("验证"), shape);
    int presses = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&presses] { ++presses; });
    Row{field, button}.attachTo(row);
    shown.navigator->setRoot(row);
    ASSERT_TRUE(shown.show());
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button) << "Tab reached the button";
    EXPECT_TRUE(focusShows(button)) << "a ring on the button";
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
  }
}

template <class T>
QCoro::Task<> keepAnswer(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
  *out = co_await std::move(task);
}

// Every question of the account pages confirms what cannot be taken back (the
// logout clears "所有配置和订阅数据"; a ticket closed, an order cancelled, money
// spent): each opens on its cancel action, marked as the button Return presses,
// and Return there takes nothing. Fault each case catches: Return at once
// confirms, or nothing marks the button it presses.
TEST(AccountKeys, AccountQuestionsOpenOnTheirSafeActionMarkedAndReturnThereTakesNothing) {
  frameClock().setManual(true);
  ChromedWindow shown({900, 700});
  bool loggedOut = false;
  UserCenterSteps steps;
  steps.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json{{"email", "a@b.c"}}); };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json::object()); };
  steps.fullLogout = [&loggedOut]() -> QCoro::Task<> {
    loggedOut = true;
    co_return;
  };
  steps.clearSession = []() -> QCoro::Task<> { co_return; };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  auto* view = new UserCenterView(steps);
  shown.navigator->setRoot(view);
  ASSERT_TRUE(shown.show());
  const auto settle = [](double ms) {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frameClock().pump(ms);
    QCoreApplication::processEvents();
  };
  settle(600);
  auto plain = std::make_shared<std::optional<bool>>();
  auto payment = std::make_shared<std::optional<std::optional<bool>>>();
  struct Case {
    const char* name;
    std::function<void()> ask;
    QString safe;
    std::function<bool()> untouched;
  };
  const Case cases[] = {
      {"退出登录", [&] { runDetached(view->handleLogout(), QStringLiteral("logout")); }, QStringLiteral("取消"),
       [&] { return !loggedOut; }},
      {"关闭工单",
       [&] {
         runDetached(keepAnswer(account_dialogs::confirm(view, QStringLiteral("关闭工单"), QStringLiteral("确定要关闭该工单吗？"),
                                                         QStringLiteral("确定"), false),
                                plain),
                     QStringLiteral("close ticket"));
       },
       QStringLiteral("取消"), [&] { return *plain == std::optional(false); }},
      {"取消订单",
       [&] {
         runDetached(keepAnswer(AccountDialogs::confirm(view, QStringLiteral("取消订单"), QStringLiteral("确定要取消该订单吗？"),
                                                        QStringLiteral("取消"), QStringLiteral("确定")),
                                payment),
                     QStringLiteral("cancel order"));
       },
       QStringLiteral("取消"), [&] { return *payment == std::optional(std::optional(false)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.ask();
    CommonDialog* dialog = nullptr;
    for (int frame = 0; frame < 60; ++frame) {
      settle(16);
      dialog = shown.navigator->findChild<CommonDialog*>();
      if (dialog && QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())) break;
    }
    ASSERT_NE(dialog, nullptr);
    settle(600);
    auto* safe = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(safe, nullptr) << "the keyboard is on no button";
    EXPECT_EQ(safe->text(), c.safe);
    EXPECT_TRUE(dialog->isAncestorOf(safe));
    // Marked, alone, with a mark that stands out; the mark goes with the keyboard.
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{safe});
    EXPECT_TRUE(markStandsOut(safe)) << "nothing marked the button Return pressed";
    QTest::keyClick(safe, Qt::Key_Tab);
    settle(600);
    ASSERT_NE(QApplication::focusWidget(), safe);
    EXPECT_TRUE(markedButtons(dialog) == std::vector<QAbstractButton*>{qobject_cast<QAbstractButton*>(QApplication::focusWidget())})
        << "the mark stayed behind";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), safe);
    QTest::keyClick(safe, Qt::Key_Return);
    for (int frame = 0; frame < 60 && shown.navigator->findChild<CommonDialog*>(); ++frame) settle(16);
    EXPECT_EQ(shown.navigator->findChild<CommonDialog*>(), nullptr) << "the question stays open";
    EXPECT_TRUE(c.untouched()) << "Return confirmed";
  }
  frameClock().setManual(false);
}

// "确定退出": the progress note opens once the question has gone, with its
// line in the middle of its box.
TEST(AccountKeys, TheLogoutProgressOpensAloneWithItsLineInTheMiddle) {
  frameClock().setManual(true);
  auto navigator = std::make_unique<Navigator>();
  navigator->resize(900, 700);
  navigator->show();
  bool release = false;
  UserCenterSteps steps;
  steps.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json{{"email", "a@b.c"}}); };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json::object()); };
  steps.fullLogout = [&release]() -> QCoro::Task<> {
    while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  };
  steps.clearSession = []() -> QCoro::Task<> { co_return; };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  auto* view = new UserCenterView(steps);
  navigator->setRoot(view);
  const auto settle = [](double ms) {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frameClock().pump(ms);
    QCoreApplication::processEvents();
  };
  settle(600);
  runDetached(view->handleLogout(), QStringLiteral("logout"));
  settle(600);
  auto* yes = navigator->findChild<AccountButton*>(QStringLiteral("confirmAction"));
  ASSERT_NE(yes, nullptr);
  QTest::mouseClick(yes, Qt::LeftButton);
  // Frame by frame: never both at once.
  CommonDialog* progress = nullptr;
  for (int frame = 0; frame < 60 && !progress; ++frame) {
    progress = navigator->findChild<CommonDialog*>(QStringLiteral("progressDialog"));
    if (progress) {
      EXPECT_EQ(navigator->findChild<AccountButton*>(QStringLiteral("confirmAction")), nullptr)
          << "the progress note opened over the question";
    }
    settle(16);
  }
  ASSERT_NE(progress, nullptr);
  settle(600);
  const auto labels = progress->findChildren<QLabel*>();
  const auto it = std::find_if(labels.begin(), labels.end(),
                               [](QLabel* l) { return l->text() == QStringLiteral("正在退出登录...") && l->isVisible(); });
  ASSERT_NE(it, labels.end());
  const QRect box = inWindow(progress);
  const QRect text = inWindow(*it);
  EXPECT_LE(std::abs(text.center().y() - box.center().y()), 2)
      << "line at " << text.center().y() << ", box centre " << box.center().y();
  release = true;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle(16);
    return navigator->findChild<CommonDialog*>(QStringLiteral("progressDialog")) == nullptr;
  }));
  navigator.reset();
  settle(0);
  frameClock().setManual(false);
}

// The gift card dialog has one field: it opens with the keyboard in it, and
// Return there redeems the typed code as the button does.
TEST(AccountKeys, TheGiftCardDialogOpensInItsFieldAndReturnRedeems) {
  frameClock().setManual(true);
  ChromedWindow window({900, 700});
  QStringList redeemed;
  UserCenterSteps steps;
  steps.getSubscribe = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json{{"email", "a@b.c"}}); };
  steps.getCommConfig = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json::object()); };
  steps.redeemGiftCard = [&redeemed](QString code) -> QCoro::Task<ApiResponse> {
    redeemed << code;
    co_return keysOk(Json::object());
  };
  steps.notify = [](const QString&, SnackbarTone) {};
  steps.elapsedMs = [] { return 0LL; };
  steps.now = [] { return 0LL; };
  auto* view = new UserCenterView(steps);
  window.navigator->setRoot(view);
  ASSERT_TRUE(window.show());
  const auto settle = [](double ms) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    frameClock().pump(ms);
    QCoreApplication::processEvents();
  };
  settle(600);
  runDetached(view->showGiftCardDialog(), QStringLiteral("gift card"));
  for (int frame = 0; frame < 60; ++frame) settle(16);
  auto* field = window.navigator->findChild<OutlinedTextField*>(QStringLiteral("giftCardCode"));
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->editor()->hasFocus(); }, 5000)) << "the field does not hold the keyboard";
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("GIFT100"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle(16);
    return !redeemed.isEmpty();
  }, 5000));
  EXPECT_EQ(redeemed, QStringList{QStringLiteral("GIFT100")});
  ASSERT_TRUE(QTest::qWaitFor([&] {
    settle(16);
    return window.navigator->findChild<CommonDialog*>(QStringLiteral("giftCardDialog")) == nullptr;
  }, 5000)) << "the dialog stays open after its code was redeemed";
  frameClock().setManual(false);
}

// The bounding box of what a field paints left of its text, other than its fill and outline.
QRect leadingSymbol(AuthInput& field) {
  const QImage picture = field.grab().toImage();
  const QColor fill = appColors().fieldFill;
  QRect box;
  const int left = account_metrics::kFieldInset - 4;
  const int right = field.editor()->geometry().left() - 2;
  for (int y = 4; y < account_metrics::kFieldHeight - 4; ++y) {
    for (int x = left; x < right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 60)
        box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// At 140 % a field's leading symbol and its eye grow with its text.
TEST(AccountKeys, FieldSymbolsFollowTheTextScale) {
  std::map<double, QRect> symbol;
  std::map<double, QSize> eye;
  for (const double scale : {1.0, 1.4}) {
    theme().setTextScale(scale);
    auto* button = new AuthEyeButton;
    AuthInput field({.hint = QStringLiteral("请输入密码"), .icon = QStringLiteral("lock_outline"), .hidden = true, .trailing = button});
    field.resize(440, field.sizeHint().height());
    field.show();
    QCoreApplication::processEvents();
    symbol[scale] = leadingSymbol(field);
    eye[scale] = button->size();
    ASSERT_FALSE(symbol[scale].isEmpty()) << scale;
  }
  theme().setTextScale(1.0);
  EXPECT_GE(symbol[1.4].height(), symbol[1.0].height() * 13 / 10) << symbol[1.0].height() << " → " << symbol[1.4].height();
  EXPECT_GE(eye[1.4].height(), eye[1.0].height() + 6);
}

// At 140 % a choice chip (the plans' "全部 / 周期性 / 一次性") grows with its
// label, whose glyphs keep clear of the chip's top and bottom.
TEST(AccountKeys, ChoiceChipsGrowWithTheTextScale) {
  std::map<double, int> heights;
  for (const double scale : {1.0, 1.4}) {
    SCOPED_TRACE(scale);
    theme().setTextScale(scale);
    AccountButton chip(QStringLiteral("周期性"), AccountButton::Look::chip);
    chip.resize(chip.sizeHint());
    heights[scale] = chip.height();
    const QImage picture = chip.grab().toImage();
    const QColor ink = appColors().text;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = picture.width() / 4; x < picture.width() * 3 / 4; ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) > 150) continue;
        if (top < 0) top = y;
        bottom = y;
      }
    }
    ASSERT_GE(top, 0) << "no label painted";
    EXPECT_GE(top, 4) << "the label touches the top of a chip " << picture.height() << " high";
    EXPECT_LE(bottom, picture.height() - 5) << "the label touches the bottom of a chip " << picture.height() << " high";
  }
  theme().setTextScale(1.0);
  EXPECT_GE(heights[1.4], heights[1.0] + 6) << "the chip kept its height";
}

// A bottom sheet over the account pages shows an edge over the page it dims,
// in the dark look (where the page and the dimmed cards nearly meet) as in the light.
TEST(AccountKeys, ABottomSheetShowsItsEdgeInBothLooks) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
    theme().setBrightness(brightness);
    frameClock().setManual(true);
    Navigator navigator;
    navigator.resize(700, 700);
    // Cards fill the page below.
    auto* cards = new QWidget;
    cards->setAutoFillBackground(true);
    QPalette palette = cards->palette();
    palette.setColor(QPalette::Window, appColors().card);
    cards->setPalette(palette);
    navigator.setRoot(cards);
    navigator.show();
    auto* content = new QWidget;
    content->setFixedHeight(300);
    AccountDialogs::showBottomSheet(cards, content);
    frameClock().pump(1000);
    QCoreApplication::processEvents();
    auto* sheet = navigator.findChild<SheetSurface*>();
    ASSERT_NE(sheet, nullptr);
    const QImage shot = navigator.grab().toImage();
    const int top = sheet->mapTo(&navigator, QPoint()).y();
    const int x = sheet->mapTo(&navigator, QPoint(sheet->width() / 2, 0)).x();
    const int above = shot.pixelColor(x, top - 4).lightness();
    int edge = 0;
    for (int y = top; y <= top + 2; ++y) edge = std::max(edge, std::abs(shot.pixelColor(x, y).lightness() - above));
    EXPECT_GE(edge, 16) << "the dimmed page " << above;
    // Narrower than the page, the sheet borders the cards on its left and right sides too.
    const QRect box(sheet->mapTo(&navigator, QPoint()), sheet->size());
    ASSERT_GT(box.left(), 4);
    ASSERT_LT(box.right(), navigator.width() - 5);
    const int y = box.center().y();
    for (const auto& [side, inward, outside] : {std::tuple{"left", 1, box.left() - 4}, std::tuple{"right", -1, box.right() + 4}}) {
      const int first = inward > 0 ? box.left() : box.right();
      const int page = shot.pixelColor(outside, y).lightness();
      int line = 0;
      for (int i = 0; i <= 2; ++i) line = std::max(line, std::abs(shot.pixelColor(first + inward * i, y).lightness() - page));
      EXPECT_GE(line, 16) << side << " side over the dimmed page " << page;
    }
    frameClock().setManual(false);
  }
  theme().setBrightness(Brightness::light);
}

// A second of frames and what they queue.
void restASecond() {
  for (int i = 0; i < 10; ++i) {
    frameClock().pump(100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// 新建工单 by keys: the mark is on 提交 only where Return presses it. In the
// subject (one line) Return presses 提交, marked; on the priority bar and in
// the message, whose Return starts a new line, nothing is marked; on 取消
// and 提交 the mark goes with the keyboard.
TEST(AccountKeys, TheNewTicketDialogMarksSubmitOnlyWhereReturnPressesIt) {
  frameClock().setManual(true);
  TicketSteps steps;
  steps.getTickets = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json::array()); };
  steps.notify = [](const QString&, SnackbarTone) {};
  ChromedWindow shown({900, 700});
  auto* view = new TicketsView(steps);
  shown.navigator->setRoot(view);
  ASSERT_TRUE(shown.show());
  restASecond();
  runDetached(view->showCreateTicketDialog(), QStringLiteral("new ticket"));
  restASecond();
  auto* dialog = shown.navigator->findChild<CommonDialog*>(QStringLiteral("createTicketDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* subject = dialog->findChild<OutlinedTextField*>(QStringLiteral("subject"));
  auto* message = dialog->findChild<OutlinedTextField*>(QStringLiteral("message"));
  auto* submit = dialog->findChild<QAbstractButton*>(QStringLiteral("submit"));
  ASSERT_TRUE(subject && message && submit);
  ASSERT_EQ(QApplication::focusWidget(), subject->editor()) << "the dialog opens in its first field";
  EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{submit}) << "in the subject";
  EXPECT_TRUE(markStandsOut(submit));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  restASecond();
  EXPECT_TRUE(markedButtons(dialog).empty()) << "on the priority bar";
  EXPECT_TRUE(shownAsItIs(submit)) << "the screen still shows 提交 marked";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  restASecond();
  ASSERT_EQ(QApplication::focusWidget(), message->editor());
  EXPECT_TRUE(markedButtons(dialog).empty()) << "in the message, where Return starts a new line";
  EXPECT_TRUE(shownAsItIs(submit)) << "the screen still shows 提交 marked";
  QTest::keyClicks(message->editor(), QStringLiteral("a"));
  QTest::keyClick(message->editor(), Qt::Key_Return);
  QTest::keyClicks(message->editor(), QStringLiteral("b"));
  EXPECT_EQ(message->text(), QStringLiteral("a\nb"));
  for (int i = 0; i < 4 && QApplication::focusWidget() != submit; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    restASecond();
    auto* on = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{on}) << on->text().toStdString();
  }
  EXPECT_EQ(QApplication::focusWidget(), submit);
  frameClock().setManual(false);
}

// The payment waiting dialog opens with the keyboard inside it, on the
// action Return presses (the check where it has one, else opening the
// payment page again), marked; Return presses it.
TEST(AccountKeys, ThePaymentWaitingDialogOpensWithTheKeyboardOnItsMarkedAction) {
  frameClock().setManual(true);
  int opened = 0;
  UrlLauncher::setOpener([&opened](const QUrl&) {
    ++opened;
    return true;
  });
  ChromedWindow shown({900, 700});
  shown.navigator->setRoot(new QWidget);
  ASSERT_TRUE(shown.show());
  struct Case {
    const char* name;
    PaymentWaitingMember member;
    const char* main;
  };
  const Case cases[] = {
      {"plan purchase", PaymentWaitingMember::planPurchase(), "checkButton"},
      {"wallet top-up", PaymentWaitingMember::walletDeposit(), "reopenButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = PaymentWaitingDialog::open(shown.navigator->topRoute()->frame(), c.member, QStringLiteral("T1"),
                                              QStringLiteral("https://pay.example/T1"));
    ASSERT_NE(dialog, nullptr);
    restASecond();
    auto* main = dialog->findChild<QAbstractButton*>(QString::fromLatin1(c.main));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), main) << "the keyboard is not in the dialog";
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{main});
    EXPECT_TRUE(markStandsOut(main));
    if (std::string(c.main) == "reopenButton") {
      const int before = opened;
      QTest::keyClick(main, Qt::Key_Return);
      EXPECT_EQ(opened, before + 1) << "Return pressed the marked action";
    }
    shown.navigator->popRoute(shown.navigator->topRoute());
    restASecond();
  }
  UrlLauncher::setOpener({});
  frameClock().setManual(false);
}

// Where Tab goes from the keyboard's place, `count` times: each part it reached.
std::vector<QWidget*> tabWalk(int count) {
  std::vector<QWidget*> reached;
  for (int i = 0; i < count; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget());
  }
  return reached;
}

std::string partName(const QWidget* w) {
  return w ? QStringLiteral("%1 %2 %3")
                 .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                      qobject_cast<const QAbstractButton*>(w) ? static_cast<const QAbstractButton*>(w)->text() : QString())
                 .toStdString()
           : std::string("nothing");
}

// The purchase sheet is walked by Tab alone from top to bottom: the coupon,
// 验证, each payment method, 确认支付. Methods that did not load leave
// 确认支付 grey and inert (Tab passes it by, a press sends nothing); methods
// with none chosen make it answer "请选择支付方式".
TEST(AccountKeys, ThePurchaseSheetIsWalkedTopToBottomAndPaysOnlyWithAMethod) {
  accel_test::resetModule();
  int orders = 0;
  fake::HttpServer panel([&](const fake::Request& request) {
    if (request.target.startsWith("/user/order/save")) ++orders;
    return fake::Response{500, {{"Content-Type", "text/html"}}, "<html>Bad Gateway</html>"};
  });
  AppConfig config;
  config.domain = {panel.url(QString()).toString()};
  AppConfigService::setConfigForTesting(config);
  for (const char* methods : {"loaded", "failed", "none chosen"}) {
    SCOPED_TRACE(methods);
    const std::string_view kind(methods);
    ChromedWindow shell({700, 800});
    auto* page = new QWidget;
    shell.navigator->setRoot(page);
    ASSERT_TRUE(shell.show());
    auto* sheet = new PurchaseSheet(Json{{"id", 1}, {"name", "Pro"}}, QStringLiteral("month_price"),
                                    QStringLiteral("月付"), 1990, page, kind == "failed");
    ASSERT_TRUE(AccountDialogs::showBottomSheet(page, sheet));
    if (kind == "loaded")
      sheet->setPaymentMethods(Json::array({Json{{"id", 1}, {"name", "支付宝"}}, Json{{"id", 2}, {"name", "微信"}}}));
    if (kind == "none chosen") sheet->setPaymentMethods(Json::array({Json{{"name", "支付宝"}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible() && !shell.navigator->isAnimating(); }));
    if (kind == "failed") {
      ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->methodsError().has_value(); }, 10000));
    }
    QCoreApplication::processEvents();

    auto* verify = sheet->findChild<QWidget*>(QStringLiteral("verifyButton"));
    auto* pay = sheet->payButton();
    sheet->couponField()->editor()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> expected{verify};
    if (kind == "failed") {
      expected.push_back(sheet->findChild<LoadFailure*>()->retryButton());
    } else {
      for (auto* chip : sheet->findChildren<AccountButton*>(QStringLiteral("methodChip"))) expected.push_back(chip);
      expected.push_back(pay);
    }
    const auto reached = tabWalk(static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(reached[i], expected[i]) << i << ": " << partName(reached[i]) << ", not " << partName(expected[i]);

    if (kind == "failed") {
      // Grey, as a pill that takes no press: not the ink of one that pays.
      EXPECT_FALSE(pay->isEnabled());
      const QImage look = pay->grab().toImage();
      const QColor fill = look.pixelColor(pay->height() / 2 + 2, pay->height() / 2);
      EXPECT_NE(fill.rgb(), appColors().ink.rgb()) << "确认支付 looks as if it paid";
      EXPECT_NE(QApplication::focusWidget(), pay);
      QTest::mouseClick(pay, Qt::LeftButton);
      QCoreApplication::processEvents();
      EXPECT_EQ(orders, 0);
      // 重试 pressed from the keyboard, and the methods come: the keyboard goes
      // to the first of them, not back to the top of the sheet.
      auto* retry = sheet->findChild<LoadFailure*>()->retryButton();
      retry->setFocus(Qt::TabFocusReason);
      AppConfig good;
      fake::HttpServer methodsPanel([](const fake::Request&) {
        return fake::Response{200, {{"Content-Type", "application/json"}},
                              R"({"status":"success","data":[{"id":7,"name":"支付宝"}]})"};
      });
      good.domain = {methodsPanel.url(QString()).toString()};
      AppConfigService::setConfigForTesting(good);
      QTest::keyClick(retry, Qt::Key_Space);
      QWidget* chip = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto chips = sheet->findChildren<AccountButton*>(QStringLiteral("methodChip"));
        chip = chips.isEmpty() ? nullptr : chips.front();
        return chip && chip->isVisible() && QApplication::focusWidget() == chip;
      }, 10000)) << partName(QApplication::focusWidget());
      EXPECT_TRUE(focusShows(chip));
      EXPECT_TRUE(pay->isEnabled());
      AppConfigService::setConfigForTesting(config);
    } else if (kind == "none chosen") {
      ASSERT_TRUE(pay->isEnabled());
      QTest::keyClick(pay, Qt::Key_Space);
      ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->submitError().has_value(); }));
      EXPECT_EQ(sheet->submitError(), QStringLiteral("请选择支付方式"));
      auto* box = sheet->findChild<AccountBanner*>(QStringLiteral("submitError"));
      ASSERT_TRUE(box);
      EXPECT_TRUE(box->isVisible());
      EXPECT_EQ(orders, 0);
    }
    AccountDialogs::closeWith(sheet);
  }
  accel_test::resetModule();
}

// An empty tickets page in a window, and the new ticket dialog opened from it.
class NewTicket : public ::testing::Test {
 protected:
  void SetUp() override {
    TicketSteps steps;
    steps.getTickets = []() -> QCoro::Task<ApiResponse> { co_return keysOk(Json::array()); };
    steps.notify = [](const QString&, SnackbarTone) {};
    view_ = new TicketsView(steps);
    shell_.navigator->setRoot(view_);
    ASSERT_TRUE(shell_.show());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->model()->listLoading(); }));
  }

  // The dialog once it has come in, or null.
  CommonDialog* open() {
    runDetached(view_->showCreateTicketDialog(), QStringLiteral("test"));
    CommonDialog* dialog = nullptr;
    const bool opened = QTest::qWaitFor([&] {
      dialog = shell_.navigator->findChild<CommonDialog*>(QStringLiteral("createTicketDialog"));
      return dialog && dialog->isVisible() && !shell_.navigator->isAnimating();
    });
    return opened ? dialog : nullptr;
  }

  ChromedWindow shell_{QSize(900, 700)};
  TicketsView* view_ = nullptr;
};

// The new ticket dialog is walked by Tab alone, in the order it reads: the
// subject, the priority, the message (where Tab leaves the field), 取消, 提交.
TEST_F(NewTicket, TheDialogIsWalkedByTabInTheOrderItReads) {
  auto* dialog = open();
  ASSERT_TRUE(dialog);
  auto* subject = dialog->findChild<QWidget*>(QStringLiteral("subject"));
  ASSERT_TRUE(subject);
  // It opens in its first field.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return QApplication::focusWidget() && subject->isAncestorOf(QApplication::focusWidget());
  }));
  auto* priority = dialog->findChild<QWidget*>(QStringLiteral("priority"));
  auto* message = dialog->findChild<QWidget*>(QStringLiteral("message"));
  auto* submit = dialog->findChild<QWidget*>(QStringLiteral("submit"));
  QWidget* cancel = nullptr;
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->text() == QStringLiteral("取消")) cancel = button;
  ASSERT_TRUE(priority && message && submit && cancel);
  const auto reached = tabWalk(5);
  const auto within = [](QWidget* part, QWidget* focused) { return focused && (focused == part || part->isAncestorOf(focused)); };
  EXPECT_TRUE(within(priority, reached[0])) << partName(reached[0]);
  EXPECT_TRUE(within(message, reached[1])) << partName(reached[1]);
  EXPECT_TRUE(within(cancel, reached[2])) << partName(reached[2]);
  EXPECT_TRUE(within(submit, reached[3])) << partName(reached[3]);
  EXPECT_TRUE(within(subject, reached[4])) << "Tab stays in the dialog: " << partName(reached[4]);
  account_dialogs::close(dialog);
}

// A tap beside the new ticket dialog closes it and loses nothing: what was
// typed is there when it opens again. 取消 clears it.
TEST_F(NewTicket, ATapBesideTheDialogKeepsWhatWasTyped) {
  const auto field = [](CommonDialog* dialog, const char* name) {
    return dialog->findChild<OutlinedTextField*>(QString::fromLatin1(name));
  };

  CommonDialog* dialog = open();
  ASSERT_TRUE(dialog);
  QTest::keyClicks(field(dialog, "subject")->editor(), QStringLiteral("VPN drops"));
  QTest::keyClicks(field(dialog, "message")->editor(), QStringLiteral("Every hour it stops."));
  // The window's corner lies under the dialog's barrier.
  const QPoint corner(4, shell_.navigator->height() - 4);
  QWidget* hit = shell_.navigator->childAt(corner);
  ASSERT_TRUE(hit);
  ASSERT_FALSE(dialog->isAncestorOf(hit));
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(shell_.navigator, corner));
  const QPointer<CommonDialog> tapped(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tapped.isNull(); }));

  dialog = open();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(field(dialog, "subject")->text(), QStringLiteral("VPN drops"));
  EXPECT_EQ(field(dialog, "message")->text(), QStringLiteral("Every hour it stops."));
  EXPECT_EQ(field(dialog, "subject")->editor()->toPlainText(), QStringLiteral("VPN drops")) << "the field shows it";
  QAbstractButton* cancel = nullptr;
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->text() == QStringLiteral("取消")) cancel = button;
  ASSERT_TRUE(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  const QPointer<CommonDialog> cancelled(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.isNull(); }));

  dialog = open();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(field(dialog, "subject")->text().isEmpty());
  EXPECT_TRUE(field(dialog, "message")->text().isEmpty());
  account_dialogs::close(dialog);
}

}  // namespace

namespace {

// A page of records (订单记录, 流量明细) opened with its records loaded, its
// list, whether it has loaded, and its records loaded again.
struct RecordsPage {
  const char* name;
  std::function<QWidget*()> build;
  std::function<LazyWidgetList*(QWidget*)> list;
  std::function<bool(QWidget*)> loaded;
  std::function<void(QWidget*)> reload;
};

Json manyOrders() {
  Json orders = Json::array();
  for (int i = 0; i < 12; ++i) {
    orders.push_back(Json{{"trade_no", QStringLiteral("20261215%1").arg(i, 6, 10, QLatin1Char('0')).toStdString()},
                          {"status", i % 4 == 0 ? 0 : 3},
                          {"type", 1},
                          {"plan", {{"name", "专业版"}}},
                          {"total_amount", 1990},
                          {"created_at", 1765780000 + i}});
  }
  return orders;
}

Json manyTrafficRecords() {
  Json records = Json::array();
  for (int i = 0; i < 30; ++i)
    records.push_back(
        Json{{"record_at", 1765000000 + i * 86400}, {"u", 1000000LL * (i + 1)}, {"d", 5000000LL * (i + 1)}});
  return records;
}

// The records pages by keys alone, in the smallest width, dark, at the largest
// text, and again after the page was loaded anew: every Tab stop shows a ring
// (the list's on its current row), and the last record below the fold comes
// into sight by the keys (End; the arrows and the page keys on the way back),
// its row ringed.
TEST(AccountKeys, TheRecordsPagesListsAreWalkedByKeysWithARingOnTheRowInSight) {
  const std::vector<RecordsPage> pages{
      {"orders",
       [] {
         auto* view = new OrdersView(false);
         view->applyOrders(manyOrders());
         return view;
       },
       [](QWidget* page) { return static_cast<OrdersView*>(page)->list(); }, [](QWidget*) { return true; },
       // The panel's answer to 刷新, as the page takes it.
       [](QWidget* page) { static_cast<OrdersView*>(page)->applyOrders(manyOrders()); }},
      {"traffic",
       [] { return new TrafficView([]() -> QCoro::Task<ApiResponse> { co_return keysOk(manyTrafficRecords()); }); },
       [](QWidget* page) { return static_cast<TrafficView*>(page)->list(); },
       [](QWidget* page) { return !static_cast<TrafficView*>(page)->model()->loading(); },
       // 刷新 by keys.
       [](QWidget* page) {
         auto* refresh = page->findChild<QAbstractButton*>(QStringLiteral("refresh"));
         ASSERT_NE(refresh, nullptr);
         refresh->setFocus(Qt::TabFocusReason);
         QTest::keyClick(refresh, Qt::Key_Return);
       }},
  };
  theme().setBrightness(Brightness::dark);
  theme().setTextScale(metrics::kMaxTextScale);
  for (const RecordsPage& c : pages) {
    SCOPED_TRACE(c.name);
    ChromedWindow shown({380, 600});
    shown.navigator->setRoot(new QWidget);
    QWidget* page = c.build();
    shown.navigator->pushRoute(page, PageTransition::none);
    ASSERT_TRUE(shown.show());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.loaded(page); }));
    LazyWidgetList* list = c.list(page);
    ASSERT_NE(list, nullptr);
    const QRect window = shown.window.rect();
    // The ring shows on the row, and follows the card's rounded outline: the
    // row's corners, outside that outline, stay as they are without it.
    const auto ringOnRow = [&] {
      const QRect row = list->rowRect(list->currentRow());
      const QSize corner(account_metrics::kCardRadius / 4, account_metrics::kCardRadius / 4);
      const QRect corners[] = {QRect(row.topLeft(), corner),
                               QRect(row.bottomRight() - QPoint(corner.width() - 1, corner.height() - 1), corner)};
      const QImage ringed = pictureOf(list->viewport(), row);
      std::vector<QImage> ringedCorners;
      for (const QRect& at : corners) ringedCorners.push_back(pictureOf(list->viewport(), at));
      list->clearFocus();
      QCoreApplication::processEvents();
      const QImage plain = pictureOf(list->viewport(), row);
      for (size_t i = 0; i < std::size(corners); ++i)
        EXPECT_EQ(ringedCorners[i], pictureOf(list->viewport(), corners[i])) << "the ring cuts across a rounded corner";
      list->setFocus(Qt::TabFocusReason);
      QCoreApplication::processEvents();
      return markShows(ringed, plain);
    };
    for (const bool again : {false, true}) {
      SCOPED_TRACE(again ? "loaded again" : "first load");
      if (again) {
        c.reload(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.loaded(page) && list->isVisible(); }));
      }
      // Tab round the page: each stop shows where the keyboard is.
      page->setFocus(Qt::OtherFocusReason);
      std::vector<QWidget*> stops;
      for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || !page->isAncestorOf(now) || std::find(stops.begin(), stops.end(), now) != stops.end()) break;
        stops.push_back(now);
        if (now == list) {
          EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(list->currentRow())))
              << "the ring's row out of sight";
          EXPECT_TRUE(ringOnRow()) << "the list shows no ring on a row";
        } else {
          EXPECT_TRUE(ringStandsOut(now)) << "a stop that shows nothing: " << partName(now);
        }
      }
      ASSERT_NE(std::find(stops.begin(), stops.end(), list), stops.end()) << "Tab never reaches the records";
      // The last record comes into sight by the keys, and the first again.
      list->setFocus(Qt::TabFocusReason);
      for (const Qt::Key key :
           {Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down, Qt::Key_PageDown}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        const int row = list->currentRow();
        ASSERT_GE(row, 0);
        const QRect at = list->rowRect(row).translated(list->viewport()->mapTo(&shown.window, QPoint()));
        EXPECT_TRUE(rectInWindow(list->viewport()).contains(at)) << "the ringed record out of sight";
        EXPECT_TRUE(window.contains(at));
        ASSERT_NE(list->rowWidget(row), nullptr);
        EXPECT_TRUE(ringOnRow());
        if (key == Qt::Key_End) {
          EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum())
              << "End leaves the last record unseen";
          EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the records fit: nothing below the fold";
        }
      }
    }
  }
  theme().setBrightness(Brightness::light);
  theme().setTextScale(1.0);
}

}  // namespace
