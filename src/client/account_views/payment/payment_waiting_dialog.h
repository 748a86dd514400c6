#pragma once

// The dialog that follows a checked-out order to its payment: it opens the
// payment link in the browser, asks the panel for the order's status at the
// member's interval, and when the order is paid closes and runs the opener's
// follow-up, once. Four pages use it, each with its member's row of texts
// and rules (plan purchase, orders page, wallet top-up, traffic reset).
//
//   PaymentWaitingDialog::open(this, PaymentWaitingMember::orders(), tradeNo, url, [self] { ... });

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "base/json_io.h"
#include "widgets/navigation/navigator.h"

class CommonDialog;
class ThemedLabel;
class QTimer;
class AccountButton;
class TextButton;
class CircularProgressIndicator;
class IconWidget;

struct PaymentWaitingMember {
  enum class Kind { planPurchase, orders, walletDeposit, trafficReset };
  Kind kind = Kind::planPurchase;
  // GET /user/order/detail (else /user/order/check).
  bool detailRequest = false;
  std::chrono::milliseconds interval{5000};
  // Timer-driven checks before "轮询超时，请手动检查"; 0: no limit.
  int pollLimit = 0;
  std::set<long long> paid;
  // A cancelled order (2) stops the polling.
  bool stopOnCancel = true;
  std::optional<QString> firstMessage;
  QString successMessage;
  QString successTitle;
  QString hint;
  QString reopenText;
  QString cancelText;
  // The check button under the reopen button (plan purchase) or the action button (orders).
  enum class ManualCheck { none, button, action };
  ManualCheck manualCheck = ManualCheck::none;
  // The log line's start for a failed check; empty: failures are ignored.
  QString checkErrorLog;

  [[nodiscard]] static PaymentWaitingMember planPurchase();
  [[nodiscard]] static PaymentWaitingMember orders();
  [[nodiscard]] static PaymentWaitingMember walletDeposit();
  [[nodiscard]] static PaymentWaitingMember trafficReset();
};

class PaymentWaitingDialog final : public QWidget, public ViewSizeAware {
  Q_OBJECT
 public:
  // The opener's follow-up after a payment; it completes when its work is done.
  using FollowUp = std::function<QCoro::Task<>()>;

  PaymentWaitingDialog(PaymentWaitingMember member, QString tradeNo, QString paymentUrl, FollowUp onPaymentSuccess,
                       QWidget* parent = nullptr);
  ~PaymentWaitingDialog() override;

  // Shows the member's dialog over `context` (a tap outside does not close it)
  // and returns at once; null without a navigator.
  static PaymentWaitingDialog* open(QWidget* context, PaymentWaitingMember member, QString tradeNo, QString paymentUrl,
                                    FollowUp onPaymentSuccess = {});

  // After a payment of the plan-purchase and orders members: the account home
  // and the subscription import. Tests replace the import.
  static void setImportStarter(std::function<void()> starter);
  // Starts the subscription import without waiting for it.
  static void startSubscriptionImport();

  // One timer tick (the timer calls it at the member's interval).
  void tick();
  // Asks the panel once, unless a request is in flight or the order is paid.
  QCoro::Task<> checkOrderStatus();
  // Closes the dialog and runs the member's follow-up; acts once.
  QCoro::Task<> handlePaymentSuccess();

  [[nodiscard]] const PaymentWaitingMember& member() const { return member_; }
  [[nodiscard]] QString statusMessage() const;
  [[nodiscard]] bool isSuccess() const { return success_; }
  [[nodiscard]] bool isChecking() const { return checking_; }
  [[nodiscard]] bool polling() const;
  [[nodiscard]] int pollCount() const { return pollCount_; }
  [[nodiscard]] QWidget* reopenButton() const;
  [[nodiscard]] QWidget* checkButton() const;
  [[nodiscard]] QWidget* cancelButton() const;
  [[nodiscard]] QWidget* doneButton() const;

  void setViewSize(const QSize& size) override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  // A status reply was read (or failed); tests wait for it.
  void checked();
  void followedUp();

 private:
  void openPaymentUrl();
  void stopTimer();
  void sync();
  void close();

  PaymentWaitingMember member_;
  QString tradeNo_;
  QString paymentUrl_;
  FollowUp onPaymentSuccess_;
  QTimer* timer_;
  bool checking_ = false;
  bool success_ = false;
  bool handled_ = false;
  std::optional<QString> statusMessage_;
  int pollCount_ = 0;

  CommonDialog* dialog_ = nullptr;
  CircularProgressIndicator* ring_ = nullptr;
  IconWidget* tick_ = nullptr;
  class AccountBanner* statusBox_ = nullptr;
  QWidget* hint_ = nullptr;
  AccountButton* reopen_ = nullptr;
  AccountButton* check_ = nullptr;
  TextButton* cancel_ = nullptr;
  TextButton* done_ = nullptr;
  ThemedLabel* title_ = nullptr;
};
