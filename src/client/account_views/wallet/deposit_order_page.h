#pragma once

// The page of a new top-up order: its amount, status and trade number, the
// panel's payment methods, and "立即支付", which checks the order out and
// follows the payment in the wallet member of the payment waiting dialog.
// After a payment it runs its success callback and closes.

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "account_views/payment/payment_waiting_dialog.h"
#include "base/json_io.h"

class AccountButton;
class AccelStatusChip;
class ThemedLabel;
class QBoxLayout;

class DepositOrderPage final : public AccountPage {
  Q_OBJECT
 public:
  // `amountCents`: the top-up the wallet ordered.
  DepositOrderPage(QString tradeNo, long long amountCents, std::optional<QString> currencySymbol,
                   PaymentWaitingDialog::FollowUp onSuccess, bool load = true, QWidget* parent = nullptr);

  // Nothing while a load runs.
  QCoro::Task<> loadData();
  void applyData(const std::optional<Json>& order, const Json& methods);
  QCoro::Task<> handlePayment();
  void selectMethod(long long id);

  [[nodiscard]] bool isLoading() const { return loading_; }
  // Why the order's detail and the payment methods could not be loaded while none came.
  [[nodiscard]] const std::optional<QString>& orderError() const { return orderError_; }
  [[nodiscard]] const std::optional<QString>& methodsError() const { return methodsError_; }
  [[nodiscard]] std::optional<long long> selectedMethodId() const { return selectedMethodId_; }
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] const std::vector<AccountButton*>& methodTiles() const { return tiles_; }
  [[nodiscard]] AccountButton* payButton() const { return pay_; }
  [[nodiscard]] PaymentWaitingDialog* waitingDialog() const { return waiting_; }

 Q_SIGNALS:
  void loaded();
  void paymentEnded();

 private:
  QWidget* orderCard();
  QWidget* methodCard();
  void sync();

  QString tradeNo_;
  long long amountCents_;
  std::optional<QString> currencySymbol_;
  PaymentWaitingDialog::FollowUp onSuccess_;
  bool loading_ = true;
  bool running_ = false;
  std::optional<Json> order_;
  std::optional<QString> orderError_;
  Json methods_ = Json::array();
  bool methodsLoaded_ = false;
  std::optional<QString> methodsError_;
  std::optional<long long> selectedMethodId_;
  bool paying_ = false;

  ThemedLabel* amountLabel_ = nullptr;
  AccelStatusChip* status_ = nullptr;
  ThemedLabel* methodsLoading_ = nullptr;
  class LoadFailure* orderFailure_ = nullptr;
  class LoadFailure* methodsFailure_ = nullptr;
  QWidget* methodList_ = nullptr;
  std::vector<AccountButton*> tiles_;
  AccountButton* pay_ = nullptr;
  QPointer<PaymentWaitingDialog> waiting_;
};
