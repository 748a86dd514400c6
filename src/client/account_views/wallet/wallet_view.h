#pragma once

// The wallet: the balance, automatic renewal from it (switched only once the
// panel agrees), and top-ups by a preset or a custom amount (at most two
// decimals), which make
// a deposit order and open its deposit order page.

#include <array>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account_views/account_page.h"
#include "base/json_io.h"

class AccountButton;
class CommonSwitch;
class ThemedLabel;
class AuthInput;

class WalletView final : public AccountPage {
  Q_OBJECT
 public:
  explicit WalletView(bool load = true, QWidget* parent = nullptr);

  // Nothing while a load runs; a failed reload keeps the balance shown and says so.
  QCoro::Task<> loadData();
  // The outcome of the two wallet requests.
  void applyData(const Json& info, const std::optional<Json>& config);
  QCoro::Task<> updateAutoRenewal(bool on);
  // The custom amount dialog; resolves when it closes.
  QCoro::Task<> showCustomAmountDialog();
  // Asks, then orders a top-up of `cents`.
  QCoro::Task<> handleDeposit(long long cents);

  [[nodiscard]] bool isLoading() const { return loading_; }
  // Why the balance could not be loaded while none came yet; none otherwise.
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] long long balance() const { return balance_; }
  [[nodiscard]] bool autoRenewal() const { return autoRenewal_; }
  [[nodiscard]] QString currencySymbol() const;
  [[nodiscard]] QString balanceText() const;
  [[nodiscard]] CommonSwitch* renewalSwitch() const { return switch_; }
  [[nodiscard]] const std::vector<QWidget*>& amountButtons() const { return amountButtons_; }
  [[nodiscard]] QWidget* customButton() const { return custom_; }

  static constexpr std::array<int, 6> kPresetAmounts{10, 30, 50, 100, 200, 500};

 Q_SIGNALS:
  void loaded();
  void renewalUpdated();
  void depositEnded();

 private:
  QWidget* balanceCard();
  QWidget* depositCard();
  void sync();

  bool loading_ = true;
  bool running_ = false;
  bool infoLoaded_ = false;
  bool configLoaded_ = false;
  std::optional<QString> error_;
  long long balance_ = 0;
  std::optional<QString> currencySymbol_;
  bool autoRenewal_ = false;
  bool updatingRenewal_ = false;

  AccountButton* refresh_ = nullptr;
  ThemedLabel* balanceLabel_ = nullptr;
  QWidget* balanceBody_ = nullptr;
  class LoadFailure* failure_ = nullptr;
  CommonSwitch* switch_ = nullptr;
  std::vector<QWidget*> amountButtons_;
  QWidget* custom_ = nullptr;
};

// Registers the wallet as the routes "wallet" and "deposit" (the top-up starts on the wallet).
void registerWalletRoutes();
