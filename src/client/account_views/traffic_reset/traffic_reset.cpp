/*
 * Takes the user from a confirmation question to a paid reset of the used traffic.
 * `showResetTrafficConfirmDialog` finds the plan and asks, `createResetTrafficOrder` places the
 * order and gathers the payment methods and the amount, and `ResetTrafficPaymentSheet` lets the
 * user pick a method and pay. After checkout the sheet closes and the waiting dialog opens over
 * the original host with the payment address. Because widgets can be destroyed during a network
 * wait, the coroutines hold them in `QPointer`s and test these after waiting, before using the
 * widgets again.
 */
#include "account_views/traffic_reset/traffic_reset.h"

#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_widgets/account_banner.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/payment_parts.h"
#include "common/detached.h"
#include "controller/error_text.h"
#include "state/global_state.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

ThemedLabel* label(const QString& text, TextRole role, AppColorRole color, std::optional<QFont::Weight> weight = {}) {
  return new ThemedLabel(text, accelText(role, color, weight));
}

}  // namespace

namespace TrafficReset {

QString formatMoney(const Json& amount) { return Money::text(Money::cents(amount).value_or(0)); }

QCoro::Task<> showResetTrafficConfirmDialog(QWidget* host, Json subscription, FollowUp reloadUserData) {
  QPointer<QWidget> self(host);
  const Json planValue = subscription.is_object() ? subscription.value("plan_id", Json()) : Json();
  // The plan id goes through the same number parser as amounts of money, so a numeric text is
  // accepted as well as a number. A subscription that is no object, or has no `plan_id`, ends in
  // the notice below and no order is made.
  const auto planId = planValue.is_null() ? std::nullopt : Money::cents(planValue);
  if (!planId) {
    AccountDialogs::notify(host, QStringLiteral("当前没有可重置的套餐"));
    co_return;
  }
  const auto yes = co_await AccountDialogs::confirm(
      host, QStringLiteral("确认重置流量"), QStringLiteral("此操作将重置已使用的流量，但不会增加套餐时长。确认继续吗？"),
      QStringLiteral("取消"), QStringLiteral("继续"));
  // A dialog closed without an answer counts as a no.
  if (!self || !yes.value_or(false)) co_return;
  co_await createResetTrafficOrder(host, *planId, std::move(reloadUserData));
}

QCoro::Task<> createResetTrafficOrder(QWidget* host, long long planId, FollowUp reloadUserData) {
  QPointer<QWidget> self(host);
  if (!self) co_return;
  QPointer<Route> ring = AccountDialogs::showProgress(host);
  try {
    const ApiResponse order = co_await UserApi::saveResetOrder(planId);
    // The ring that was opened is closed whatever follows.
    AccountDialogs::close(ring);
    if (!self) co_return;
    const auto number = Checkout::tradeNumber(order);
    // Thrown rather than notified here, so that a refused order reaches the user through the same
    // notice as a failed request.
    if (!number) throw Checkout::StepFailure(Checkout::orderFailure(order, QStringLiteral("创建重置流量订单失败")));
    const QString tradeNo = *number;
    const ApiResponse methodsReply = co_await UserApi::getPaymentMethods();
    if (!self) co_return;
    // Methods that did not come are no empty list: the failure says why.
    if (const auto failure = account_load::failureOf(methodsReply, account_load::Shape::array)) {
      AccountDialogs::notify(host, QStringLiteral("获取支付方式失败: ") + *failure, SnackbarTone::failure);
      co_return;
    }
    const Json methods = methodsReply.data;
    if (methods.empty()) {
      AccountDialogs::notify(host, QStringLiteral("暂无可用支付方式"), SnackbarTone::failure);
      co_return;
    }
    const ApiResponse detail = co_await UserApi::getOrderDetail(tradeNo);
    if (!self) co_return;
    // A failed detail request does not stop the payment: the amount stays null and the sheet shows
    // "待确认" in its place.
    const Json amount = detail.success && detail.data.is_object() ? detail.data.value("total_amount", Json()) : Json();
    // `reloadUserData` is captured by value, as the follow-up is handed on to the waiting dialog
    // and may run after this coroutine has ended.
    FollowUp onSuccess = [reloadUserData]() -> QCoro::Task<> {
      if (reloadUserData) co_await reloadUserData();
      PaymentWaitingDialog::startSubscriptionImport();
    };
    auto* sheet = new ResetTrafficPaymentSheet(tradeNo, amount, methods, onSuccess, host);
    Route* route = AccountDialogs::showBottomSheet(host, sheet);
    if (route) co_await route->result();
  } catch (...) {
    // The ring is still open here when `saveResetOrder` itself threw; for later failures it was
    // closed above.
    AccountDialogs::close(ring);
    // Uses `self` and not `host`, because the host may have been destroyed during one of the waits
    // and the raw pointer would dangle.
    AccountDialogs::notify(self, QStringLiteral("重置流量下单失败: ") + errorText(std::current_exception()),
                           SnackbarTone::failure);
  }
}

}  // namespace TrafficReset

// `firstMethodId` reads the member `methods_`, not the parameter that was moved from. That works
// because the class declares `methods_` before `selectedMethodId_`, and members are initialised in
// the order of declaration. Anything but an array becomes an empty array, so the loop over the
// methods can rely on one.
ResetTrafficPaymentSheet::ResetTrafficPaymentSheet(QString tradeNo, Json totalAmount, Json paymentMethods,
                                                   TrafficReset::FollowUp onPaymentSuccess, QWidget* opener,
                                                   QWidget* parent)
    : QWidget(parent),
      tradeNo_(std::move(tradeNo)),
      methods_(paymentMethods.is_array() ? std::move(paymentMethods) : Json::array()),
      onPaymentSuccess_(std::move(onPaymentSuccess)),
      opener_(opener),
      selectedMethodId_(Checkout::firstMethodId(methods_)) {
  setObjectName(QStringLiteral("resetTrafficSheet"));
  amount_ = label(totalAmount.is_null() ? QStringLiteral("待确认") : TrafficReset::formatMoney(totalAmount),
                  TextRole::titleMedium, &AppColors::text, QFont::Bold);
  amount_->setObjectName(QStringLiteral("resetAmount"));
  auto* amountBox = new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::neutral, QStringLiteral("receipt"), QStringLiteral("订单金额"));
  amountBox->layout()->addWidget(amount_);
  std::vector<QWidget*> rows;
  for (const auto& method : methods_) {
    const QString name = Checkout::methodName(method, QStringLiteral("未知支付方式"));
    auto* row = new AccountButton(name, AccountButton::Look::row, Checkout::paymentIcon(name));
    row->setObjectName(QStringLiteral("methodRow"));
    const auto id = Checkout::methodId(method);
    connect(row, &QAbstractButton::clicked, this, [this, id] {
      // A method without a usable id still gets its row, but clicking it changes nothing.
      if (id) selectMethod(*id);
    });
    // One row is added for each method, in the same order, so `rows_[i]` belongs to `methods_[i]`;
    // `sync` depends on this pairing.
    rows_.push_back(row);
    rows.push_back(row);
  }
  confirm_ = new AccountButton(QStringLiteral("确认支付"), AccountButton::Look::primary);
  confirm_->setObjectName(QStringLiteral("confirmPayButton"));
  connect(confirm_, &QAbstractButton::clicked, this,
          [this] { runDetached(handlePayment(), QStringLiteral("[流量重置] 支付")); });
  auto* note = label(QStringLiteral("重置仅影响已使用流量，不会延长套餐有效期。"), TextRole::bodySmall, &AppColors::muted);
  note->setWordWrap(true);
  Column{Margins{metrics::kAccountPageWideInset, metrics::kAccountPageGap,
                 metrics::kAccountPageWideInset, metrics::kAccountPageWideInset},
         Spacing{metrics::kAccountPageGap},
         label(QStringLiteral("流量重置"), TextRole::titleLarge, &AppColors::text, QFont::Bold),
         note,
         amountBox,
         label(QStringLiteral("选择支付方式"), TextRole::titleSmall, &AppColors::text, QFont::Bold),
         Column{Spacing{metrics::kAccountPageGap * 2 / 3}, rows},
         Space{metrics::kAccountPageGap / 2},
         confirm_}
      .attachTo(this);
  sync();
}

QString ResetTrafficPaymentSheet::amountText() const { return amount_->text(); }

void ResetTrafficPaymentSheet::selectMethod(long long id) {
  // The choice is fixed while a checkout runs, so the highlighted row stays the method that was
  // sent.
  if (processing_) return;
  selectedMethodId_ = id;
  sync();
}

void ResetTrafficPaymentSheet::sync() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const auto id = Checkout::methodId(methods_[i]);
    // Both ids must be present: without that test, a method lacking an id could not be compared
    // with the selection. With method 3 selected, only rows whose id is 3 are marked.
    rows_[i]->setChosen(id && selectedMethodId_ && *id == *selectedMethodId_);
    rows_[i]->setInert(processing_);
  }
  confirm_->setBusy(processing_);
}

// Each run that gets past the first check emits `paymentEnded` once, on success or failure, unless
// the sheet is destroyed while it waits. A call during a running payment returns without the
// signal.
QCoro::Task<> ResetTrafficPaymentSheet::handlePayment() {
  if (processing_) co_return;
  QPointer<ResetTrafficPaymentSheet> self(this);
  if (!selectedMethodId_) {
    AccountDialogs::notify(this, QStringLiteral("请选择支付方式"));
    Q_EMIT paymentEnded();
    co_return;
  }
  processing_ = true;
  sync();
  try {
    const ApiResponse reply = co_await UserApi::checkout(tradeNo_, QString::number(*selectedMethodId_));
    if (!reply.success || reply.data.is_null())
      throw Checkout::StepFailure(Checkout::messageOr(reply, QStringLiteral("获取支付链接失败")));
    const auto url = Checkout::paymentUrl(reply.data);
    if (!url) throw Checkout::StepFailure(QStringLiteral("支付链接为空"));
    // Up to here only `reply` was used after the wait, so no member is touched before the sheet is
    // known to exist.
    if (!self) co_return;
    // Closing the sheet can destroy it, and its members with it. What the waiting dialog needs is
    // therefore copied to locals first.
    QPointer<QWidget> opener = opener_;
    const QString tradeNo = tradeNo_;
    auto follow = onPaymentSuccess_;
    // Cleared before the signal, so a listener that asks `isProcessing` already gets false.
    processing_ = false;
    Q_EMIT paymentEnded();
    AccountDialogs::closeWith(this);
    // The dialog is opened on the widget that opened the sheet, since the sheet itself is going
    // away.
    if (opener) PaymentWaitingDialog::open(opener, PaymentWaitingMember::trafficReset(), tradeNo, *url, follow);
    co_return;
  } catch (...) {
    AccountDialogs::notify(self, QStringLiteral("发起支付失败: ") + errorText(std::current_exception()), SnackbarTone::failure);
  }
  if (!self) co_return;
  processing_ = false;
  sync();
  Q_EMIT paymentEnded();
}
