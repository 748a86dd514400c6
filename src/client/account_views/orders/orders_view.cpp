/*
 * Shows the account's orders as a lazily built list of cards, with payment and cancellation for
 * those still unpaid, and holds the dialog that picks a payment method. loadOrders fetches the
 * list into orders_, rebuild makes the list read it again, and sync picks the visible state from
 * loading_, error_ and orders_. The card buttons start goToPay or cancelOrder, which both run
 * through guarded so that an order has at most one flow at a time; flowsChanged then updates the
 * buttons. The coroutines may resume after the page is destroyed, so they test a QPointer before
 * touching members again.
 */
#include "account_views/orders/orders_view.h"

#include <QBoxLayout>
#include <QDateTime>
#include <exception>

#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account_views/account_load.h"
#include "account_views/account_page.h"
#include "account_views/payment/account_dialogs.h"
#include "account_views/payment/checkout.h"
#include "account_views/payment/money.h"
#include "account_views/payment/payment_waiting_dialog.h"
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
#include "widgets/dialog/pull_to_refresh.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/list/controls.h"
#include "widgets/list/lazy_widget_list.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_table.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/account_page_metrics.h"

namespace {

using namespace account_page;

// Reads a creation time in whole seconds since the epoch and writes it in local time; 1700000000
// is 2023-11-14 22:13 in UTC. Money::cents serves here as a number reader, and its result is used
// as seconds. Anything that is not a number, and 0 as well, gives "-".
QString createdText(const Json& value) {
  const auto seconds = value.is_number() ? Money::cents(value) : std::nullopt;
  if (!seconds || *seconds == 0) return QStringLiteral("-");
  return QDateTime::fromSecsSinceEpoch(*seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Each level is tested with is_object first, because value() throws on JSON that is not an object.
// A missing plan or a null name thus ends in the fallback text.
QString planName(const Json& order) {
  const Json plan = order.is_object() ? order.value("plan", Json()) : Json();
  const Json name = plan.is_object() ? plan.value("name", Json()) : Json();
  return name.is_null() ? QStringLiteral("未知套餐") : Checkout::textOf(name);
}

// Just the integer 0 counts as awaiting payment; a missing status, null or the string "0" does
// not. Both the list's row kind and the card's buttons rely on this test, so the two must keep
// using the same one.
bool awaitsPayment(const Json& order) {
  const Json status = order.is_object() ? order.value("status", Json()) : Json();
  return status.is_number_integer() && status.get<long long>() == 0;
}

IconWidget* tintedIcon(const QString& name, int size, AppColorRole color) {
  auto* icon = new IconWidget(name, size);
  onThemeChanged(icon, [icon, color] { icon->setColor(appColors().*color); });
  return icon;
}

}  // namespace

// The first choice is read from methods_ because the parameter has already been moved from. This
// needs methods_ to be declared before selected_, as members are initialised in declaration order.
PaymentMethodDialog::PaymentMethodDialog(Json methods, QWidget* parent)
    : QWidget(parent), methods_(std::move(methods)), selected_(Checkout::firstMethodId(methods_)) {
  setObjectName(QStringLiteral("paymentMethodDialog"));
  std::vector<QWidget*> rows;
  // rows_ gets one button per method in the same order, and sync relies on that by using one index
  // for both. The local rows holds the same buttons as plain widgets for the layout.
  for (const auto& method : methods_) {
    auto* row = new AccountButton(Checkout::methodName(method, QStringLiteral("支付")),
                                  AccountButton::Look::row);
    row->setObjectName(QStringLiteral("methodRow"));
    const auto id = Checkout::methodId(method);
    // A press changes the selection and its mark but does not close the dialog; that is left to
    // the two buttons below.
    connect(row, &QAbstractButton::clicked, this, [this, id] {
      selected_ = id;
      sync();
    });
    rows_.push_back(row);
    rows.push_back(row);
  }
  auto* cancel = new TextButton(QStringLiteral("取消"));
  auto* confirm = new TextButton(QStringLiteral("确定"));
  cancel_ = cancel;
  confirm_ = confirm;
  connect(cancel, &QAbstractButton::clicked, this, [this] { AccountDialogs::closeWith(this); });
  // Confirming with nothing selected closes without a value, just as cancelling does, so choose()
  // returns nothing in both cases. Otherwise the value is a long long, the type choose() reads
  // back; the two must stay the same.
  connect(confirm, &QAbstractButton::clicked, this, [this] {
    if (selected_) AccountDialogs::closeWith(this, *selected_);
    else AccountDialogs::closeWith(this);
  });
  auto* title = Row{
      Spacing{kGap / 2},
      tintedIcon(QStringLiteral("payment"), metrics::kOrdersIcon, &AppColors::text),
      new ThemedLabel(QStringLiteral("选择支付方式"),
                      accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold)),
      Stretch{}}.widget();
  // The dialog gets an empty title because the heading, with its icon, is the first row of the
  // content; the dialog's own title label is hidden below.
  auto* dialog = dialog_ = new CommonDialog(QString(), Column{Spacing{kGap}, title, Space{kGap / 2}, Spacing{kGap / 2 + 2}, rows}.widget(),
                                  {cancel, confirm});
  dialog->titleLabel()->hide();
  Column{dialog}.attachTo(this);
  sync();
}

// This widget is just a wrapper, so the available size and the size hint are passed through to the
// dialog inside it.
void PaymentMethodDialog::setViewSize(const QSize& size) { dialog_->setViewSize(size); }
QSize PaymentMethodDialog::sizeHint() const { return dialog_->sizeHint(); }

// Marks the rows whose id equals the selection. A method without an id is never marked, even while
// nothing is selected, because both optionals must hold a value.
void PaymentMethodDialog::sync() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const auto id = Checkout::methodId(methods_[i]);
    rows_[i]->setChosen(id && selected_ && *id == *selected_);
  }
}

// Resolves with the chosen id, or with nothing when the dialog could not be shown or was closed
// without a value.
QCoro::Task<std::optional<long long>> PaymentMethodDialog::choose(QWidget* context, Json methods) {
  Route* route = AccountDialogs::show(context, new PaymentMethodDialog(std::move(methods)), true);
  if (!route) co_return std::nullopt;
  const std::any value = co_await route->result();
  co_return resultAs<long long>(value);
}

OrdersView::OrdersView(bool load, QWidget* parent) : AccountPage(Place::underBar, parent) {
  setObjectName(QStringLiteral("ordersView"));
  refresh_ = new AccountButton({}, AccountButton::Look::round, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("refreshOrders"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] { runDetached(loadOrders(), QStringLiteral("[订单] 刷新")); });
  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("ordersEmpty"));
  Column{
      Stretch{},
      Item{tintedIcon(QStringLiteral("receipt_long"), metrics::kOrdersEmptyIcon, &AppColors::faint),
           0, Qt::AlignHCenter},
      Item{new ThemedLabel(QStringLiteral("暂无订单记录"),
                           accelText(TextRole::bodyMedium, &AppColors::muted)),
           0, Qt::AlignHCenter},
      Stretch{}}
      .attachTo(empty);
  // The callbacks read orders_ by index whenever the list asks, so replacing orders_ must be
  // followed by rebuild(); rows built earlier would otherwise belong to the old data.
  list_ = new LazyWidgetList(
      {.count = [this] { return static_cast<int>(orders_.size()); },
       .build = [this](int index) { return buildOrderCard(orders_[static_cast<size_t>(index)]); },
       // Cards awaiting payment carry a row of buttons.
       .kind = [this](int index) { return awaitsPayment(orders_[static_cast<size_t>(index)]) ? 1 : 0; }},
      // The keyboard's ring follows the cards' rounded outline, in ink as on the traffic records.
      {.spacing = kGap,
       .margins = QMargins(kInset, kInset, kInset, kInset),
       .maxWidth = metrics::kAccountPageMaxWidth,
       .ringRadius = account_metrics::kCardRadius,
       .ringColor = [] { return appColors().ink; }});
  list_->setObjectName(QStringLiteral("ordersList"));
  QPointer<OrdersView> self(this);
  PullToRefresh::attach(list_, [self]() -> QCoro::Task<> {
    if (self) co_await self->loadOrders();
  });
  failure_ = new LoadFailure(LoadFailure::Place::page, [this] { runDetached(loadOrders(), QStringLiteral("[订单] 重试")); });
  // The order of these calls fixes the numbers used in sync: 0 spinner, 1 empty notice, 2 list, 3
  // failure.
  addState(centredSpinner());
  addState(empty);
  addState(list_);
  addState(failure_);
  placeUnderPageBar(new AccelPageBar(QStringLiteral("订单记录"), {refresh_}));
  // Without a load the page must leave its loading state here, or sync would show the spinner
  // until applyOrders supplies a list.
  if (load) {
    runDetached(loadOrders(), QStringLiteral("[订单] 加载"));
  } else {
    loading_ = false;
  }
  sync();
}

// Fetches the orders and leaves the page in a settled state whether the call answers, is refused
// or throws. Refresh button, pull, retry, a finished cancellation and the payment dialog all come
// through here.
QCoro::Task<> OrdersView::loadOrders() {
  // A call made during a load returns at once, without waiting for that load and without emitting
  // loaded().
  if (running_) co_return;
  QPointer<OrdersView> self(this);
  running_ = true;
  loading_ = true;
  sync();
  std::optional<QString> failure;
  try {
    auto call = UserApi::getOrders();
    const ApiResponse reply = co_await std::move(call);
    if (!self) co_return;
    // An answer whose data is not an array counts as a failure, so orders_ is not replaced by
    // something the list cannot index.
    failure = account_load::failureOf(reply, account_load::Shape::array);
    if (!failure) {
      orders_ = reply.data;
      loaded_ = true;
      rebuild();
    }
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  // Repeated after the try block because an exception skips the test inside it, and everything
  // below uses members.
  if (!self) co_return;
  if (failure) {
    accelLog(QStringLiteral("加载订单失败: ") + *failure);
    // A list already shown stays; the failure is told.
    if (loaded_) AccountDialogs::notify(this, account_load::reloadFailed(*failure), SnackbarTone::failure);
  }
  // error_ is kept just while no list has ever come. A failed first load therefore shows state 3,
  // while a failed reload gives a notice and leaves the earlier list, or the empty notice, in
  // place.
  error_ = loaded_ ? std::nullopt : failure;
  running_ = false;
  loading_ = false;
  sync();
  Q_EMIT loaded();
}

// Takes orders directly instead of fetching them. Anything but an array becomes an empty one,
// which keeps orders_ countable and indexable for the list's callbacks.
void OrdersView::applyOrders(Json orders) {
  orders_ = orders.is_array() ? std::move(orders) : Json::array();
  loading_ = false;
  loaded_ = true;
  error_.reset();
  rebuild();
  sync();
}

void OrdersView::rebuild() { list_->reset(); }

std::vector<QWidget*> OrdersView::cards() const { return list_->rowWidgets(); }

// Loading wins over an error and an error over the content, so a retry after a failure shows the
// spinner again.
void OrdersView::sync() {
  refresh_->setBusy(loading_);
  failure_->setReason(error_.value_or(QString()));
  showState(loading_ ? 0 : error_ ? 3 : orders_.empty() ? 1 : 2);
}

// Builds one card from whatever fields the order has: each is tested before it is read, and a
// missing one reaches its formatter as null. The handlers capture the trade number by value and
// not the order, because orders_ may be replaced while the card lives.
QWidget* OrdersView::buildOrderCard(const Json& order) {
  const Json status = order.is_object() ? order.value("status", Json()) : Json();
  const auto look = Checkout::orderStatus(status);
  // On a constant JSON object operator[] requires the key to exist, so the is_string test through
  // value() has to come first.
  const QString tradeNo = order.is_object() && order.value("trade_no", Json()).is_string()
                              ? QString::fromStdString(order["trade_no"].get<std::string>())
                              : QString();
  // One line, cut with an ellipsis where the card ends.
  auto* name = new TooltipText(planName(order), accelText(TextRole::titleMedium, &AppColors::text, QFont::Bold));
  name->setObjectName(QStringLiteral("orderPlan"));
  auto* amount = new ThemedLabel(Money::format(order.is_object() ? order.value("total_amount", Json()) : Json()),
                                 accelText(TextRole::titleLarge, &AppColors::text, QFont::Bold));
  amount->setObjectName(QStringLiteral("orderAmount"));
  auto* trade = new ThemedLabel(QStringLiteral("订单号: ") + outside_text::cut(tradeNo),
                                accelText(TextRole::bodySmall, &AppColors::muted));
  trade->setObjectName(QStringLiteral("orderTradeNo"));
  // The number comes from the server, so it is drawn as plain text; Qt's automatic detection could
  // otherwise render it as rich text.
  trade->setTextFormat(Qt::PlainText);
  // With an ignored width and no minimum, a long number takes the space that is left and does not
  // push the card wider.
  trade->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  trade->setMinimumWidth(0);
  auto* time = new ThemedLabel(createdText(order.is_object() ? order.value("created_at", Json()) : Json()),
                               accelText(TextRole::bodySmall, &AppColors::muted));
  time->setObjectName(QStringLiteral("orderTime"));
  auto* statusChip = new AccelStatusChip(look.label, look.tone);
  statusChip->setObjectName(QStringLiteral("orderStatus"));
  auto* typeChip = new AccelStatusChip(Checkout::orderType(order.is_object() ? order.value("type", Json()) : Json()),
                                       StatusTone::muted);
  typeChip->setObjectName(QStringLiteral("orderType"));
  QWidget* actions = nullptr;
  if (awaitsPayment(order)) {
    auto* cancel = new AccountButton(QStringLiteral("取消订单"), AccountButton::Look::secondary);
    cancel->setObjectName(QStringLiteral("cancelOrderButton"));
    auto* pay = new AccountButton(QStringLiteral("去支付"), AccountButton::Look::primary);
    pay->setObjectName(QStringLiteral("payOrderButton"));
    connect(cancel, &QAbstractButton::clicked, this,
            [this, tradeNo] { runDetached(cancelOrder(tradeNo), QStringLiteral("[订单] 取消")); });
    connect(pay, &QAbstractButton::clicked, this,
            [this, tradeNo] { runDetached(goToPay(tradeNo), QStringLiteral("[订单] 支付")); });
    // A card built while its order's flow runs, or still shown when it begins or ends.
    const auto showFlow = [this, tradeNo, cancel = QPointer(cancel), pay = QPointer(pay)] {
      // The button whose flow runs shows busy and the other goes inert; with no flow both are
      // released.
      const auto flow = flowOf(tradeNo);
      if (cancel) {
        cancel->setBusy(flow == Flow::cancel);
        cancel->setInert(flow == Flow::pay);
      }
      if (pay) {
        pay->setBusy(flow == Flow::pay);
        pay->setInert(flow == Flow::cancel);
      }
    };
    // The pay button is the context object, so the connection ends when the card is destroyed and
    // rebuilt lists do not pile up handlers.
    connect(this, &OrdersView::flowsChanged, pay, showFlow);
    // A card can be built while its flow is already running, for example after a refresh, and
    // would otherwise look idle until the next signal.
    showFlow();
    actions = Row{Spacing{kGap}, Item{cancel, 1}, Item{pay, 1}}.widget();
  }
  auto* card = new AccelCard;
  card->setObjectName(QStringLiteral("orderCard"));
  Column{Margins{AccelCard::kInset},
         Spacing{kGap},
         Row{Spacing{kGap},
             tintedIcon(QStringLiteral("shopping_bag"), metrics::kOrdersIcon, &AppColors::text),
             Item{name, 1}, statusChip},
         Row{Item{typeChip, 0, Qt::AlignVCenter}, Stretch{}, amount},
         new Divider,
         Row{Spacing{kGap}, Item{trade, 1}, time},
         actions}
      .attachTo(card);
  return card;
}

// Returns the kind of flow running for this order, or nothing when it is idle.
std::optional<OrdersView::Flow> OrdersView::flowOf(const QString& tradeNo) const {
  const auto found = flows_.find(tradeNo);
  if (found == flows_.end()) return std::nullopt;
  return found->second;
}

// Runs one flow for an order and keeps flows_ true to it from start to end. The entry is set
// before the flow starts and removed after it finishes or throws, with flowsChanged emitted both
// times.
QCoro::Task<> OrdersView::guarded(QString tradeNo, Flow kind, QCoro::Task<> (OrdersView::*flow)(QString)) {
  // The limit is per trade number and covers both kinds: while order A is being paid, cancelling A
  // does nothing, but cancelling B still starts.
  if (flowOf(tradeNo)) co_return;
  QPointer<OrdersView> self(this);
  flows_[tradeNo] = kind;
  Q_EMIT flowsChanged();
  // The exception is held until the entry is removed; letting it pass at once would leave the
  // order's buttons blocked.
  std::exception_ptr failure;
  try {
    auto run = (this->*flow)(tradeNo);
    co_await std::move(run);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    flows_.erase(tradeNo);
    Q_EMIT flowsChanged();
    Q_EMIT flowEnded();
  }
  // Passed on even when the page is gone, which is possible because failure lives in the
  // coroutine's frame and not in the page.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> OrdersView::goToPay(QString tradeNo) {
  auto flow = guarded(std::move(tradeNo), Flow::pay, &OrdersView::payFlow);
  co_await std::move(flow);
}

QCoro::Task<> OrdersView::cancelOrder(QString tradeNo) {
  auto flow = guarded(std::move(tradeNo), Flow::cancel, &OrdersView::cancelFlow);
  co_await std::move(flow);
}

// Fetches the methods, lets the user pick one, requests the checkout and opens the waiting dialog.
// Run it through goToPay, since it does not itself guard against a second start.
QCoro::Task<> OrdersView::payFlow(QString tradeNo) {
  QPointer<OrdersView> self(this);
  Json methods = Json::array();
  std::optional<QString> failure;
  try {
    auto call = UserApi::getPaymentMethods();
    const ApiResponse reply = co_await std::move(call);
    failure = account_load::failureOf(reply, account_load::Shape::array);
    if (!failure) methods = reply.data;
  } catch (...) {
    failure = account_load::failureOf(std::current_exception());
  }
  // One test serves both outcomes of the try block, as the code inside it touches just local
  // variables after the wait.
  if (!self) co_return;
  // A press that opens nothing says why.
  if (failure) {
    accelLog(QStringLiteral("加载支付方式失败: ") + *failure);
    AccountDialogs::notify(this, QStringLiteral("获取支付方式失败: ") + *failure, SnackbarTone::failure);
    co_return;
  }
  if (methods.empty()) {
    AccountDialogs::notify(this, QStringLiteral("暂无可用支付方式"), SnackbarTone::failure);
    co_return;
  }
  const auto method = co_await PaymentMethodDialog::choose(this, methods);
  // Closing the method dialog without a choice ends the flow silently, as nothing has failed.
  if (!self || !method) co_return;
  const ApiResponse reply = co_await UserApi::checkout(tradeNo, QString::number(*method));
  if (!self) co_return;
  // A success without data has no link to open, so it is reported like a refusal.
  if (reply.success && !reply.data.is_null()) {
    const QString url = Checkout::paymentUrl(reply.data).value_or(Checkout::textOf(reply.data));
    // The dialog is opened but not awaited, so the flow ends here and the card's buttons are free
    // again while it is on screen. Its callback reloads the orders if the page still exists.
    PaymentWaitingDialog::open(this, PaymentWaitingMember::orders(), tradeNo, url, [self]() -> QCoro::Task<> {
      if (self) co_await self->loadOrders();
    });
  } else {
    AccountDialogs::notify(this, Checkout::messageOr(reply, QStringLiteral("获取支付链接失败")), SnackbarTone::failure);
  }
}

QCoro::Task<> OrdersView::cancelFlow(QString tradeNo) {
  QPointer<OrdersView> self(this);
  const auto yes = co_await AccountDialogs::confirm(this, QStringLiteral("取消订单"), QStringLiteral("确定要取消该订单吗？"),
                                                    QStringLiteral("取消"), QStringLiteral("确定"));
  // A confirmation closed without an answer counts as no, so the order is left alone.
  if (!self || !yes.value_or(false)) co_return;
  const ApiResponse reply = co_await UserApi::cancelOrder(tradeNo);
  if (!self) co_return;
  if (reply.success) {
    AccountDialogs::notify(this, QStringLiteral("订单已取消"), SnackbarTone::success);
    // The card keeps its old status until this reload replaces the list. The flow lasts until
    // then, so the cancel button stays busy during the reload.
    co_await loadOrders();
  } else {
    AccountDialogs::notify(this, Checkout::messageOr(reply, QStringLiteral("取消失败")), SnackbarTone::failure);
  }
}

// Makes the page reachable under the route name "orders"; a page opened this way starts loading at
// once.
void registerOrdersRoute() {
  Navigation::registerRoute(QStringLiteral("orders"), [](QWidget* parent) -> QWidget* { return new OrdersView(true, parent); });
}
