#pragma once

// Buying a reset of the used traffic for the current plan: a confirmation,
// the reset order, the payment sheet with the amount and the methods, then
// the traffic-reset member of the payment waiting dialog. After the payment
// the opener reloads its data and the subscription is imported again.
//
//   // the traffic card's "流量重置" button on the user centre:
//   runDetached(TrafficReset::showResetTrafficConfirmDialog(this, subscription, [self] { return self->loadUserData(); }), ...);

#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_views/payment/payment_waiting_dialog.h"
#include "base/json_io.h"

class AccountButton;
class ThemedLabel;

namespace TrafficReset {

using FollowUp = PaymentWaitingDialog::FollowUp;

// From the traffic card: the subscription's `plan_id`, the question, then createResetTrafficOrder.
QCoro::Task<> showResetTrafficConfirmDialog(QWidget* host, Json subscription, FollowUp reloadUserData);
// The reset order, its payment methods and amount, and the payment sheet; resolves when the sheet closes.
QCoro::Task<> createResetTrafficOrder(QWidget* host, long long planId, FollowUp reloadUserData);
// The amount's text: cents of a number or a numeric text, else ¥0.00.
[[nodiscard]] QString formatMoney(const Json& amount);

}  // namespace TrafficReset

class ResetTrafficPaymentSheet final : public QWidget {
  Q_OBJECT
 public:
  ResetTrafficPaymentSheet(QString tradeNo, Json totalAmount, Json paymentMethods, TrafficReset::FollowUp onPaymentSuccess,
                           QWidget* opener, QWidget* parent = nullptr);

  QCoro::Task<> handlePayment();
  void selectMethod(long long id);

  [[nodiscard]] std::optional<long long> selectedMethodId() const { return selectedMethodId_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] QString amountText() const;
  [[nodiscard]] const std::vector<AccountButton*>& methodRows() const { return rows_; }
  [[nodiscard]] AccountButton* confirmButton() const { return confirm_; }

 Q_SIGNALS:
  void paymentEnded();

 private:
  void sync();

  QString tradeNo_;
  Json methods_;
  TrafficReset::FollowUp onPaymentSuccess_;
  QPointer<QWidget> opener_;
  std::optional<long long> selectedMethodId_;
  bool processing_ = false;
  ThemedLabel* amount_ = nullptr;
  std::vector<AccountButton*> rows_;
  AccountButton* confirm_ = nullptr;
};
