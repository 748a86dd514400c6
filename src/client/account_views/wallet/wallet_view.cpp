/*
 * Shows the account balance, the automatic renewal switch and the top-up buttons, and runs the
 * requests behind them. Answers go from loadData() through applyData() into plain fields, and
 * sync() alone carries those fields to the widgets, so a change of state is always a field write
 * followed by sync(). A top-up runs from a preset or the custom amount dialog into
 * handleDeposit(), which asks, creates the order and opens its page; that page's success callback
 * leads back to loadData(). The coroutines keep a QPointer to the page and test it after a wait
 * before touching members, because the page can be destroyed meanwhile.
 */
#include "account_views/wallet/wallet_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/account_text.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_views/wallet/deposit_order_page.h"
#include "account_widgets/account_banner.h"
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
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

// The six presets fill two rows: index 4 lands in row 4 / 3 = 1, column 4 % 3 = 1.
constexpr int kColumns = 3;

ThemedLabel* walletViewLabel(const QString& text, TextRole role, AppColorRole color, std::optional<QFont::Weight> weight = {}) {
  return new ThemedLabel(text, accelText(role, color, weight));
}

// A top-up as the question names it: whole units bare ("¥20").
QString walletAmountText(long long cents, const QString& symbol) {
  // Only an amount without odd cents may take the integer division: 2000 gives 20, while 2050
  // would lose its 50 here and goes to Money::text instead.
  if (cents % 100 == 0) return symbol + QString::number(cents / 100);
  return Money::text(cents, symbol);
}

}  // namespace

WalletView::WalletView(bool load, QWidget* parent) : AccountPage(Place::underBar, parent) {
  setObjectName(QStringLiteral("walletView"));
  refresh_ = new AccountButton({}, AccountButton::Look::round, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("refreshWallet"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] { runDetached(loadData(), QStringLiteral("[钱包] 刷新")); });
  auto* loading = centredSpinner();
  auto* column = new QWidget;
  Column{Spacing{kInset}, balanceCard(), depositCard(), Stretch{}}.attachTo(column);
  // The order of the addState() calls matters: the spinner becomes state 0 and the scrolled cards
  // state 1, the indices sync() passes to showState().
  addState(loading);
  auto* scroll = scrolling(column);
  scroll->setObjectName(QStringLiteral("walletScroll"));
  // The refresh callback holds a guarded pointer rather than `this`, so a pull that arrives after
  // the page is gone does nothing.
  QPointer<WalletView> self(this);
  scroll->setOnRefresh([self]() -> QCoro::Task<> {
    if (self) co_await self->loadData();
  });
  addState(scroll);
  placeUnderPageBar(new AccelPageBar(QStringLiteral("我的钱包"), {refresh_}));
  if (load) {
    runDetached(loadData(), QStringLiteral("[钱包] 加载"));
  } else {
    // loading_ starts out true, so without a load it has to be cleared here or the page would stay
    // on the spinner. The cards then show the field defaults until applyData() is called.
    loading_ = false;
  }
  // Must come after both cards are built, since it writes to the labels, switch and buttons they
  // create. The preset buttons have no caption before the first sync().
  sync();
}

QWidget* WalletView::balanceCard() {
  balanceLabel_ = walletViewLabel(QString(), TextRole::displaySmall, &AppColors::success, QFont::Bold);
  balanceLabel_->setObjectName(QStringLiteral("balanceText"));
  switch_ = new CommonSwitch(false, [this](bool on) {
    // A toggle that comes while a change is still pending is dropped, so two renewal requests
    // cannot overlap and answer in the wrong order.
    if (!updatingRenewal_) runDetached(updateAutoRenewal(on), QStringLiteral("[钱包] 自动续费"));
  });
  switch_->setObjectName(QStringLiteral("autoRenewalSwitch"));
  // Without an answer the card says so in place of a balance and a switch.
  balanceBody_ = Column{Spacing{kGap},
                        balanceLabel_,
                        walletViewLabel(QStringLiteral("可用于购买套餐和续费"), TextRole::bodySmall, &AppColors::muted),
                        new Divider,
                        Row{Spacing{kGap},
                            Item{Column{Spacing{2},
                                        walletViewLabel(QStringLiteral("自动续费"), TextRole::titleSmall,
                                                        &AppColors::text, QFont::DemiBold),
                                        walletViewLabel(QStringLiteral("套餐到期时自动使用余额续费"),
                                                        TextRole::bodySmall, &AppColors::muted)}
                                     .widget(),
                                 1},
                            Item{switch_, 0, Qt::AlignVCenter}}}
                     .widget();
  // Takes the place of balanceBody_ when no complete balance has ever loaded; sync() shows one or
  // the other. Its retry runs the same loadData() as the refresh button.
  failure_ = new LoadFailure(LoadFailure::Place::inset, [this] { runDetached(loadData(), QStringLiteral("[钱包] 重试")); });
  auto* card = new AccelCard;
  Column{Margins{AccelCard::kInset + 4},
         Spacing{kGap},
         Row{Spacing{kGap},
             new AccelBadge(QStringLiteral("account_balance_wallet"), metrics::kWalletBadge, true),
             walletViewLabel(QStringLiteral("账户余额"), TextRole::titleMedium, &AppColors::text,
                             QFont::Bold),
             Stretch{}},
         balanceBody_,
         failure_}
      .attachTo(card);
  return card;
}

QWidget* WalletView::depositCard() {
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(metrics::kWalletAmountGap);
  for (size_t i = 0; i < kPresetAmounts.size(); ++i) {
    const int amount = kPresetAmounts[i];
    auto* button = new AccountButton(QString(), AccountButton::Look::chip);
    button->setObjectName(QStringLiteral("amountButton"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(metrics::kWalletAmountHeight);
    // Presets are whole units but handleDeposit() takes cents, so 50 is sent as 5000. `amount` is
    // captured by value because it ends with this turn of the loop.
    connect(button, &QAbstractButton::clicked, this,
            [this, amount] { runDetached(handleDeposit(amount * 100LL), QStringLiteral("[钱包] 充值")); });
    // Kept in the order of kPresetAmounts: sync() uses one index for both when it writes the
    // captions.
    amountButtons_.push_back(button);
    layout->addWidget(button, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
  }
  auto* custom = new AccountButton(QStringLiteral("自定义金额"), AccountButton::Look::secondary);
  custom->setObjectName(QStringLiteral("customAmountButton"));
  custom_ = custom;
  connect(custom, &QAbstractButton::clicked, this,
          [this] { runDetached(showCustomAmountDialog(), QStringLiteral("[钱包] 自定义金额")); });
  auto* card = new AccelCard;
  Column{
      Margins{AccelCard::kInset + 4},
      Spacing{kGap},
      Row{Spacing{kGap}, new AccelBadge(QStringLiteral("add_card"), metrics::kWalletBadge, false),
          walletViewLabel(QStringLiteral("账户充值"), TextRole::titleMedium, &AppColors::text,
                          QFont::Bold),
          Stretch{}},
      new AccountBanner(AccountBanner::Look::note, AccountBanner::Tone::neutral,
                        QStringLiteral("info"),
                        QStringLiteral("充值后的余额将立即到账，可用于购买套餐服务")),
      grid,
      custom}
      .attachTo(card);
  return card;
}

QString WalletView::currencySymbol() const { return currencySymbol_.value_or(Money::kYuan); }
QString WalletView::balanceText() const { return balanceLabel_->text(); }

// Brings all widgets in line with the fields and changes no field itself, so it can be called
// again at any time once the cards exist.
void WalletView::sync() {
  showState(loading_ ? 0 : 1);
  balanceBody_->setVisible(!error_);
  failure_->setVisible(error_.has_value());
  failure_->setReason(error_.value_or(QString()));
  refresh_->setBusy(loading_);
  balanceLabel_->setText(Money::text(balance_, currencySymbol()));
  // autoRenewal_ changes only through loaded data or an accepted request, so the switch shows the
  // old value while a request is pending and falls back to it after a refusal.
  switch_->setValue(autoRenewal_);
  switch_->setEnabled(!updatingRenewal_);
  for (size_t i = 0; i < amountButtons_.size(); ++i) {
    // The vector is typed QWidget*, and this cast relies on depositCard() being the only place
    // that fills it, with AccountButton objects.
    auto* button = static_cast<AccountButton*>(amountButtons_[i]);
    // Captions are rebuilt here because the symbol may arrive or change with a load: with "$" the
    // third button reads "$50".
    button->setText(currencySymbol() + QString::number(kPresetAmounts[i]));
    button->setAccessibleName(button->text());
  }
}

// Takes either half alone: an `info` that is not an object leaves balance and renewal as they
// were, and an empty `config` leaves the symbol. loadData() uses this to apply its two answers one
// at a time.
void WalletView::applyData(const Json& info, const std::optional<Json>& config) {
  if (info.is_object()) {
    const Json balance = info.value("balance", Json(0));
    // A missing balance counts as 0, but null, text or a fraction such as 20.5 throws. That
    // happens before any field is written, and loadData() turns the exception into its failure
    // reason.
    if (!balance.is_number_integer()) throw std::runtime_error("余额不是整数");
    balance_ = balance.get<long long>();
    const Json renewal = info.value("auto_renewal", Json());
    // Only the number 1 means on; a missing value, the text "1" and the boolean true all read as
    // off.
    autoRenewal_ = renewal.is_number() && renewal == Json(1);
  }
  if (config) {
    const Json symbol = config->is_object() ? config->value("currency_symbol", Json()) : Json();
    // The symbol is cut to a fixed length before it reaches captions and dialogs. A config without
    // a text symbol clears the stored one, and currencySymbol() then falls back to the yuan sign.
    currencySymbol_ = symbol.is_string() ? std::optional(outside_text::cut(QString::fromStdString(symbol.get<std::string>()),
                                                                           account_text::kSymbolLength))
                                         : std::nullopt;
  }
  sync();
}

QCoro::Task<> WalletView::loadData() {
  // running_ is separate from loading_ because loading_ is already true before the first load and
  // would block it. The refresh button, the pull and the retry may all call at once; the later
  // calls return without waiting for the running load.
  if (running_) co_return;
  QPointer<WalletView> self(this);
  running_ = true;
  loading_ = true;
  sync();
  std::optional<QString> failure;
  try {
    // Both calls are made before the first wait, so the requests can overlap instead of adding up
    // their delays.
    auto infoCall = UserApi::getUserInfo();
    auto configCall = UserApi::getCommConfig();
    const ApiResponse info = co_await std::move(infoCall);
    const ApiResponse config = co_await std::move(configCall);
    if (!self) co_return;
    // The balance and its currency come from both answers.
    failure = account_load::failureOf(info, account_load::Shape::object);
    // Each good answer is applied even if the other failed. If only the config fails, balance_ is
    // already updated, but its reason becomes `failure`; if both fail, the user info's reason is
    // the one kept.
    if (!failure) {
      applyData(info.data, std::nullopt);
      infoLoaded_ = true;
    }
    const auto configFailure = account_load::failureOf(config, account_load::Shape::object);
    if (!configFailure) {
      applyData(Json(), config.data);
      configLoaded_ = true;
    } else if (!failure) {
      failure = configFailure;
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  if (!self) co_return;
  // The two flags are never cleared, and they may be set by different loads: user info from the
  // first and config from a retry together count as shown.
  const bool shown = infoLoaded_ && configLoaded_;
  if (failure) {
    accelLog(QStringLiteral("加载钱包数据失败: ") + *failure);
    // A balance already shown stays; the failure is told.
    if (shown) AccountDialogs::notify(this, account_load::reloadFailed(*failure), SnackbarTone::failure);
  }
  // Before both answers have come once, the failure replaces the balance, since an amount without
  // its currency would mislead. Afterwards error_ stays empty and a failed reload is only
  // announced.
  error_ = shown ? std::nullopt : failure;
  // Both flags are cleared before sync(), so the spinner and the busy button end with this load,
  // and before loaded(), so a listener may start another.
  running_ = false;
  loading_ = false;
  sync();
  Q_EMIT loaded();
}

QCoro::Task<> WalletView::updateAutoRenewal(bool on) {
  QPointer<WalletView> self(this);
  // The switch is off while the panel answers, and the toolkit hands its
  // keyboard on to the next part; it gets it back if nothing else took it.
  const bool switchHadKeys = switch_->hasFocus();
  updatingRenewal_ = true;
  sync();
  // Read after sync() has disabled the switch, so it names the widget that received the focus. A
  // different widget at the end means the user moved on, and the focus is left there.
  const QPointer<QWidget> handedTo = QApplication::focusWidget();
  try {
    const ApiResponse reply = co_await UserApi::updateAutoRenewal(on);
    if (!self) co_return;
    if (reply.success) {
      autoRenewal_ = on;
      AccountDialogs::notify(this, on ? QStringLiteral("已开启自动续费") : QStringLiteral("已关闭自动续费"),
                             SnackbarTone::success);
    } else {
      AccountDialogs::notify(this, Checkout::messageOr(reply, QStringLiteral("设置失败")), SnackbarTone::failure);
    }
  } catch (...) {
    const QString reason = errorText(std::current_exception());
    accelLog(QStringLiteral("更新自动续费设置失败: ") + reason);
    // The switch goes back to what the panel holds, and says why.
    AccountDialogs::notify(self, QStringLiteral("设置失败: ") + reason, SnackbarTone::failure);
  }
  if (!self) co_return;
  updatingRenewal_ = false;
  sync();
  // Has to follow the sync() that enables the switch again, because Qt ignores setFocus() on a
  // disabled widget.
  if (switchHadKeys && QApplication::focusWidget() == handedTo) switch_->setFocus(Qt::TabFocusReason);
  Q_EMIT renewalUpdated();
}

QCoro::Task<> WalletView::showCustomAmountDialog() {
  QPointer<WalletView> self(this);
  auto* field = new AuthInput({.hint = QStringLiteral("请输入充值金额"),
                               .icon = QStringLiteral("payments"),
                               .keys = AuthInput::Options::Keys::amount,
                               .trailing = walletViewLabel(QStringLiteral("元"), TextRole::bodyMedium, &AppColors::muted)});
  field->setObjectName(QStringLiteral("customAmountField"));
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* confirm = new TextButton(QStringLiteral("确认"));
  confirm->setObjectName(QStringLiteral("confirmAmount"));
  auto* content = Column{Spacing{kGap / 2}, walletViewLabel(QStringLiteral("充值金额"), TextRole::labelMedium, &AppColors::muted),
                         Row{Spacing{kGap / 2}, walletViewLabel(currencySymbol(), TextRole::titleMedium, &AppColors::text, QFont::Bold),
                             Item{field, 1}}}
                      .widget();
  auto* dialog = new CommonDialog(QStringLiteral("自定义充值金额"), content, {cancel, confirm});
  dialog->setObjectName(QStringLiteral("customAmountDialog"));
  // Closes without a value, so the waiting coroutine finds no amount and orders nothing.
  connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { AccountDialogs::closeWith(dialog); });
  // Shared by the confirm button and the field's submitted signal, so both check the input alike.
  // The raw pointers hold because both connections use the dialog as context and end with it.
  auto submit = [dialog, field] {
    // The wallet tops up whole amounts: anything else, decimals included, is refused.
    const auto amount = account_text::parseWholeUnits(field->text());
    if (!amount) {
      AccountDialogs::notify(dialog, QStringLiteral("请输入有效金额"));
      return;
    }
    // The amount travels as the route's result and reaches handleDeposit(), which takes cents,
    // without any further scaling.
    AccountDialogs::closeWith(dialog, *amount);
  };
  connect(confirm, &QAbstractButton::clicked, dialog, submit);
  connect(field, &AuthInput::submitted, dialog, submit);
  Route* route = AccountDialogs::show(this, dialog, true);
  if (!route) co_return;
  field->editor()->setFocus();
  const std::any value = co_await route->result();
  // Closing the dialog in any way that leaves no long long result gives an empty amount and ends
  // here without an order.
  const auto amount = resultAs<long long>(value);
  if (!self || !amount) co_return;
  co_await handleDeposit(*amount);
}

// Emits depositEnded() once on each path where the page survives: after a refusal, after a failed
// order, or just before the order page opens.
QCoro::Task<> WalletView::handleDeposit(long long cents) {
  QPointer<WalletView> self(this);
  const QString symbol = currencySymbol();
  const auto yes = co_await AccountDialogs::confirm(this, QStringLiteral("确认充值"),
                                                    QStringLiteral("确定要充值 ") + walletAmountText(cents, symbol) +
                                                        QStringLiteral(" 吗？"),
                                                    QStringLiteral("取消"), QStringLiteral("确认充值"));
  if (!self) co_return;
  // A question closed without an answer counts as a no.
  if (!yes.value_or(false)) {
    Q_EMIT depositEnded();
    co_return;
  }
  // Held by QPointer because the progress route may be gone before the request answers.
  QPointer<Route> progress = AccountDialogs::showProgress(this, QStringLiteral("正在创建订单..."));
  std::optional<QString> tradeNo;
  try {
    const ApiResponse reply = co_await UserApi::saveDepositOrder(cents);
    // The ring that was opened is closed in every case.
    AccountDialogs::close(progress);
    tradeNo = Checkout::tradeNumber(reply);
    if (!tradeNo)
      AccountDialogs::notify(self, Checkout::orderFailure(reply, QStringLiteral("创建充值订单失败")), SnackbarTone::failure);
  } catch (...) {
    AccountDialogs::close(progress);
    AccountDialogs::notify(self, QStringLiteral("创建订单失败: ") + errorText(std::current_exception()), SnackbarTone::failure);
  }
  // Tested only now because the progress ring must be closed even when the wallet page no longer
  // exists.
  if (!self) co_return;
  if (tradeNo) {
    // The raw optional is passed on rather than currencySymbol(), so the order page can tell an
    // unknown symbol from a loaded one. The callback reloads the balance after a payment, if the
    // wallet is still there.
    auto* page = new DepositOrderPage(*tradeNo, cents, currencySymbol_, [self]() -> QCoro::Task<> {
      if (self) co_await self->loadData();
    });
    // Emitted before the wait on the order page, while this page is known to exist. Nothing
    // touches a member after push(), so no further test of `self` is needed.
    Q_EMIT depositEnded();
    co_await BaseNavigator::push<bool>(this, page);
    co_return;
  }
  Q_EMIT depositEnded();
}

void registerWalletRoutes() {
  // One factory serves both route names, and each page it builds starts loading at once.
  auto wallet = [](QWidget* parent) -> QWidget* { return new WalletView(true, parent); };
  Navigation::registerRoute(QStringLiteral("wallet"), wallet);
  Navigation::registerRoute(QStringLiteral("deposit"), wallet);
}
