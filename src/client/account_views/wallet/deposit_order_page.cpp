/*
 * Shows one wallet top-up order and takes it through payment. loadData() requests the order and
 * the payment methods together and passes what is usable to applyData(); sync() then redraws the
 * page from the members. handlePayment() starts a checkout with the chosen method and opens a
 * waiting dialog, whose follow-up runs the caller's callback and then closes this page. running_
 * and paying_ keep each of the two flows from overlapping itself, and both check after their waits
 * that the page still exists.
 */
#include "account_views/wallet/deposit_order_page.h"

#include <QTextDocument>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/page_bar.h"
#include "account_widgets/payment_parts.h"
#include "base/outside_text.h"
#include "common/detached.h"
#include "controller/error_text.h"
#include "state/global_state.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

ThemedLabel* label(const QString& text, TextRole role, AppColorRole color, std::optional<QFont::Weight> weight = {}) {
  return new ThemedLabel(text, accelText(role, color, weight));
}

// A dimmed label at the left and its value at the right, cut when too long.
QWidget* infoRow(const QString& name, const QString& value) {
  // A value of any length from the panel: what the row and its tooltip show of it.
  const QString shown = outside_text::cut(value);
  auto* text = label(shown, TextRole::bodyMedium, &AppColors::text, QFont::Medium);
  // The trade number is the panel's text: shown as it is, never read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // With an ignored width hint and no minimum, the value takes the room that is left instead of
  // widening the card to fit a long text.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  text->setMinimumWidth(0);
  // A tooltip decides by itself whether its text is rich, whatever format the label has, so the
  // value is escaped here to appear literally. The no-wrap mode keeps it on one line.
  text->setToolTip(Qt::convertFromPlainText(shown, Qt::WhiteSpaceNoWrap));
  return Row{Spacing{kGap}, label(name, TextRole::bodyMedium, &AppColors::muted), Item{text, 1}}.widget();
}

// An order that is missing, is not an object or has no status gets the look of status 0. The two
// exceptions apply to integers only: 2 becomes red and 4 grey, while a status sent as the text "2"
// keeps the look that orderStatus() gives it.
Checkout::StatusLook depositStatus(const std::optional<Json>& order) {
  const Json status = order && order->is_object() ? order->value("status", Json()) : Json();
  if (status.is_null()) return Checkout::orderStatus(Json(0));
  auto look = Checkout::orderStatus(status);
  // On this page a cancelled top-up is red and an offset one grey.
  if (status.is_number_integer() && status.get<long long>() == 2) look.tone = StatusTone::error;
  if (status.is_number_integer() && status.get<long long>() == 4) look.tone = StatusTone::muted;
  return look;
}

}  // namespace

DepositOrderPage::DepositOrderPage(QString tradeNo, long long amountCents, std::optional<QString> currencySymbol,
                                   PaymentWaitingDialog::FollowUp onSuccess, bool load, QWidget* parent)
    : AccountPage(Place::underBar, parent),
      tradeNo_(std::move(tradeNo)),
      amountCents_(amountCents),
      currencySymbol_(std::move(currencySymbol)),
      onSuccess_(std::move(onSuccess)) {
  setObjectName(QStringLiteral("depositOrderPage"));
  auto* loading = centredSpinner();
  pay_ = new AccountButton(QStringLiteral("立即支付"), AccountButton::Look::primary);
  pay_->setObjectName(QStringLiteral("payNowButton"));
  connect(pay_, &QAbstractButton::clicked, this, [this] { runDetached(handlePayment(), QStringLiteral("[充值] 支付")); });
  auto* column = new QWidget;
  Column{Spacing{kInset}, orderCard(), methodCard(), pay_, Stretch{}}.attachTo(column);
  // The order of these two calls sets the indexes that sync() relies on: 0 is the spinner, 1 the
  // page.
  addState(loading);
  addState(scrolling(column));
  placeUnderPageBar(new AccelPageBar(QStringLiteral("充值订单")));
  // Without a load no request is made, and the page opens at once with the amount and trade number
  // it was given.
  if (load) {
    runDetached(loadData(), QStringLiteral("[充值] 加载"));
  } else {
    loading_ = false;
  }
  sync();
}

// The amount, the status and the failure are members that sync() fills. The trade number comes
// from the constructor, not from an answer, so its row is written once and stays readable when the
// order cannot be loaded.
QWidget* DepositOrderPage::orderCard() {
  amountLabel_ = label(QString(), TextRole::displaySmall, &AppColors::text, QFont::Bold);
  amountLabel_->setObjectName(QStringLiteral("depositAmount"));
  status_ = new AccelStatusChip(QString(), StatusTone::amber);
  status_->setObjectName(QStringLiteral("depositStatus"));
  // The order's status as the panel says it, or why it could not be read.
  orderFailure_ = new LoadFailure(LoadFailure::Place::inset, [this] { runDetached(loadData(), QStringLiteral("[充值] 重试")); });
  auto* card = new AccelCard;
  Column{Margins{AccelCard::kInset + 4},
         Spacing{kGap},
         Item{amountLabel_, 0, Qt::AlignHCenter},
         Item{status_, 0, Qt::AlignHCenter},
         orderFailure_,
         new Divider,
         infoRow(QStringLiteral("订单号"), tradeNo_),
         infoRow(QStringLiteral("订单类型"), QStringLiteral("账户充值"))}
      .attachTo(card);
  return card;
}

QWidget* DepositOrderPage::methodCard() {
  methodsLoading_ = label(QStringLiteral("加载支付方式中..."), TextRole::bodyMedium, &AppColors::muted);
  methodList_ = new QWidget;
  auto* icon = new IconWidget(QStringLiteral("payment"), metrics::kDepositOrderIcon);
  onThemeChanged(icon, [icon] { icon->setColor(appColors().text); });
  // The heading is the first item of this layout; applyData() appends the method tiles below it,
  // so the layout has to exist before any data arrives.
  Column{Spacing{kGap},
         Row{Spacing{kGap / 2}, icon, label(QStringLiteral("选择支付方式"), TextRole::titleMedium, &AppColors::text, QFont::Bold),
             Stretch{}}}
      .attachTo(methodList_);
  auto* card = new AccelCard;
  // This retry and the one in the order card both run the whole loadData(), so either of them asks
  // for the order and the methods again.
  methodsFailure_ = new LoadFailure(LoadFailure::Place::inset, [this] { runDetached(loadData(), QStringLiteral("[充值] 重试")); });
  Column{Margins{AccelCard::kInset + 4}, methodsLoading_, methodsFailure_, methodList_}.attachTo(card);
  return card;
}

QString DepositOrderPage::amountText() const { return amountLabel_->text(); }
QString DepositOrderPage::statusText() const { return status_->label(); }

// Takes each half on its own: a missing order or a methods value that is not an array leaves the
// earlier one untouched. A failed order with a good list of three methods thus still brings three
// tiles.
void DepositOrderPage::applyData(const std::optional<Json>& order, const Json& methods) {
  if (order && order->is_object()) {
    order_ = order;
    orderError_.reset();
  }
  if (methods.is_array()) {
    methods_ = methods;
    methodsLoaded_ = true;
    methodsError_.reset();
    // A new list selects its first method again, since an earlier choice may no longer be in it.
    if (!methods_.empty()) selectedMethodId_ = Checkout::firstMethodId(methods_);
    // The old tiles are deleted once control is back in the event loop, which is safe even if one
    // of them is still handling an event. tiles_ is refilled in the order of methods_, because
    // sync() pairs the two by index.
    for (auto* tile : tiles_) tile->deleteLater();
    tiles_.clear();
    for (const auto& method : methods_) {
      const QString name = Checkout::methodName(method, QStringLiteral("未知支付方式"));
      auto* tile = new AccountButton(name, AccountButton::Look::row, Checkout::paymentIcon(name));
      tile->setObjectName(QStringLiteral("methodTile"));
      // A method without an id still gets a tile, but pressing it selects nothing.
      const auto id = Checkout::methodId(method);
      connect(tile, &QAbstractButton::clicked, this, [this, id] {
        if (id) selectMethod(*id);
      });
      tiles_.push_back(tile);
      methodList_->layout()->addWidget(tile);
    }
  }
  sync();
}

void DepositOrderPage::selectMethod(long long id) {
  selectedMethodId_ = id;
  sync();
}

void DepositOrderPage::sync() {
  showState(loading_ ? 0 : 1);
  amountLabel_->setText(Money::text(amountCents_, currencySymbol_.value_or(Money::kYuan)));
  const auto look = depositStatus(order_);
  status_->setStatus(look.label, look.tone);
  // No status is guessed for an order the panel did not describe.
  status_->setVisible(order_.has_value());
  orderFailure_->setVisible(!order_ && orderError_);
  orderFailure_->setReason(orderError_.value_or(QString()));
  methodsLoading_->setText(methodsLoaded_ ? QStringLiteral("暂无可用支付方式") : QStringLiteral("加载支付方式中..."));
  // One of three things shows: the list when there are methods, the failure when there are none
  // and an error is known, and otherwise this text, which says either that loading goes on or that
  // no method is available. A null value counts as empty here, just like an empty array.
  methodsLoading_->setVisible(methods_.empty() && !methodsError_);
  methodsFailure_->setVisible(methods_.empty() && methodsError_);
  methodsFailure_->setReason(methodsError_.value_or(QString()));
  methodList_->setVisible(!methods_.empty());
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const auto id = Checkout::methodId(methods_[i]);
    // Both ids have to be present, so a method without one is not marked as chosen while nothing
    // is selected.
    tiles_[i]->setChosen(id && selectedMethodId_ && *id == *selectedMethodId_);
  }
  pay_->setBusy(paying_);
}

QCoro::Task<> DepositOrderPage::loadData() {
  // A call made during a running load returns at once and emits no loaded() of its own.
  if (running_) co_return;
  QPointer<DepositOrderPage> self(this);
  running_ = true;
  loading_ = true;
  sync();
  std::optional<QString> orderFailure;
  std::optional<QString> methodsFailure;
  try {
    // Both requests are started before the first is awaited, so they run side by side and the wait
    // is about as long as the slower one.
    auto detailCall = UserApi::getOrderDetail(tradeNo_);
    auto methodsCall = UserApi::getPaymentMethods();
    const ApiResponse detail = co_await std::move(detailCall);
    const ApiResponse methods = co_await std::move(methodsCall);
    if (!self) co_return;
    orderFailure = account_load::failureOf(detail, account_load::Shape::object);
    methodsFailure = account_load::failureOf(methods, account_load::Shape::array);
    // A failed half is passed on as no order or as null, which applyData() skips, so the other
    // half still arrives.
    applyData(orderFailure ? std::nullopt : std::optional(detail.data), methodsFailure ? Json() : methods.data);
  } catch (...) {
    // An exception counts against both halves, even if one had already answered, because nothing
    // is applied until both are in.
    orderFailure = methodsFailure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return;
  if (orderFailure) accelLog(QStringLiteral("加载订单详情失败: ") + *orderFailure);
  if (methodsFailure) accelLog(QStringLiteral("加载支付方式失败: ") + *methodsFailure);
  // What an earlier answer showed stays.
  if (!order_) orderError_ = orderFailure;
  // An error is stored only while nothing is held. After a good answer with an empty list the
  // failure is unset, so this line also clears an older error.
  if (methods_.empty()) methodsError_ = methodsFailure;
  // Both flags drop before the signal, so the page is drawn ready and a listener of loaded() can
  // start another load right away.
  running_ = false;
  loading_ = false;
  sync();
  Q_EMIT loaded();
}

QCoro::Task<> DepositOrderPage::handlePayment() {
  if (paying_) co_return;
  QPointer<DepositOrderPage> self(this);
  if (!selectedMethodId_) {
    AccountDialogs::notify(this, QStringLiteral("请选择支付方式"));
    // The signal is sent on this early way out too, so whoever waits for the end of the attempt is
    // not left hanging.
    Q_EMIT paymentEnded();
    co_return;
  }
  paying_ = true;
  sync();
  try {
    const ApiResponse reply = co_await UserApi::checkout(tradeNo_, QString::number(*selectedMethodId_));
    if (!self) co_return;
    if (!reply.success || reply.data.is_null()) {
      AccountDialogs::notify(this, Checkout::messageOr(reply, QStringLiteral("发起支付失败")), SnackbarTone::failure);
    } else if (const auto url = Checkout::paymentUrl(reply.data)) {
      // The callback is copied into the follow-up, which may run after this page is gone. It then
      // still runs, and only the closing of the page is skipped.
      auto follow = onSuccess_;
      waiting_ = PaymentWaitingDialog::open(this, PaymentWaitingMember::walletDeposit(), tradeNo_, *url,
                                            [self, follow]() -> QCoro::Task<> {
                                              if (follow) co_await follow();
                                              // The page closes once, after its callback.
                                              if (self)
                                                if (auto* navigator = Navigator::of(self))
                                                  navigator->popRoute(Navigator::routeOf(self));
                                            });
    } else {
      AccountDialogs::notify(this, QStringLiteral("获取支付链接失败"), SnackbarTone::failure);
    }
  } catch (...) {
    AccountDialogs::notify(self, QStringLiteral("支付失败: ") + errorText(std::current_exception()), SnackbarTone::failure);
  }
  if (!self) co_return;
  // paying_ covers the checkout request alone. The waiting dialog is opened but not awaited, so
  // the button is released and paymentEnded() is sent while the payment itself may still be open.
  paying_ = false;
  sync();
  Q_EMIT paymentEnded();
}
