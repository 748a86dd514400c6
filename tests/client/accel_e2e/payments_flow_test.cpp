// The payment pages against the stand-in panel's demo account, with checkouts
// left awaiting payment: the test moves each order on through the panel's
// hooks, as the demo payment page would, and answers dialogs through their
// own buttons.

#include <QLineEdit>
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
#include "account_views/wallet/deposit_order_page.h"
#include "account_views/wallet/wallet_view.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/payment_parts.h"
#include "account_widgets/payment_parts_highlight.h"
#include "accel_e2e/flow_fixture.h"
#include "await_task.h"
#include "common/detached.h"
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

constexpr int kWait = 20000;

class PaymentsFlow : public accel_e2e::AccelFlow, protected NavigatorWindow {
 protected:
  void SetUp() override {
    AccelFlow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    frameClock().setManual(true);
    awaitTask(AppConfigService::fetchConfig());
    const auto login = awaitTask(UserApi::login(QStringLiteral("demo@lumvik.test"), QStringLiteral("demo12345")));
    ASSERT_TRUE(login.success);
    // Checkouts wait for their payment.
    ASSERT_TRUE(awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/payment"), Json{{"mode", "page"}})).success);
    AccountDialogs::setNotifySpy([this](const QString& text, SnackbarTone tone) { notices.push_back({text, tone}); });
    PaymentWaitingDialog::setImportStarter([this] { ++imports; });
    openWindow();
  }

  void TearDown() override {
    closeWindow();
    AccountDialogs::setNotifySpy({});
    PaymentWaitingDialog::setImportStarter({});
    AccelFlow::TearDown();
  }

  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }

  template <class W>
  W* top() const {
    Route* route = navigator->topRoute();
    return route && route->frame() ? route->frame()->findChild<W*>() : nullptr;
  }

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
    for (auto* button : navigator->topRoute()->frame()->findChildren<TextButton*>())
      if (button->text() == text && button->isVisible()) return click(button);
  }

  // Moves an order at the panel, as its payment page would.
  static void moveOrder(const QString& tradeNo, int status) {
    const auto reply =
        awaitTask(ApiClient::instance().post(QStringLiteral("/_standin/orders/") + tradeNo, Json{{"status", status}}));
    ASSERT_TRUE(reply.success) << reply.message.value_or(QString()).toStdString();
  }

  static Json panelOrder(const QString& tradeNo) {
    for (const auto& order : awaitTask(UserApi::getOrders()).data)
      if (QString::fromStdString(order.value("trade_no", std::string())) == tradeNo) return order;
    return nullptr;
  }

  // A plan order of the demo account left awaiting payment.
  static QString pendingOrder(long long planId, const QString& period) {
    const auto saved = awaitTask(UserApi::saveOrder(planId, period));
    EXPECT_TRUE(saved.success);
    return QString::fromStdString(saved.data.get<std::string>());
  }

  static void check(PaymentWaitingDialog* dialog) { awaitTask(dialog->checkOrderStatus()); }

  // "完成" (or the orders member's action button), unless the delayed follow-up closed the dialog first.
  static void finish(QPointer<PaymentWaitingDialog> dialog, bool action = false) {
    if (dialog && dialog->isVisible()) click(action ? dialog->checkButton() : dialog->doneButton());
  }

  struct Notice {
    QString text;
    SnackbarTone tone;
  };

  // How often `text` showed; none when it ever showed in another tone.
  std::optional<int> noticed(const QString& text, SnackbarTone tone = SnackbarTone::plain) const {
    int count = 0;
    for (const auto& notice : notices) {
      if (notice.text != text) continue;
      if (notice.tone != tone) return std::nullopt;
      ++count;
    }
    return count;
  }

  std::vector<Notice> notices;
  int imports = 0;
};

TEST_F(PaymentsFlow, BuysAPlanWithTheCouponAndPaysOnce) {
  auto* plans = new PlansView(true);
  navigator->setRoot(plans);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plans->isLoading(); }, kWait));
  ASSERT_EQ(plans->cards().size(), 3U);
  EXPECT_EQ(plans->cards()[0]->priceText(), QStringLiteral("¥19.90"));
  EXPECT_EQ(plans->cards()[0]->unitText(), QStringLiteral("/月"));
  EXPECT_EQ(plans->cards()[2]->unitText(), QString()) << "a one-time price stands alone";
  EXPECT_TRUE(plans->cards()[2]->showsHtml());
  plans->setFilterIndex(2);
  ASSERT_EQ(plans->cards().size(), 1U);
  plans->setFilterIndex(0);
  settle();

  // The yearly chip of the first plan, then its subscribe button.
  auto* card = plans->cards()[0];
  click(card->periodChips()[2]);
  EXPECT_EQ(card->priceText(), QStringLiteral("¥199.00"));
  click(card->subscribeButton());
  auto* sheet = waitForTop<PurchaseSheet>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selectedMethodId().has_value(); }, kWait));
  EXPECT_EQ(sheet->periodText(), QStringLiteral("年付"));

  sheet->couponField()->setText(QStringLiteral("WRONG"));
  awaitTask(sheet->verifyCoupon());
  EXPECT_EQ(sheet->couponError(), QStringLiteral("优惠券无效"));
  EXPECT_FALSE(sheet->appliedCoupon());
  EXPECT_TRUE(sheet->couponCheck()->isHidden());
  sheet->couponField()->setText(QStringLiteral("  "));
  awaitTask(sheet->verifyCoupon());
  EXPECT_EQ(sheet->couponError(), QStringLiteral("请输入优惠券码"));
  sheet->couponField()->setText(QStringLiteral("DEMO10"));
  awaitTask(sheet->verifyCoupon());
  ASSERT_TRUE(sheet->appliedCoupon());
  // The applied coupon's green check at the field's end, clear of the typed code.
  ASSERT_TRUE(sheet->couponCheck()->isVisible());
  EXPECT_EQ(static_cast<IconWidget*>(sheet->couponCheck())->name(), QStringLiteral("check_circle"));
  EXPECT_GE(sheet->couponCheck()->x(), sheet->couponField()->editor()->geometry().right());
  EXPECT_EQ(sheet->priceText(), QStringLiteral("¥179.10"));
  EXPECT_EQ(sheet->struckPriceText(), QStringLiteral("¥199.00"));

  opened.clear();
  click(sheet->payButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::planPurchase);
  ASSERT_EQ(opened.size(), 1U) << "the payment page opens in the browser";
  const QString tradeNo = opened.front().path().section(QLatin1Char('/'), -1);
  EXPECT_EQ(panelOrder(tradeNo).value("total_amount", 0), 17910) << "the coupon went with the order";

  check(dialog);
  EXPECT_FALSE(dialog->isSuccess()) << "still awaiting payment";
  moveOrder(tradeNo, 3);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("支付成功！"));
  finish(dialog);
  // The delayed call after the paid status reaches the same follow-up: it acts once.
  QTest::qWait(700);
  settle();
  EXPECT_EQ(noticed(QStringLiteral("支付成功！正在更新订阅..."), SnackbarTone::success), 1);
  // The closed dialog is gone: the green snackbar stays over the window.
  auto* snackbar = shownSnackbar(navigator.get());
  ASSERT_NE(snackbar, nullptr);
  EXPECT_EQ(snackbar->text(), QStringLiteral("支付成功！正在更新订阅..."));
  EXPECT_EQ(snackbar->tone(), SnackbarTone::success);
  EXPECT_EQ(top<PaymentWaitingDialog>(), nullptr);
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(cells::read(currentPageLabelProvider()), PageLabel::home);
}

TEST_F(PaymentsFlow, APlanPaymentTimesOutAfterSixtyChecksAndAManualCheckStillEndsIt) {
  navigator->setRoot(new QWidget);
  const QString tradeNo = pendingOrder(2, QStringLiteral("month_price"));
  auto* dialog = PaymentWaitingDialog::open(navigator->topRoute()->frame()->findChild<QWidget*>(),
                                            PaymentWaitingMember::planPurchase(), tradeNo,
                                            panel_->base() + QStringLiteral("/pay/") + tradeNo);
  ASSERT_NE(dialog, nullptr);
  settle();
  QSignalSpy checked(dialog, &PaymentWaitingDialog::checked);
  for (int i = 0; i < 60; ++i) {
    dialog->tick();
    ASSERT_TRUE(checked.wait(kWait)) << "check " << i;
  }
  EXPECT_TRUE(dialog->polling());
  dialog->tick();
  EXPECT_FALSE(dialog->polling());
  EXPECT_EQ(dialog->pollCount(), 60);
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("轮询超时，请手动检查"));
  dialog->tick();
  EXPECT_EQ(checked.size(), 60) << "no timed check after the limit";

  moveOrder(tradeNo, 4);
  click(dialog->checkButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isSuccess(); }, kWait));
}

TEST_F(PaymentsFlow, CancelsOneOrderAndPaysAnotherFromTheOrdersPage) {
  const QString first = pendingOrder(1, QStringLiteral("month_price"));
  const QString second = pendingOrder(2, QStringLiteral("year_price"));
  auto* orders = new OrdersView(true);
  navigator->setRoot(orders);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->isLoading(); }, kWait));
  ASSERT_GE(orders->orders().size(), 3U);
  EXPECT_FALSE(orders->cards().empty());

  // Pulling the list down reloads it once, however often it is pulled meanwhile.
  auto* pull = orders->list()->findChild<PullToRefresh*>();
  ASSERT_NE(pull, nullptr);
  QSignalSpy reloaded(orders, &OrdersView::loaded);
  pull->refresh();
  pull->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pull->refreshing(); }, kWait));
  EXPECT_EQ(reloaded.size(), 1);

  QSignalSpy ended(orders, &OrdersView::flowEnded);
  // "取消" in the question sends nothing.
  runDetached(orders->cancelOrder(first), QStringLiteral("cancel"));
  answer(QStringLiteral("取消"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 1; }, kWait));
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
  EXPECT_EQ(methods->selectedMethodId(), 1);
  click(methods->cancelButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() >= 4; }, kWait));
  EXPECT_EQ(top<PaymentWaitingDialog>(), nullptr);

  runDetached(orders->goToPay(second), QStringLiteral("pay"));
  methods = waitForTop<PaymentMethodDialog>();
  ASSERT_NE(methods, nullptr);
  click(methods->rows()[1]);
  click(methods->confirmButton());
  auto* dialog = waitForTop<PaymentWaitingDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->member().kind, PaymentWaitingMember::Kind::orders);
  moveOrder(second, 2);
  check(dialog);
  EXPECT_TRUE(dialog->polling()) << "the orders member goes on after a cancelled status";
  moveOrder(second, 3);
  // The follow-up comes from "完成" or, 500 ms after the paid status, by itself.
  QSignalSpy loaded(orders, &OrdersView::loaded);
  click(dialog->checkButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isSuccess(); }, kWait));
  finish(dialog, true);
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

TEST_F(PaymentsFlow, BuysATrafficReset) {
  auto* host = new QWidget;
  navigator->setRoot(host);
  awaitTask(TrafficReset::showResetTrafficConfirmDialog(host, Json{{"email", "x"}}, {}));
  EXPECT_EQ(noticed(QStringLiteral("当前没有可重置的套餐")), 1);

  int reloads = 0;
  TrafficReset::FollowUp reload = [&reloads]() -> QCoro::Task<> {
    ++reloads;
    co_return;
  };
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
  EXPECT_EQ(panelOrder(tradeNo).value("type", 0), 4);
  moveOrder(tradeNo, 3);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  EXPECT_EQ(dialog->statusMessage(), QStringLiteral("支付成功，流量正在重置..."));
  finish(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticed(QStringLiteral("流量重置支付成功"), SnackbarTone::success) == 1; }, kWait));
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(imports, 1);

  // A reload that outlasts the closing dialog ends without the snackbar.
  QPointer<PaymentWaitingDialog> late;
  bool reloaded = false;
  late = PaymentWaitingDialog::open(host, PaymentWaitingMember::trafficReset(), tradeNo, opened.back().toString(),
                                    [&]() -> QCoro::Task<> {
                                      while (late) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                      reloaded = true;
                                    });
  ASSERT_NE(late, nullptr);
  settle();
  runDetached(late->handlePaymentSuccess(), QStringLiteral("late"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        return reloaded;
      },
      kWait));
  settle();
  EXPECT_EQ(noticed(QStringLiteral("流量重置支付成功"), SnackbarTone::success), 1);
}

TEST_F(PaymentsFlow, SwitchesAutomaticRenewalAndTopsUpThroughTheDepositPage) {
  auto* wallet = new WalletView(true);
  navigator->setRoot(wallet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet->isLoading(); }, kWait));
  const long long before = wallet->balance();
  EXPECT_EQ(wallet->amountButtons().front()->accessibleName(), QStringLiteral("¥10"));

  awaitTask(wallet->updateAutoRenewal(true));
  EXPECT_TRUE(wallet->autoRenewal());
  EXPECT_EQ(noticed(QStringLiteral("已开启自动续费"), SnackbarTone::success), 1);
  awaitTask(wallet->updateAutoRenewal(false));
  EXPECT_FALSE(wallet->autoRenewal());
  EXPECT_EQ(noticed(QStringLiteral("已关闭自动续费"), SnackbarTone::success), 1);

  // A custom amount: refused texts keep the dialog open.
  runDetached(wallet->showCustomAmountDialog(), QStringLiteral("custom"));
  auto* field = waitForTop<AuthInput>();
  ASSERT_NE(field, nullptr);
  // Typed key by key, as a person types: nothing typed is dropped, so a text
  // that is no amount is refused rather than read as another number.
  auto type = [&](const char* text) {
    field->setText(QString());
    QTest::keyClicks(field->editor(), QString::fromLatin1(text));
    EXPECT_EQ(field->text(), QString::fromLatin1(text));
  };
  for (const auto* bad : {"0", "", "10.5", "10.555", "1O", "-5", "1.2.3"}) {
    notices.clear();
    type(bad);
    answer(QStringLiteral("确认"));
    EXPECT_EQ(noticed(QStringLiteral("请输入有效金额")), 1) << bad;
    EXPECT_EQ(top<AuthInput>(), field);
  }
  type("20");
  answer(QStringLiteral("确认"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle(50);
        auto* label = top<ThemedLabel>();
        return label && top<CommonDialog>() && !top<AuthInput>();
      },
      kWait));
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
  const QString tradeNo = opened.back().path().section(QLatin1Char('/'), -1);
  EXPECT_EQ(panelOrder(tradeNo).value("total_amount", 0), 2000);
  moveOrder(tradeNo, 4);
  check(dialog);
  EXPECT_FALSE(dialog->isSuccess()) << "the wallet member waits on an offset order";
  moveOrder(tradeNo, 3);
  QSignalSpy loaded(wallet, &WalletView::loaded);
  check(dialog);
  ASSERT_TRUE(dialog->isSuccess());
  finish(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kWait));
  settle();
  EXPECT_EQ(wallet->balance(), before + 2000);
  EXPECT_EQ(navigator->depth(), 1) << "the deposit page closed after the payment";
}

}  // namespace
