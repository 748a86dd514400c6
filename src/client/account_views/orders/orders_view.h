#pragma once

// The user's orders as the panel lists them; an order awaiting payment can be
// cancelled, or paid with a method chosen in the payment method dialog, the
// payment followed by the orders member of the payment waiting dialog.

#include <QWidget>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "base/json_io.h"
#include "widgets/navigation/navigator.h"

class QBoxLayout;
class AccountButton;

// Choosing one of the panel's payment methods: the first is chosen at start;
// "确定" answers the chosen `id`, "取消" or a tap outside none.
class PaymentMethodDialog final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  explicit PaymentMethodDialog(Json methods, QWidget* parent = nullptr);
  [[nodiscard]] std::optional<long long> selectedMethodId() const { return selected_; }
  [[nodiscard]] const std::vector<AccountButton*>& rows() const { return rows_; }
  [[nodiscard]] QWidget* confirmButton() const { return confirm_; }
  [[nodiscard]] QWidget* cancelButton() const { return cancel_; }

  // Shows the dialog over `context` and waits for the answer.
  static QCoro::Task<std::optional<long long>> choose(QWidget* context, Json methods);

  void setViewSize(const QSize& size) override;
  QSize sizeHint() const override;

 private:
  void sync();
  Json methods_;
  std::optional<long long> selected_;
  std::vector<AccountButton*> rows_;
  class CommonDialog* dialog_;
  QWidget* confirm_;
  QWidget* cancel_;
};

class OrdersView final : public AccountPage {
  Q_OBJECT
 public:
  explicit OrdersView(bool load = true, QWidget* parent = nullptr);

  // Nothing while a load runs; a failed reload keeps the orders shown and says so.
  QCoro::Task<> loadOrders();
  void applyOrders(Json orders);
  // One flow per order at a time: a press while the order's pay or cancel
  // flow runs does nothing, and that flow's button is busy until it ends.
  QCoro::Task<> goToPay(QString tradeNo);
  QCoro::Task<> cancelOrder(QString tradeNo);

  enum class Flow { pay, cancel };
  // The flow that runs for an order, if any.
  [[nodiscard]] std::optional<Flow> flowOf(const QString& tradeNo) const;

  [[nodiscard]] bool isLoading() const { return loading_; }
  // Why the orders could not be loaded while none came yet; none otherwise.
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const Json& orders() const { return orders_; }
  // The cards built now (those on screen and one beyond each edge), in list order.
  [[nodiscard]] std::vector<QWidget*> cards() const;
  [[nodiscard]] class LazyWidgetList* list() const { return list_; }

 Q_SIGNALS:
  void loaded();
  void flowEnded();
  // An order's flow began or ended.
  void flowsChanged();

 private:
  QCoro::Task<> payFlow(QString tradeNo);
  QCoro::Task<> cancelFlow(QString tradeNo);
  // Runs `flow` as the order's only flow; nothing when one already runs.
  QCoro::Task<> guarded(QString tradeNo, Flow kind, QCoro::Task<> (OrdersView::*flow)(QString));
  QWidget* buildOrderCard(const Json& order);
  void rebuild();
  void sync();

  bool loading_ = true;
  bool running_ = false;
  bool loaded_ = false;
  std::optional<QString> error_;
  Json orders_ = Json::array();
  std::map<QString, Flow> flows_;
  class LazyWidgetList* list_ = nullptr;
  AccountButton* refresh_ = nullptr;
  class LoadFailure* failure_ = nullptr;
};

// Registers the orders page as the route "orders".
void registerOrdersRoute();
