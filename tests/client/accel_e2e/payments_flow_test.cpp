// The payment pages against the stand-in panel's demo account, with checkouts
// left awaiting payment: the test moves each order on through the panel's
// hooks, as the demo payment page would, and answers dialogs through their
// own buttons.

#include <QLineEdit>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include "account/api/api_client.h"
#include "account_views/orders/orders_view.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/payment_waiting_dialog.h"
#include "account_views/plans/plan_card.h"
#include "account_views/plans/plans_view.h"
#include "account_views/plans/purchase_sheet.h"
#include "account_views/traffic_reset/traffic_reset.h"
#include "account_views/user_center/user_center_model.h"
#include "account_views/wallet/deposit_order_page.h"
#include "account_views/wallet/wallet_view.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/payment_parts.h"
#include "account_widgets/payment_parts_highlight.h"
#include "accel_e2e/flow_fixture.h"
#include "await_task.h"
#include "common/detached.h"
#include "dialog_sight.h"
#include "navigator_window.h"
#include "providers/app_state_cells.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/list/controls.h"
#include "widgets/list/lazy_widget_list.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/snackbar/snackbar.h"

namespace {

// Upper bound in milliseconds for each wait on the panel or a dialog. QTest::qWaitFor returns as
// soon as its condition holds, so a large value costs time only when something fails.
constexpr int kWait = 20000;

// Joins the panel connection of AccelFlow with the navigator window, and records what the pages do
// outside their own widgets: messages go to `notices`, import starts to `imports`. GoogleTest
// builds a new fixture object for each test, so both begin empty; within one test they add up
// unless the test clears them.
class PaymentsFlow : public accel_e2e::AccelFlow, protected NavigatorWindow {
 protected:
  // The base must have run first, since the config and the login talk to its panel. The window
  // comes last, so that pages are built with the account logged in and both hooks in place.
  void SetUp() override {
    AccelFlow::SetUp();
    // A skip or a fatal failure in the base's SetUp returns from that function alone, so it has to
    // be asked for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    frameClock().setManual(true);
    awaitTask(AppConfigService::fetchConfig());
    const auto login = awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")));
    ASSERT_TRUE(login.success);
    // Checkouts wait for their payment.
    ASSERT_TRUE(awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/payment"), Json{{"mode", "page"}})).success);
    // Both hooks capture this fixture, so TearDown must take them out before the object goes.
    AccountDialogs::setNotifySpy([this](const QString& text, SnackbarTone tone) { notices.push_back({text, tone}); });
    PaymentWaitingDialog::setImportStarter([this] { ++imports; });
    openWindow();
  }

  // The window closes while the hooks are still installed, so a dialog that reports something on
  // its way out still finds them. Then the hooks that point at this fixture are emptied, and the
  // base goes last, in the reverse of SetUp. GoogleTest calls this even when SetUp stopped early,
  // so closeWindow() can run without openWindow() having run.
  void TearDown() override {
    closeWindow();
    AccountDialogs::setNotifySpy({});
    PaymentWaitingDialog::setImportStarter({});
    AccelFlow::TearDown();
  }

  // Presses the widget's centre with a real mouse event and lets the window settle. A null widget
  // fails the test, but the assertion returns from this helper alone: the calling test goes on to
  // its next line.
  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }

  // Searches the frame of the top route, at any depth, and gives the first match or null. A null
  // therefore says that the top route holds no such widget, not that none exists further down the
  // stack.
  template <class W>
  W* top() const {
    Route* route = navigator->topRoute();
    return route && route->frame() ? route->frame()->findChild<W*>() : nullptr;
  }

  // Polls top() until it finds a W, settling the window each time so that a dialog on its way can
  // open. It returns a value, so it cannot use ASSERT: on a timeout it records a failure and
  // returns null, which is why callers check the pointer before using it.
  template <class W>
  W* waitForTop() {
    W* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          settle(50);
          found = top<W>();
          return found != nullptr;
        },
        kWait));
    return found;
  }

  // Presses the top dialog's text button labelled `text`.
  void answer(const QString& text) {
    // Waits first, because the dialog usually appears only after an answer from the panel. Hidden
    // buttons with the same text do not count.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          settle(50);
          Route* route = navigator->topRoute();
          if (!route || !route->frame()) return false;
          for (auto* button : route->frame()->findChildren<TextButton*>())
            if (button->text() == text && button->isVisible()) return true;
          return false;
        },
        kWait));
    // The buttons are looked up again rather than carried out of the wait. Returning with the
    // first click matters: the press may close the dialog, and the loop must not go on over
    // buttons that went with it.
    for (auto* button : navigator->topRoute()->frame()->findChildren<TextButton*>())
      if (button->text() == text && button->isVisible()) return click(button);
  }

  // Moves an order at the panel, as its payment page would.
  static void moveOrder(const QString& tradeNo, int status) {
    // The statuses used here are 0 awaiting payment, 2 cancelled, 3 paid and 4 offset. This
    // changes the order at the panel alone; an open waiting dialog learns of it at its next check.
    const auto reply =
        awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/orders/") + tradeNo, Json{{"status", status}}));
    ASSERT_TRUE(reply.success) << reply.message.value_or(QString()).toStdString();
  }

  // Asks the panel for the orders anew on each call, so it shows the panel's state and not what a
  // page has cached. Gives a JSON null when no order carries the number.
  static Json panelOrder(const QString& tradeNo) {
    for (const auto& order : awaitTask(UserApi::getOrders()).data)
      if (QString::fromStdString(order.value("trade_no", std::string())) == tradeNo) return order;
    return nullptr;
  }

  // A plan order of the demo account left awaiting payment.
  static QString pendingOrder(long long planId, const QString& period) {
    // Saves the order without starting a checkout, so no payment page opens. The returned trade
    // number is the key for moveOrder() and panelOrder(). EXPECT is used since ASSERT cannot stand
    // in a function that returns a value.
    const auto saved = awaitTask(UserApi::saveOrder(planId, period));
    EXPECT_TRUE(saved.success);
    return QString::fromStdString(saved.data.get<std::string>());
  }

  // Runs one status check to its end, so the caller can look at the dialog right afterwards
  // without waiting for its timer.
  static void check(PaymentWaitingDialog* dialog) { awaitTask(dialog->checkOrderStatus()); }

  // "完成" (or the orders member's action button), unless the delayed follow-up closed the dialog first.
  static void finish(QPointer<PaymentWaitingDialog> dialog, bool action = false) {
    // The QPointer turns null once the dialog is deleted, and isVisible() covers one that has
    // closed but not been deleted yet. In both cases there is nothing left to press.
    if (dialog && dialog->isVisible()) click(action ? dialog->checkButton() : dialog->doneButton());
  }

  // One message as the notify hook received it, in the order of arrival in `notices`.
  struct Notice {
    QString text;
    SnackbarTone tone;
  };

  // How often `text` showed; none when it ever showed in another tone.
  std::optional<int> noticed(const QString& text, SnackbarTone tone = SnackbarTone::plain) const {
    // With "A" shown twice in green and "B" once in red, asking for "A" in green gives 2, for "A"
    // in the plain tone nothing, and for an unseen "C" 0. Since an empty optional equals no
    // number, an expected 0 also fails when the text was shown in a different tone.
    int count = 0;
    for (const auto& notice : notices) {
      if (notice.text != text) continue;
      if (notice.tone != tone) return std::nullopt;
      ++count;
    }
    return count;
  }

  // Grows over the whole test, so an expected count includes earlier steps that showed the same
  // text.
  std::vector<Notice> notices;
  // Import starts since the beginning of the test; a 1 at the end means the follow-up of a payment
  // ran once.
  int imports = 0;
};

// Goes the whole way from plan card to paid order: the card's chosen period carries over to the
// purchase sheet, the sheet's coupon lowers the price, and the order saved at the panel must have
// that same price.
TEST_F(PaymentsFlow, BuysAPlanWithTheCouponAndPaysOnce) {
  auto* plans = new PlansView(true);
  navigator->setRoot(plans);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading(); }, kWait));
  ASSERT_EQ(plans->cards().size(), 3U);
  EXPECT_EQ(plans->cards()[0]->priceText(), QStringLiteral("¥19.90"));
  EXPECT_EQ(plans->cards()[0]->unitText(), QStringLiteral("/月"));
  EXPECT_EQ(plans->cards()[2]->unitText(), QString()) << "a one-time price stands alone";
  EXPECT_TRUE(plans->cards()[2]->showsHtml());
  // The filter narrows the list to one card, and index 0 brings all three back, which the steps
  // below need since they start from the first card.
  plans->setFilterIndex(2);
  ASSERT_EQ(plans->cards().size(), 1U);
  plans->setFilterIndex(0);
  settle();

  // The yearly chip of the first plan, then its subscribe button.
  auto* card = plans->cards()[0];
  // The third chip is the yearly period, which changes the card's price from ¥19.90 to ¥199.00
  // before anything is bought.
  click(card->periodChips()[2]);
  EXPECT_EQ(card->priceText(), QStringLiteral("¥199.00"));
  click(card->subscribeButton());
  auto* sheet = waitForTop<PurchaseSheet>();
  ASSERT_NE(sheet, nullptr);
  // The sheet picks a payment method by itself once the methods have loaded. Nothing below chooses
  // one, so the test must wait for it before paying.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selectedMethodId().has_value(); }, kWait));
  EXPECT_EQ(sheet->periodText(), QStringLiteral("年付"));

  // A code the panel does not know leaves its message under the field and no coupon on the sheet.
  sheet->couponField()->setText(QStringLiteral("WRONG"));
  awaitTask(sheet->verifyCoupon());
  EXPECT_EQ(sheet->couponError(), QStringLiteral("优惠券无效"));
  EXPECT_FALSE(sheet->appliedCoupon());
  EXPECT_TRUE(sheet->couponCheck()->isHidden());
  // Blanks alone count as no code at all: the message asks for a code instead of calling it
  // invalid.
  sheet->couponField()->setText(QStringLiteral("  "));
  awaitTask(sheet->verifyCoupon());
  EXPECT_EQ(sheet->couponError(), QStringLiteral("请输入优惠券码"));
  sheet->couponField()->setText(QStringLiteral("DEMO10"));
  awaitTask(sheet->verifyCoupon());
  ASSERT_TRUE(sheet->appliedCoupon());
  // The applied coupon's green check at the field's end, clear of the typed code.
  ASSERT_TRUE(sheet->couponCheck()->isVisible());
  EXPECT_EQ(static_cast<IconWidget*>(sheet->couponCheck())->name(), QStringLiteral("check_circle"));
  // Both positions are compared along the field: the check has to begin no further left than the
  // right edge of the editor, or it would cover the end of a long code.
  EXPECT_GE(sheet->couponCheck()->x(), sheet->couponField()->editor()->geometry().right());
  // The coupon takes a tenth off: 199.00 less 19.90 is 179.10, with the full price struck through
  // beside it.
  EXPECT_EQ(sheet->priceText(), QStringLiteral("¥179.10"));
  EXPECT_EQ(sheet->struckPriceText(), QStringLiteral("¥199.00"));

  // Emptied so that the count of one below speaks of this payment alone.
  opened.clear();
  click(sheet->payButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::planPurchase);
  ASSERT_EQ(opened.size(), 1U) << "the payment page opens in the browser";
  // The trade number is the last part of the payment page's path: for "/pay/T1" section() with
  // index -1 gives "T1".
  const QString tradeNo = opened.front().path().section(QLatin1Char('/'), -1);
  // The panel counts in hundredths, so ¥179.10 is 17910. Without the coupon the order would stand
  // at 19900.
  EXPECT_EQ(panelOrder(tradeNo).value("total_amount", 0), 17910) << "the coupon went with the order";

  check(dialog);
  EXPECT_FALSE(dialog->isSuccess()) << "still awaiting payment";
  // The dialog does not see the change until the next check() asks the panel.
  moveOrder(tradeNo, 3);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("支付成功！"));
  finish(dialog);
  // The delayed call after the paid status reaches the same follow-up: it acts once.
  QTest::qWait(700);
  settle();
  // Two ways lead to the follow-up, the button and the delayed call. By now both have had their
  // turn, so a second run would show here as 2, and in `imports` as well.
  EXPECT_EQ(noticed(QStringLiteral("支付成功！正在更新订阅..."), SnackbarTone::success), 1);
  // The closed dialog is gone: the green snackbar stays over the window.
  auto* snackbar = shownSnackbar(navigator.get());
  ASSERT_NE(snackbar, nullptr);
  EXPECT_EQ(snackbar->text(), QStringLiteral("支付成功！正在更新订阅..."));
  EXPECT_EQ(snackbar->tone(), SnackbarTone::success);
  EXPECT_EQ(top<PaymentWaitingDialog>(), nullptr);
  EXPECT_EQ(imports, 1);
  // The follow-up also takes the user back to the home page.
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::home);
}

// Drives the dialog's polling by hand through tick(), so sixty checks need no real intervals, and
// shows that the end of polling does not end the dialog.
TEST_F(PaymentsFlow, APlanPaymentTimesOutAfterSixtyChecksAndAManualCheckStillEndsIt) {
  // An empty page is enough as the root, since the dialog is opened directly and not through a
  // plan or an order list.
  navigator->setRoot(new QWidget);
  const QString tradeNo = pendingOrder(2, QStringLiteral("month_price"));
  auto* dialog = PaymentWaitingDialog::open(navigator->topRoute()->frame()->findChild<QWidget*>(),
                                            PaymentWaitingMember::planPurchase(), tradeNo,
                                            panel_->base() + QStringLiteral("/pay/") + tradeNo);
  ASSERT_NE(dialog, nullptr);
  settle();
  // Connected before the first tick, so that no finished check goes uncounted.
  QSignalSpy checked(dialog, &PaymentWaitingDialog::checked);
  // A tick starts a check whose answer arrives later. Waiting for `checked` before the next tick
  // keeps one check per tick, so sixty rounds are sixty finished checks.
  for (int i = 0; i < 60; ++i) {
    dialog->tick();
    ASSERT_TRUE(checked.wait(kWait)) << "check " << i;
  }
  // The sixtieth check is still within the limit. The tick after it finds the count at 60, stops
  // the polling and shows the timeout text without asking the panel again.
  EXPECT_TRUE(dialog->polling());
  dialog->tick();
  EXPECT_FALSE(dialog->polling());
  EXPECT_EQ(dialog->pollCount(), 60);
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("轮询超时，请手动检查"));
  dialog->tick();
  EXPECT_EQ(checked.size(), 60) << "no timed check after the limit";

  // Status 4 counts as paid for a plan purchase, though not for a wallet deposit. The button still
  // asks the panel after the timed checks have stopped.
  moveOrder(tradeNo, 4);
  click(dialog->checkButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isSuccess(); }, kWait));
}

// Runs the cancel and pay flows of the orders page in turn, on two orders so that the cancelled
// one does not get in the way of the paid one.
TEST_F(PaymentsFlow, CancelsOneOrderAndPaysAnotherFromTheOrdersPage) {
  const QString first = pendingOrder(1, QStringLiteral("month_price"));
  const QString second = pendingOrder(2, QStringLiteral("year_price"));
  auto* orders = new OrdersView(true);
  navigator->setRoot(orders);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->isLoading(); }, kWait));
  // The two orders just made and at least one the demo account already had.
  ASSERT_GE(orders->orders().size(), 3U);
  EXPECT_FALSE(orders->cards().empty());

  // Pulling the list down reloads it once, however often it is pulled meanwhile.
  auto* pull = orders->list()->findChild<PullToRefresh*>();
  ASSERT_NE(pull, nullptr);
  // Connected after the first load, so it counts reloads alone. The second refresh() comes while
  // the first is running and must not add another.
  QSignalSpy reloaded(orders, &OrdersView::loaded);
  pull->refresh();
  pull->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pull->refreshing(); }, kWait));
  EXPECT_EQ(reloaded.size(), 1);

  // Cancelling and paying both emit flowEnded when they finish, refused or not, so its count marks
  // the steps below. The flows are started detached because each one waits for a dialog that the
  // test itself has to answer; awaiting the flow here would leave nobody to press the button.
  QSignalSpy ended(orders, &OrdersView::flowEnded);
  // "取消" in the question sends nothing.
  runDetached(orders->cancelOrder(first), QStringLiteral("cancel"));
  answer(QStringLiteral("取消"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 1; }, kWait));
  // Read from the panel and not from the page: status 0 shows that no cancel was sent.
  EXPECT_EQ(panelOrder(first).value("status", -1), 0);
  runDetached(orders->cancelOrder(first), QStringLiteral("cancel"));
  answer(QStringLiteral("确定"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 2; }, kWait));
  EXPECT_EQ(panelOrder(first).value("status", -1), 2);
  EXPECT_EQ(noticed(QStringLiteral("订单已取消"), SnackbarTone::success), 1);
  // Cancelling it again is refused by the panel.
  runDetached(orders->cancelOrder(first), QStringLiteral("cancel"));
  answer(QStringLiteral("确定"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 3; }, kWait));
  EXPECT_EQ(noticed(QStringLiteral("只能取消待支付订单"), SnackbarTone::failure), 1) << "the panel's message, in red";

  // The method dialog starts on the first method; closing it sends nothing.
  runDetached(orders->goToPay(second), QStringLiteral("pay"));
  auto* methods = waitForTop<PaymentMethodDialog>();
  ASSERT_NE(methods, nullptr);
  // The first method is chosen from the start, so confirming at once is a valid answer.
  EXPECT_EQ(methods->selectedMethodId(), 1);
  click(methods->cancelButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 4; }, kWait));
  // Without a chosen method no checkout is made, so no waiting dialog follows.
  EXPECT_EQ(top<PaymentWaitingDialog>(), nullptr);

  runDetached(orders->goToPay(second), QStringLiteral("pay"));
  methods = waitForTop<PaymentMethodDialog>();
  ASSERT_NE(methods, nullptr);
  // Takes the second method, so that a choice other than the preset one goes through the flow too.
  click(methods->rows()[1]);
  click(methods->confirmButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::orders);
  // A cancelled order is not a paid one, and here it does not end the waiting either: the payment
  // that follows must still be seen.
  moveOrder(second, 2);
  check(dialog);
  EXPECT_TRUE(dialog->polling()) << "the orders member goes on after a cancelled status";
  moveOrder(second, 3);
  // The follow-up comes from "完成" or, 500 ms after the paid status, by itself.
  QSignalSpy loaded(orders, &OrdersView::loaded);
  // The press starts a check in the background, hence the wait. The spy on the list's reload is
  // already connected, because the follow-up may come before finish() gets to press anything.
  click(dialog->checkButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isSuccess(); }, kWait));
  finish(dialog, true);
  // The reload of the list shows that the follow-up ran; the single message and single import then
  // show that it ran once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWait));
  EXPECT_EQ(noticed(QStringLiteral("支付成功！"), SnackbarTone::success), 1);
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::home);

  // Paying the paid order again: the panel's refusal, in red.
  const auto endedBefore = ended.size();
  runDetached(orders->goToPay(second), QStringLiteral("pay"));
  methods = waitForTop<PaymentMethodDialog>();
  ASSERT_NE(methods, nullptr);
  click(methods->confirmButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() > endedBefore; }, kWait));
  EXPECT_EQ(noticed(QStringLiteral("订单不存在或已支付"), SnackbarTone::failure), 1);
  EXPECT_EQ(top<PaymentWaitingDialog>(), nullptr);
}

// Covers the refusal without a plan, the full purchase with its reload, and a reload that is still
// running when its dialog has gone.
TEST_F(PaymentsFlow, BuysATrafficReset) {
  auto* host = new QWidget;
  navigator->setRoot(host);
  // User data without a plan gives a plain message and no dialog, so the task ends by itself and
  // can be awaited directly.
  awaitTask(TrafficReset::showResetTrafficConfirmDialog(host, Json{{"email", "x"}}, {}));
  EXPECT_EQ(noticed(QStringLiteral("当前没有可重置的套餐")), 1);

  int reloads = 0;
  // Takes the place of the page's reload and counts its runs.
  TrafficReset::FollowUp reload = [&reloads]() -> QCoro::Task<> {
    ++reloads;
    co_return;
  };
  // Started detached, since the task waits for the question that the next line answers.
  runDetached(TrafficReset::showResetTrafficConfirmDialog(host, Json{{"plan_id", 1}}, reload), QStringLiteral("reset"));
  answer(QStringLiteral("继续"));
  auto* sheet = waitForTop<ResetTrafficPaymentSheet>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->amountText(), QStringLiteral("¥9.90"));
  EXPECT_EQ(sheet->selectedMethodId(), 1);
  opened.clear();
  click(sheet->confirmButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::trafficReset);
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("等待支付中..."));
  ASSERT_EQ(opened.size(), 1U);
  const QString tradeNo = opened.front().path().section(QLatin1Char('/'), -1);
  // An order made by a traffic reset carries type 4 at the panel.
  EXPECT_EQ(panelOrder(tradeNo).value("type", 0), 4);
  moveOrder(tradeNo, 3);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("支付成功，流量正在重置..."));
  finish(dialog);
  // The success message and the one reload belong to the same follow-up, so waiting for the
  // message is enough before reading `reloads`.
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticed(QStringLiteral("流量重置支付成功"), SnackbarTone::success) == 1; }, kWait));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(imports, 1);

  // A reload that outlasts the closing dialog ends without the snackbar.
  QPointer<PaymentWaitingDialog> late;
  // Set by the follow-up below at its very end, as the sign that it outlived the dialog.
  bool reloaded = false;
  // The follow-up sleeps in short steps for as long as `late` is non-null, that is until the
  // dialog has been deleted, so it is sure to finish after it. It holds the test's locals by
  // reference, which is why the test must wait for `reloaded` before it returns.
  late = PaymentWaitingDialog::open(host, PaymentWaitingMember::trafficReset(), tradeNo, opened.back().toString(),
                                    [&]() -> QCoro::Task<> {
                                      while (late) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                      reloaded = true;
                                    });
  // Had the dialog not opened, the loop in the follow-up would end at once and prove nothing.
  ASSERT_NE(late, nullptr);
  settle();
  // Enters the success path directly, with no status check before it.
  runDetached(late->handlePaymentSuccess(), QStringLiteral("late"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        return reloaded;
      },
      kWait));
  settle();
  // Still the one message from the purchase above: the second follow-up had no dialog left to
  // speak for.
  EXPECT_EQ(noticed(QStringLiteral("流量重置支付成功"), SnackbarTone::success), 1);
}

// Takes the wallet page through its two ways to change the account: the renewal switch, by
// keyboard and by call, and a deposit from typed amount to credited balance.
TEST_F(PaymentsFlow, SwitchesAutomaticRenewalAndTopsUpThroughTheDepositPage) {
  auto* wallet = new WalletView(true);
  navigator->setRoot(wallet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->isLoading(); }, kWait));
  // The deposit is compared with this value, so the test does not depend on what the demo account
  // holds.
  const long long before = wallet->balance();
  EXPECT_EQ(wallet->amountButtons().front()->accessibleName(), QStringLiteral("¥10"));

  // By keyboard: Space on the switch turns it, and the keyboard is still on
  // the switch once the panel has answered.
  navigator->activateWindow();
  // Key focus belongs to the active window, so without this the focus check further down would
  // have no widget to look at.
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  auto* renewal = wallet->findChild<QWidget*>(QStringLiteral("autoRenewalSwitch"));
  ASSERT_NE(renewal, nullptr);
  renewal->setFocus(Qt::TabFocusReason);
  // Connected before the key press, so the panel's answer cannot slip by.
  QSignalSpy renewed(wallet, &WalletView::renewalUpdated);
  QTest::keyClick(renewal, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !renewed.isEmpty(); }, kWait));
  EXPECT_TRUE(wallet->autoRenewal());
  EXPECT_EQ(noticed(QStringLiteral("已开启自动续费"), SnackbarTone::success), 1);
  EXPECT_EQ(QApplication::focusWidget(), renewal) << "the keyboard left the switch";
  awaitTask(wallet->updateAutoRenewal(false));
  EXPECT_FALSE(wallet->autoRenewal());
  EXPECT_EQ(noticed(QStringLiteral("已关闭自动续费"), SnackbarTone::success), 1);

  // A custom amount: refused texts keep the dialog open.
  runDetached(wallet->showCustomAmountDialog(), QStringLiteral("custom"));
  // The input field serves as the mark of the amount dialog: as long as top() finds it, that
  // dialog is still open.
  auto* field = waitForTop<AuthInput>();
  ASSERT_NE(field, nullptr);
  // Typed key by key, as a person types: nothing typed is dropped, so a text
  // that is no amount is refused rather than read as another number.
  auto type = [&](const char* text) {
    // Empties the field from the text before, so that each attempt starts fresh; comparing the
    // result catches a key that the field swallowed.
    field->setText(QString());
    QTest::keyClicks(field->editor(), QString::fromLatin1(text));
    EXPECT_EQ(field->text(), QString::fromLatin1(text));
  };
  // Zero, nothing, decimals with one and three places, a capital letter O in place of a zero, a
  // negative amount and two dots. Even "10.5" is refused.
  for (const auto* bad : {"0", "", "10.5", "10.555", "1O", "-5", "1.2.3"}) {
    // Cleared for each text, so the expected count is 1 every time and not a running total.
    notices.clear();
    type(bad);
    answer(QStringLiteral("确认"));
    EXPECT_EQ(noticed(QStringLiteral("请输入有效金额")), 1) << bad;
    // The same pointer as before: the dialog stayed open and was not closed and opened anew.
    EXPECT_EQ(top<AuthInput>(), field);
  }
  type("20");
  answer(QStringLiteral("确认"));
  // Looking for a dialog with a label could match the amount dialog while it is still closing. The
  // missing input field tells that the question has taken its place.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        auto* label = top<ThemedLabel>();
        return label && top<CommonDialog>() && !top<AuthInput>();
      },
      kWait));
  // Several labels make up the question, so the amount is looked for among all of them.
  const auto texts = navigator->topRoute()->frame()->findChildren<ThemedLabel*>();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](auto* l) { return l->text() == QStringLiteral("确定要充值 ¥20 吗？"); }));
  answer(QStringLiteral("确认充值"));
  auto* page = waitForTop<DepositOrderPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, kWait));
  EXPECT_EQ(page->amountText(), QStringLiteral("¥20.00"));
  EXPECT_EQ(page->statusText(), QStringLiteral("待支付"));
  ASSERT_EQ(page->methodTiles().size(), 2U);
  click(page->payButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::walletDeposit);
  // Nothing clears `opened` in this test, so the page just opened is taken from the end.
  const QString tradeNo = opened.back().path().section(QLatin1Char('/'), -1);
  // The typed 20 is in yuan, the panel's amount in hundredths: 2000.
  EXPECT_EQ(panelOrder(tradeNo).value("total_amount", 0), 2000);
  // The same status 4 that ends a plan purchase must not end a deposit, since no money has reached
  // the wallet.
  moveOrder(tradeNo, 4);
  check(dialog);
  EXPECT_FALSE(dialog->isSuccess()) << "the wallet member waits on an offset order";
  moveOrder(tradeNo, 3);
  // Connected before the check that finds the payment, since the follow-up reloads the wallet.
  QSignalSpy loaded(wallet, &WalletView::loaded);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  finish(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWait));
  settle();
  // The reloaded page shows the deposit added: 2000 hundredths are the ¥20 typed above.
  EXPECT_EQ(wallet->balance(), before + 2000);
  // Depth 1 is the wallet page alone, so both the waiting dialog and the order page have left the
  // stack.
  EXPECT_EQ(navigator->depth(), 1) << "the deposit page closed after the payment";
}


// An order's save is believed only when it answers a trade number, a non-empty
// JSON text: an HTML page with 200, or data of another type, opens no order
// page and sends nothing on; a text is shown as it is, never read as markup.
TEST_F(PaymentsFlow, AnOrderWithoutATradeNumberOpensNothing) {
  auto* wallet = new WalletView(true);
  navigator->setRoot(wallet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->isLoading(); }, kWait));
  // Emitted when a deposit flow ends, which for the answers below is the one sign that it has
  // finished.
  QSignalSpy ended(wallet, &WalletView::depositEnded);
  // Each case pairs an answer with the message it must lead to. The HTML page fails as a request
  // and gets the general text; the other three arrive as proper envelopes whose data is no usable
  // number, and get the deposit's own text.
  struct Case {
    const char* name;
    Json answer;
    QString notice;
  } cases[] = {
      {"an HTML page", htmlPage(), QStringLiteral("请求失败")},
      {"a number", envelope(20240101), QStringLiteral("创建充值订单失败")},
      {"an object", envelope(Json{{"trade_no", "T1"}}), QStringLiteral("创建充值订单失败")},
      {"an empty text", envelope(""), QStringLiteral("创建充值订单失败")},
  };
  for (const auto& c : cases) {
    answerWith("/user/order/save", c.answer);
    notices.clear();
    // The spy keeps counting across the cases, so each one waits for a count above its own
    // starting point.
    const auto before = ended.size();
    runDetached(wallet->handleDeposit(5000), QStringLiteral("deposit"));
    answer(QStringLiteral("确认充值"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() > before; }, kWait)) << c.name;
    settle();
    // `notices` was cleared for this case, so the 1 belongs to it alone.
    EXPECT_EQ(noticed(c.notice, SnackbarTone::failure), 1) << c.name;
    EXPECT_EQ(top<DepositOrderPage>(), nullptr) << c.name;
    EXPECT_EQ(navigator->depth(), 1) << c.name;
  }
  // Checked after the loop, so it holds for all four answers together.
  EXPECT_TRUE(received("/user/order/detail").empty()) << "no order page asked for an order";

  // A trade number that looks like markup is the panel's text, shown as it is.
  const QString markup = QStringLiteral("<b>T-1</b>");
  answerWith("/user/order/save", envelope(markup.toStdString()));
  runDetached(wallet->handleDeposit(5000), QStringLiteral("deposit"));
  answer(QStringLiteral("确认充值"));
  auto* page = waitForTop<DepositOrderPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, kWait));
  settle();
  // text() returns the string as it was set whether or not the label reads it as markup, so
  // finding the label proves little. The format and the width below tell how it is really drawn.
  ThemedLabel* shown = nullptr;
  for (auto* label : page->findChildren<ThemedLabel*>())
    if (label->text() == markup) shown = label;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->textFormat(), Qt::PlainText);
  // As plain text it is as wide as its characters; as markup it would be narrower.
  EXPECT_GE(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(markup));
  answerWith("/user/order/save");

  // The purchase sheet: the red box, and no checkout of an order that has no number.
  answerWith("/user/order/save", htmlPage());
  auto* plans = new PlansView(true);
  navigator->setRoot(plans);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading(); }, kWait));
  click(plans->cards()[0]->subscribeButton());
  auto* sheet = waitForTop<PurchaseSheet>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selectedMethodId().has_value(); }, kWait));
  // Connected before the press, so that a quick failure is not missed.
  QSignalSpy submitted(sheet, &PurchaseSheet::submitted);
  click(sheet->payButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !submitted.isEmpty(); }, kWait));
  settle();
  // The sheet puts its own words in front of the failed request's text, and shows it in the sheet,
  // not as a snackbar.
  EXPECT_EQ(sheet->submitError(), QStringLiteral("支付失败: Exception: 请求失败"));
  EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("submitError"))->isVisible());
  EXPECT_EQ(top<PurchaseSheet>(), sheet) << "the sheet stays open";
  EXPECT_TRUE(received("/user/order/checkout").empty());
  answerWith("/user/order/save");
}

// The other calls whose answer the user is told: an HTML page with 200 is a
// failure in red with "请求失败", never the call's success text.
TEST_F(PaymentsFlow, AnHtmlPageIsNoSuccessForTheAccountsCalls) {
  auto* wallet = new WalletView(true);
  navigator->setRoot(wallet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->isLoading(); }, kWait));
  // Kept to show at the end of the gift card step that nothing was credited.
  const long long balance = wallet->balance();

  answerWith("/user/update", htmlPage());
  awaitTask(wallet->updateAutoRenewal(true));
  EXPECT_FALSE(wallet->autoRenewal());
  // The page's state and the switch itself are checked separately, as the switch could have moved
  // while the state stayed.
  EXPECT_FALSE(wallet->renewalSwitch()->value()) << "the switch keeps its place";
  EXPECT_EQ(noticed(QStringLiteral("请求失败"), SnackbarTone::failure), 1);
  // Zero here means that the text appeared in no tone at all.
  EXPECT_EQ(noticed(QStringLiteral("已开启自动续费"), SnackbarTone::success), 0);

  // The gift card: the card was never redeemed, and the page is not reloaded.
  answerWith("/user/redeemgiftcard", htmlPage());
  std::vector<std::pair<QString, SnackbarTone>> told;
  // Only the notify step is replaced: the model still calls the panel, while its messages go to
  // `told` and so stay out of `notices`.
  auto steps = UserCenterSteps::defaults();
  steps.notify = [&](const QString& text, SnackbarTone tone) { told.emplace_back(text, tone); };
  UserCenterModel centre(steps);
  // The first and only load; the count is compared after the failed redemption to show that no
  // second one followed.
  awaitTask(centre.loadUserData());
  const auto redeemed = awaitTask(centre.redeemGiftCard(QStringLiteral("NO-SUCH-CARD")));
  // Redeeming returns its result, and this separate call turns it into a message.
  centre.notifyRedeemed(redeemed);
  EXPECT_EQ(told, (std::vector<std::pair<QString, SnackbarTone>>{{QStringLiteral("请求失败"), SnackbarTone::failure}}));
  EXPECT_EQ(centre.loads(), 1);
  answerWith("/user/redeemgiftcard");
  // Loads the wallet again first, since comparing the page's old balance with itself would show
  // nothing.
  awaitTask(wallet->loadData());
  EXPECT_EQ(wallet->balance(), balance);

  // Cancelling an order: it still awaits payment, and the list says so.
  const QString order = pendingOrder(1, QStringLiteral("month_price"));
  answerWith("/user/order/cancel", htmlPage());
  auto* orders = new OrdersView(true);
  navigator->setRoot(orders);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->isLoading(); }, kWait));
  QSignalSpy ended(orders, &OrdersView::flowEnded);
  runDetached(orders->cancelOrder(order), QStringLiteral("cancel"));
  answer(QStringLiteral("确定"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWait));
  // Two, because `notices` still holds the same text from the renewal switch; the gift card's
  // message went to `told`.
  EXPECT_EQ(noticed(QStringLiteral("请求失败"), SnackbarTone::failure), 2);
  EXPECT_EQ(noticed(QStringLiteral("订单已取消"), SnackbarTone::success), 0);
  EXPECT_EQ(panelOrder(order).value("status", -1), 0);
}

// "去支付" pressed again (mouse or Space) while the payment methods load opens
// one method dialog, and one checkout; its button is busy meanwhile.
TEST_F(PaymentsFlow, PayPressedAgainWhileItsFlowRunsOpensOneDialog) {
  const QString order = pendingOrder(1, QStringLiteral("month_price"));
  auto* orders = new OrdersView(true);
  navigator->setRoot(orders);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->isLoading(); }, kWait));
  settle();
  // The account may have other orders, so the buttons are taken from the card whose label ends
  // with this order's number.
  AccountButton* pay = nullptr;
  AccountButton* cancel = nullptr;
  for (auto* card : orders->cards()) {
    const auto* trade = card->findChild<ThemedLabel*>(QStringLiteral("orderTradeNo"));
    if (trade && trade->text().endsWith(order)) {
      pay = card->findChild<AccountButton*>(QStringLiteral("payOrderButton"));
      cancel = card->findChild<AccountButton*>(QStringLiteral("cancelOrderButton"));
    }
  }
  ASSERT_NE(pay, nullptr);
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(pay->isVisible());
  // Empties the panel's list of requests, so the counts below begin with the first press.
  awaitTask(ApiClient::instance().get(QStringLiteral("/_standin/requests"), {{QStringLiteral("clear"), QStringLiteral("1")}}));
  // The panel takes its time over the payment methods.
  answerWith("/user/order/getPaymentMethod", Json{{"delayMs", 1500}});
  // Pressed through QTest and not through click(), which would settle after each press: all of
  // these presses have to fall within the time the methods take to load.
  QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
  // Read right after the press, with no waiting in between, so the button must turn busy at once.
  EXPECT_TRUE(pay->busy()) << "busy while the methods load";
  QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
  // Space goes through the focused button, a different way in from the mouse.
  pay->setFocus();
  QTest::keyClick(pay, Qt::Key_Space);
  QTest::keyClick(pay, Qt::Key_Space);
  // The same card's cancel button is held back as well; the last count of this test shows that no
  // cancel was sent.
  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
  auto* methods = waitForTop<PaymentMethodDialog>();
  ASSERT_NE(methods, nullptr);
  // Gives a second dialog the time to appear, if a press had started one.
  settle(300);
  // Searches the whole navigator, since top() would see one dialog even with another lying beneath
  // it.
  EXPECT_EQ(navigator->findChildren<PaymentMethodDialog*>().size(), 1);
  EXPECT_EQ(received("/user/order/getPaymentMethod").size(), 1U);
  click(methods->confirmButton());
  auto* waiting = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(waiting, nullptr);
  // The same allowance for a second checkout or payment page to turn up before they are counted.
  settle(300);
  EXPECT_EQ(received("/user/order/checkout").size(), 1U);
  EXPECT_EQ(opened.size(), 1U) << "one payment page";
  EXPECT_EQ(received("/user/order/cancel").size(), 0U);
  answerWith("/user/order/getPaymentMethod");
}

// A price shown is the price charged: the coupon checked for one code goes
// when the field no longer holds it, with its check mark and discount.
TEST_F(PaymentsFlow, ACouponEditedAfterItsCheckIsNeitherShownNorSent) {
  auto* plans = new PlansView(true);
  navigator->setRoot(plans);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading(); }, kWait));
  auto* card = plans->cards()[0];
  // Yearly again, so that the price with the coupon, ¥179.10, and without it, ¥199.00, are easy to
  // tell apart.
  click(card->periodChips()[2]);
  click(card->subscribeButton());
  auto* sheet = waitForTop<PurchaseSheet>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selectedMethodId().has_value(); }, kWait));
  sheet->couponField()->setText(QStringLiteral("DEMO10"));
  awaitTask(sheet->verifyCoupon());
  ASSERT_TRUE(sheet->couponCheck()->isVisible());
  EXPECT_EQ(sheet->priceText(), QStringLiteral("¥179.10"));

  // One key more: the code is no longer the one checked.
  sheet->couponField()->editor()->setFocus();
  // The caret goes to the end first, so that the X lands behind the code and gives "DEMO10X".
  QTest::keyClick(sheet->couponField()->editor(), Qt::Key_End);
  QTest::keyClicks(sheet->couponField()->editor(), QStringLiteral("X"));
  settle();
  EXPECT_EQ(sheet->couponField()->text(), QStringLiteral("DEMO10X"));
  EXPECT_FALSE(sheet->couponCheck()->isVisible());
  EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("couponApplied"))->isVisible());
  EXPECT_EQ(sheet->priceText(), QStringLiteral("¥199.00"));
  EXPECT_EQ(sheet->struckPriceText(), QString());
  // Typing the checked code back does not bring back a check that was not made.
  QTest::keyClick(sheet->couponField()->editor(), Qt::Key_Backspace);
  // The field reads "DEMO10" once more, yet the discount stays away until the code is checked
  // again.
  settle();
  EXPECT_FALSE(sheet->couponCheck()->isVisible());
  EXPECT_EQ(sheet->priceText(), QStringLiteral("¥199.00"));

  opened.clear();
  click(sheet->payButton());
  ASSERT_NE(waitForTop<PaymentWaitingDialog>(), nullptr);
  ASSERT_EQ(opened.size(), 1U);
  const QString tradeNo = opened.front().path().section(QLatin1Char('/'), -1);
  // ¥199.00 in hundredths; 17910 would mean that the dropped coupon was still sent.
  EXPECT_EQ(panelOrder(tradeNo).value("total_amount", 0), 19900) << "charged what was shown";
  // The requests the panel received tell what the sheet sent. The key has to be absent from the
  // body altogether, not merely empty.
  const auto saves = received("/user/order/save");
  ASSERT_FALSE(saves.empty());
  EXPECT_FALSE(Json::parse(saves.back().value("body", std::string("{}"))).contains("coupon_code"));
}
// By keyboard: Tab from the coupon to "验证" and Return checks the code. The
// field and the button are off while it runs; the keyboard waits and comes
// back to "验证" (with its ring), never moving on to "确认支付": a second
// Return checks again and pays nothing.
TEST_F(PaymentsFlow, AfterTheCouponCheckTheKeyboardStaysOnVerifyAndNoReturnPays) {
  // The test follows the keyboard focus, which needs an active window.
  navigator->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  auto* plans = new PlansView(true);
  navigator->setRoot(plans);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading(); }, kWait));
  auto* card = plans->cards()[0];
  click(card->periodChips()[2]);
  click(card->subscribeButton());
  auto* sheet = waitForTop<PurchaseSheet>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selectedMethodId().has_value(); }, kWait));
  settle();
  auto* verify = sheet->findChild<QAbstractButton*>(QStringLiteral("verifyButton"));
  ASSERT_NE(verify, nullptr);
  QLineEdit* field = sheet->couponField()->editor();
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(field, QStringLiteral("DEMO10"));
  QTest::keyClick(field, Qt::Key_Tab);
  // The button follows the field directly in the tab order, so one Tab is enough.
  ASSERT_EQ(QApplication::focusWidget(), verify);
  QSignalSpy checked(sheet, &PurchaseSheet::couponChecked);
  // A count to compare with, taken before the first Return.
  const auto saves = received("/user/order/save").size();
  opened.clear();
  QTest::keyClick(verify, Qt::Key_Return);
  // Waits for the check's own signal, then settles once more below, so that the focus has had time
  // to return before it is read.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        return checked.count() == 1;
      },
      kWait));
  settle();
  ASSERT_TRUE(sheet->couponCheck()->isVisible()) << "the coupon applied";
  // Held in a variable so that the failure message can name the widget that took the focus, or say
  // "nothing" when there is none.
  QWidget* now = QApplication::focusWidget();
  ASSERT_EQ(now, verify) << "the keyboard went on to "
                         << (now ? (now->objectName() + QLatin1Char(' ') + now->metaObject()->className()).toStdString()
                                 : std::string("nothing"));
  EXPECT_TRUE(focusShows(verify)) << "its ring shows again";
  // Sent to whichever widget has the focus and not to `verify` by name, because that is where a
  // person's key would go: had the focus moved to the pay button, this press would pay.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        return checked.count() == 2;
      },
      kWait));
  settle();
  // No new save, no page opened and the same sheet on top: the second Return did nothing beyond
  // another coupon check.
  EXPECT_EQ(received("/user/order/save").size(), saves) << "a Return after the check made an order";
  EXPECT_TRUE(opened.empty()) << "a Return after the check opened a payment";
  EXPECT_EQ(top<PurchaseSheet>(), sheet) << "the sheet stays open";
}

}  // namespace
