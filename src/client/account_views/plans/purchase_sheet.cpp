/*
 * Takes one plan period from its price to a payment link. Three coroutines talk to the panel: one
 * loads the payment methods, one checks a coupon, and one saves the order and then asks for its
 * checkout. They store their outcome in fields and call sync(), which redraws the sheet from them,
 * while the running flags hold back controls during a request. The order carries the plan id,
 * period key and coupon code but no amount, so the price on the sheet is worked out here for
 * display. The sheet can be closed during a wait, so the coroutines check a guarded pointer before
 * touching members again.
 */
#include "account_views/plans/purchase_sheet.h"

#include <QBoxLayout>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_views/payment/payment_waiting_dialog.h"
#include "account_views/plans/plan_rules.h"
#include "account_widgets/account_banner.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/load_failure.h"
#include "account_widgets/payment_parts.h"
#include "base/outside_text.h"
#include "common/detached.h"
#include "controller/error_text.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

ThemedLabel* heading(const QString& text) {
  return new ThemedLabel(text, accelText(TextRole::titleSmall, &AppColors::text, QFont::Bold));
}

}  // namespace

PurchaseSheet::PurchaseSheet(Json plan, QString periodKey, QString periodName, Json price, QWidget* opener,
                             bool loadMethods, QWidget* parent)
    : QWidget(parent),
      plan_(std::move(plan)),
      periodKey_(std::move(periodKey)),
      periodName_(std::move(periodName)),
      price_(std::move(price)),
      opener_(opener) {
  setObjectName(QStringLiteral("purchaseSheet"));
  applied_ = new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::success,
                               QStringLiteral("local_offer"), QString());
  applied_->setObjectName(QStringLiteral("couponApplied"));
  methodsLoading_ = new ThemedLabel(QStringLiteral("加载中..."), accelText(TextRole::bodyMedium, &AppColors::muted));
  methodsFailure_ = new LoadFailure(LoadFailure::Place::inset, [this] {
    if (!methodsRunning_) runDetached(loadPaymentMethods(), QStringLiteral("[购买] 支付方式"));
  });
  methodChips_ = new QWidget;
  (new FlowLayout(methodChips_, metrics::kPurchaseSheetChipGap, metrics::kPurchaseSheetChipGap))
      ->setContentsMargins(0, 0, 0, 0);
  error_ = new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::error,
                             QStringLiteral("error"), QString());
  error_->setObjectName(QStringLiteral("submitError"));
  pay_ = new AccountButton(QStringLiteral("确认支付"), AccountButton::Look::primary);
  pay_->setObjectName(QStringLiteral("payButton"));
  connect(pay_, &QAbstractButton::clicked, this, [this] { runDetached(submitAndPay(), QStringLiteral("[购买] 支付")); });
  // header() and couponRow() run while this list is being built and create the price labels, the
  // coupon field and verify_. The tab order and sync() below use those parts, so they have to come
  // after it.
  Column{Margins{metrics::kAccountPageWideInset},
         Spacing{metrics::kAccountPageGap},
         header(),
         Space{metrics::kAccountPageGap / 2},
         heading(QStringLiteral("优惠券")),
         couponRow(),
         applied_,
         Space{metrics::kAccountPageGap / 2},
         heading(QStringLiteral("支付方式")),
         methodsLoading_,
         methodsFailure_,
         methodChips_,
         error_,
         Space{metrics::kAccountPageGap / 2},
         pay_}
      .attachTo(this);
  // Tab follows the sheet from top to bottom (its parts are made in another order).
  QWidget::setTabOrder(verify_, methodsFailure_->retryButton());
  QWidget::setTabOrder(methodsFailure_->retryButton(), pay_);
  sync();
  if (loadMethods) runDetached(loadPaymentMethods(), QStringLiteral("[购买] 支付方式"));
}

QWidget* PurchaseSheet::header() {
  // value() throws on JSON that is not an object, hence the check first. A missing or null name
  // falls back to 套餐.
  const Json nameValue = plan_.is_object() ? plan_.value("name", Json()) : Json();
  const QString name = nameValue.is_null() ? QStringLiteral("套餐") : Checkout::textOf(nameValue);
  auto* title = new WrappedText(name, accelText(TextRole::titleLarge, &AppColors::text, QFont::Bold));
  title->setObjectName(QStringLiteral("purchasePlanName"));
  period_ = new ThemedLabel(periodKey_ == QLatin1String("onetime_price") ? QStringLiteral("永久有效") : periodName_,
                            accelText(TextRole::bodyMedium, &AppColors::muted));
  struck_ = new ThemedLabel(QString(), accelText(TextRole::bodyMedium, &AppColors::faint));
  struck_->setObjectName(QStringLiteral("struckPrice"));
  // The font is read back from the label and only its strike-out is changed, so the size and
  // family set by the text style stay.
  onThemeChanged(struck_, [label = struck_] {
    QFont font = label->font();
    font.setStrikeOut(true);
    label->setFont(font);
  });
  payable_ = new ThemedLabel(QString(), accelText(TextRole::headlineSmall, &AppColors::text, QFont::Bold));
  payable_->setObjectName(QStringLiteral("payablePrice"));
  return Row{
      Spacing{metrics::kAccountPageGap},
      Item{new AccelBadge(QStringLiteral("shopping_cart"), metrics::kPurchaseSheetTile, true), 0,
           Qt::AlignTop},
      Item{Column{Spacing{4}, title, period_}.widget(), 1},
      Item{Column{Spacing{2}, Item{struck_, 0, Qt::AlignRight}, Item{payable_, 0, Qt::AlignRight}}
               .widget(),
           0, Qt::AlignTop}}
      .widget();
}

QWidget* PurchaseSheet::couponRow() {
  // A green check at the field's end while a coupon is applied.
  couponCheck_ = new IconWidget(QStringLiteral("check_circle"), metrics::kPurchaseSheetCheck);
  couponCheck_->setObjectName(QStringLiteral("couponCheck"));
  onThemeChanged(couponCheck_, [check = couponCheck_] { check->setColor(appColors().success); });
  couponCheck_->hide();
  coupon_ = new AuthInput(
      {.hint = QStringLiteral("输入优惠券码"), .icon = QStringLiteral("confirmation_number"), .trailing = couponCheck_});
  coupon_->setObjectName(QStringLiteral("couponField"));
  // The price shown is the price charged: an edit away from the checked code
  // drops the coupon, its check mark and its discount.
  connect(coupon_, &AuthInput::textChanged, this, [this](const QString& text) {
    // The comparison ignores spaces at the ends: after checking "ABC", typing "ABC " keeps the
    // coupon and "AB" drops it. Typing "ABC" again does not bring it back, because the coupon
    // itself is gone; it has to be checked once more.
    if (appliedCoupon_ && text.trimmed() != checkedCode_) {
      appliedCoupon_.reset();
      sync();
    }
  });
  verify_ = new AuthTextButton(QStringLiteral("验证"), AuthTextButton::Shape::chip);
  verify_->setObjectName(QStringLiteral("verifyButton"));
  connect(verify_, &QAbstractButton::clicked, this, [this] {
    // verifyCoupon() has no guard of its own against a second run, so this test is what keeps two
    // checks from overlapping or one from starting during payment.
    if (!verifying_ && !submitting_) runDetached(verifyCoupon(), QStringLiteral("[购买] 优惠券"));
  });
  return Row{Spacing{metrics::kAccountPageGap}, Item{coupon_, 1},
             Item{verify_, 0, Qt::AlignVCenter}}
      .widget();
}

// A price that cannot be read as cents counts as 0. sync() uses the same fallback for the full
// price, so the two amounts it compares start from the same base.
long long PurchaseSheet::discountedPrice() const {
  const long long price = Money::cents(price_).value_or(0);
  return appliedCoupon_ ? Money::discounted(price, *appliedCoupon_) : price;
}

std::optional<QString> PurchaseSheet::couponError() const { return coupon_->message(); }

QWidget* PurchaseSheet::couponCheck() const { return couponCheck_; }

QString PurchaseSheet::priceText() const { return payable_->text(); }
// isHidden() tells whether the label itself was hidden. isVisible() would also be false while the
// sheet is not on screen, and the text would then be lost.
QString PurchaseSheet::struckPriceText() const { return struck_->isHidden() ? QString() : struck_->text(); }
QString PurchaseSheet::periodText() const { return period_->text(); }

// Anything but an array counts as an empty list. methodsLoaded_ is set even then, which changes
// the waiting text into the one that says there are no methods.
void PurchaseSheet::setPaymentMethods(Json methods) {
  methods_ = methods.is_array() ? std::move(methods) : Json::array();
  methodsLoaded_ = true;
  methodsError_.reset();
  // A new list moves the choice to its first method, replacing an earlier pick.
  if (!methods_.empty()) selectedMethodId_ = Checkout::firstMethodId(methods_);
  // Must run before sync(), which walks the chips and the methods with one shared index.
  rebuildMethods();
  sync();
}

// Takes the field's present text as the checked code, so the field has to be filled before this
// call; a different text set afterwards drops the coupon again.
void PurchaseSheet::setCoupon(Json coupon) {
  appliedCoupon_ = std::move(coupon);
  checkedCode_ = coupon_->text().trimmed();
  sync();
}

// Ignored while an order is being paid: submitAndPay() has already copied the method it will use,
// and the sheet would show a different one.
void PurchaseSheet::selectMethod(long long id) {
  if (submitting_) return;
  selectedMethodId_ = id;
  sync();
}

void PurchaseSheet::rebuildMethods() {
  for (auto* chip : chips_) chip->deleteLater();
  chips_.clear();
  auto* flow = methodChips_->layout();
  for (const auto& method : methods_) {
    auto* chip = new AccountButton(Checkout::methodName(method, QStringLiteral("支付")),
                                   AccountButton::Look::chip);
    chip->setObjectName(QStringLiteral("methodChip"));
    const auto id = Checkout::methodId(method);
    // A method without a usable id still gets its chip, which keeps chips_ and methods_ the same
    // length, but clicking it chooses nothing.
    connect(chip, &QAbstractButton::clicked, this, [this, id] {
      if (id) selectMethod(*id);
    });
    chips_.push_back(chip);
    flow->addWidget(chip);
  }
  // Tab follows the sheet from top to bottom: 验证, the choices, 确认支付.
  QWidget* previous = verify_;
  // setTabOrder() puts its second widget right after its first, so the links are chained: with two
  // methods the order is verify_, first chip, second chip, pay_. With none, pay_ follows verify_
  // directly.
  for (auto* chip : chips_) {
    QWidget::setTabOrder(previous, chip);
    previous = chip;
  }
  QWidget::setTabOrder(previous, pay_);
}

// Safe to repeat, since it only reads the state fields and sets the widgets from them. Code that
// changes one of those fields has to call it, or the sheet keeps showing the old state.
void PurchaseSheet::sync() {
  const long long price = Money::cents(price_).value_or(0);
  const long long payable = discountedPrice();
  payable_->setText(Money::text(payable));
  struck_->setText(Money::text(price));
  // The full price is struck only when the coupon really lowers it. For 1000 cents reduced to 800,
  // the sheet shows 800 beside a struck 1000; a coupon that leaves 1000 shows no struck price.
  struck_->setVisible(appliedCoupon_ && payable < price);
  coupon_->setEnabled(!verifying_ && !submitting_);
  verify_->setEnabled(!verifying_ && !submitting_);
  verify_->setText(verifying_ ? QStringLiteral("验证中...") : QStringLiteral("验证"));
  applied_->setVisible(appliedCoupon_.has_value());
  couponCheck_->setVisible(appliedCoupon_.has_value());
  if (appliedCoupon_) {
    const Json name = appliedCoupon_->is_object() ? appliedCoupon_->value("name", Json()) : Json();
    applied_->setNote(QStringLiteral("local_offer"),
                      name.is_null() ? QStringLiteral("优惠券已应用") : outside_text::cut(Checkout::textOf(name)),
                      AccountBanner::Tone::success);
  }
  // An answer without methods says so; one that did not come says that, with 重试.
  methodsLoading_->setText(methodsLoaded_ ? QStringLiteral("暂无可用支付方式") : QStringLiteral("加载中..."));
  // Just one of the three parts shows at a time: this text when the list is empty without an
  // error, the failure when it is empty with one, and the chips when there are methods.
  methodsLoading_->setVisible(methods_.empty() && !methodsError_);
  methodsFailure_->setVisible(methods_.empty() && methodsError_.has_value());
  methodsFailure_->setReason(methodsError_.value_or(QString()));
  // methodsError_ is not cleared when a retry starts, so the failure stays in place and is marked
  // busy until the answer comes.
  methodsFailure_->setBusy(methodsRunning_);
  methodChips_->setVisible(!methods_.empty());
  for (size_t i = 0; i < chips_.size(); ++i) {
    const auto id = Checkout::methodId(methods_[i]);
    chips_[i]->setChosen(id && selectedMethodId_ && *id == *selectedMethodId_);
    chips_[i]->setInert(submitting_);
  }
  error_->setVisible(submitError_.has_value());
  if (submitError_)
    error_->setNote(QStringLiteral("error"), *submitError_, AccountBanner::Tone::error);
  pay_->setBusy(submitting_);
  // Nothing to pay with (the methods did not load, or the panel has none): grey
  // and inert. With methods but none chosen it answers "请选择支付方式".
  pay_->setEnabled(!methods_.empty());
}

QCoro::Task<> PurchaseSheet::loadPaymentMethods() {
  if (methodsRunning_) co_return;
  QPointer<PurchaseSheet> self(this);
  methodsRunning_ = true;
  sync();
  std::optional<QString> failure;
  try {
    auto call = UserApi::getPaymentMethods();
    const ApiResponse reply = co_await std::move(call);
    if (!self) co_return;
    failure = account_load::failureOf(reply, account_load::Shape::array);
    // setPaymentMethods() already calls sync(), but methodsRunning_ is still true then. The sync()
    // at the end is needed to clear the busy state.
    if (!failure) setPaymentMethods(reply.data);
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return;
  if (failure) accelLog(QStringLiteral("[购买] 加载支付方式失败: ") + *failure);
  // Methods already shown stay.
  if (methods_.empty()) methodsError_ = failure;
  methodsRunning_ = false;
  sync();
  Q_EMIT methodsLoaded();
}

QCoro::Task<> PurchaseSheet::verifyCoupon() {
  QPointer<PurchaseSheet> self(this);
  const QString code = coupon_->text().trimmed();
  // An empty field is answered without asking the panel, and a coupon applied earlier is dropped
  // with it.
  if (code.isEmpty()) {
    coupon_->setMessage(QStringLiteral("请输入优惠券码"));
    appliedCoupon_.reset();
    sync();
    Q_EMIT couponChecked();
    co_return;
  }
  // The field and the button are disabled while the code is checked, which
  // would pass the keyboard on to the next stop (确认支付, where a second
  // Return pays). It waits on the sheet and comes back where it was.
  QWidget* focused = window()->focusWidget();
  // Only focus in the coupon field or on the check button is moved; focus elsewhere stays where it
  // is.
  QPointer<QWidget> keyboard = focused && (focused == verify_ || coupon_->isAncestorOf(focused)) ? focused : nullptr;
  // Has to come before sync(), which disables the focused widget and would send the focus onward.
  if (keyboard) setFocus(Qt::OtherFocusReason);
  verifying_ = true;
  coupon_->setMessage(std::nullopt);
  sync();
  std::optional<QString> error;
  std::optional<Json> coupon;
  try {
    // A plan without an integer id is sent as 0.
    const ApiResponse reply = co_await UserApi::checkCoupon(code, PlanRules::planId(plan_).value_or(0));
    if (reply.success && reply.data.is_object())
      coupon = reply.data;
    else
      error = Checkout::messageOr(reply, QStringLiteral("优惠券无效"));
  } catch (...) {
    error = QStringLiteral("验证失败");
  }
  if (!self) co_return;
  // After a failed check `coupon` is empty, so this also removes a coupon that was applied before.
  appliedCoupon_ = coupon;
  checkedCode_ = code;
  coupon_->setMessage(error);
  verifying_ = false;
  sync();
  // Comes after sync() because a disabled widget cannot take the focus. It is given back only if
  // the sheet still holds it, so a user who has moved on is not pulled back. The field may also
  // still be disabled, when a payment was started during the check.
  if (keyboard && hasFocus() && keyboard->isEnabled()) keyboard->setFocus(Qt::TabFocusReason);
  Q_EMIT couponChecked();
}

QCoro::Task<> PurchaseSheet::submitAndPay() {
  // A second press while an order is under way must not create another order.
  if (submitting_) co_return;
  QPointer<PurchaseSheet> self(this);
  if (!selectedMethodId_) {
    submitError_ = QStringLiteral("请选择支付方式");
    sync();
    Q_EMIT submitted();
    co_return;
  }
  submitting_ = true;
  submitError_.reset();
  sync();
  const long long planId = PlanRules::planId(plan_).value_or(0);
  // Sent only while applied, which is while the field holds the checked code.
  const QString code = coupon_->text().trimmed();
  std::optional<QString> coupon;
  if (appliedCoupon_ && !code.isEmpty() && code == checkedCode_) coupon = code;
  // The method is copied now, together with the coupon code, so the later steps need nothing from
  // the sheet, which may be gone by then.
  const QString method = QString::number(*selectedMethodId_);
  // A local copy of the opener, since opener_ goes away with the sheet and the page is needed
  // after that.
  QPointer<QWidget> opener = opener_;
  try {
    const ApiResponse order = co_await UserApi::saveOrder(planId, periodKey_, coupon);
    const auto number = Checkout::tradeNumber(order);
    // The throw leads to the catch below, which puts the reason in the red box. No checkout is
    // asked for without a trade number.
    if (!number) throw Checkout::StepFailure(Checkout::orderFailure(order, QStringLiteral("创建订单失败")));
    const QString tradeNo = *number;
    // There is no check of `self` before this step on purpose of use: the order exists at the
    // panel now, and only local values are needed, so the checkout goes on even if the sheet was
    // closed.
    const ApiResponse checkout = co_await UserApi::checkout(tradeNo, method);
    if (!checkout.success || checkout.data.is_null())
      throw Checkout::StepFailure(Checkout::messageOr(checkout, QStringLiteral("获取支付链接失败")));
    // When paymentUrl() finds no address in the data, the data's own text is passed on instead.
    const QString url = Checkout::paymentUrl(checkout.data).value_or(Checkout::textOf(checkout.data));
    if (self) {
      self->submitting_ = false;
      Q_EMIT self->submitted();
      AccountDialogs::closeWith(self);
    }
    // The waiting dialog belongs to the opener page, so it can open after the sheet has closed. If
    // that page is gone too, no dialog opens.
    if (opener) PaymentWaitingDialog::open(opener, PaymentWaitingMember::planPurchase(), tradeNo, url);
    co_return;
  } catch (...) {
    // Reached from a failure in either request. If the order was saved and only the checkout
    // failed, another press starts again from saveOrder().
    if (self) submitError_ = QStringLiteral("支付失败: ") + errorText(std::current_exception());
  }
  if (!self) co_return;
  submitting_ = false;
  sync();
  Q_EMIT submitted();
}
