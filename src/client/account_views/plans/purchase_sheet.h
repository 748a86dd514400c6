#pragma once

// The sheet that buys a plan: the plan and period with the price, a coupon
// checked at the panel (the discounted price shown beside the struck one),
// the panel's payment methods, then the order, its checkout and the payment
// waiting dialog. A failed step shows in the red box and keeps the sheet open.

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json_io.h"

class AccountButton;
class AccountBanner;
class AuthInput;
class AuthTextButton;
class ThemedLabel;
class QBoxLayout;

class PurchaseSheet final : public QWidget {
  Q_OBJECT
 public:
  // `opener`: the page the payment waiting dialog opens over once the sheet is closed.
  PurchaseSheet(Json plan, QString periodKey, QString periodName, Json price, QWidget* opener,
                bool loadMethods = true, QWidget* parent = nullptr);

  QCoro::Task<> loadPaymentMethods();
  QCoro::Task<> verifyCoupon();
  QCoro::Task<> submitAndPay();

  // The payable price in cents.
  [[nodiscard]] long long discountedPrice() const;
  void setPaymentMethods(Json methods);
  void setCoupon(Json coupon);

  [[nodiscard]] AuthInput* couponField() const { return coupon_; }
  // The green check at the coupon field's end, shown while a coupon is applied.
  [[nodiscard]] QWidget* couponCheck() const;
  [[nodiscard]] std::optional<QString> couponError() const;
  [[nodiscard]] std::optional<QString> submitError() const { return submitError_; }
  // Why the payment methods could not be loaded while none are shown.
  [[nodiscard]] const std::optional<QString>& methodsError() const { return methodsError_; }
  [[nodiscard]] const std::optional<Json>& appliedCoupon() const { return appliedCoupon_; }
  [[nodiscard]] std::optional<long long> selectedMethodId() const { return selectedMethodId_; }
  void selectMethod(long long id);
  [[nodiscard]] QString priceText() const;
  [[nodiscard]] QString struckPriceText() const;
  [[nodiscard]] QString periodText() const;
  [[nodiscard]] AccountButton* payButton() const { return pay_; }

 Q_SIGNALS:
  void couponChecked();
  void methodsLoaded();
  void submitted();

 private:
  QWidget* header();
  QWidget* couponRow();
  void sync();
  void rebuildMethods();

  Json plan_;
  QString periodKey_;
  QString periodName_;
  Json price_;
  QPointer<QWidget> opener_;
  bool verifying_ = false;
  bool submitting_ = false;
  std::optional<Json> appliedCoupon_;
  // The code the applied coupon was checked for; the coupon holds only while
  // the field still says it.
  QString checkedCode_;
  Json methods_ = Json::array();
  bool methodsRunning_ = false;
  bool methodsLoaded_ = false;
  std::optional<QString> methodsError_;
  std::optional<long long> selectedMethodId_;
  std::optional<QString> submitError_;

  ThemedLabel* period_ = nullptr;
  ThemedLabel* payable_ = nullptr;
  ThemedLabel* struck_ = nullptr;
  AuthInput* coupon_ = nullptr;
  class IconWidget* couponCheck_ = nullptr;
  AuthTextButton* verify_ = nullptr;
  AccountBanner* applied_ = nullptr;
  ThemedLabel* methodsLoading_ = nullptr;
  class LoadFailure* methodsFailure_ = nullptr;
  QWidget* methodChips_ = nullptr;
  std::vector<AccountButton*> chips_;
  AccountBanner* error_ = nullptr;
  AccountButton* pay_ = nullptr;
};
