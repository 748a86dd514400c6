#pragma once

// The user centre's state and rules apart from its widgets: the account's
// subscription record and group link as the panel answers them, the reload
// rule, the gift-card redemption and the logout's steps.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "account/api/api_client.h"
#include "base/json_io.h"
#include "widgets/snackbar/snackbar.h"
#include "common/update_check.h"

class UpdateDialogs;

namespace UserCenterRules {

// "无套餐" without expiry and plan, "永久" without expiry, else the local date "yyyy-MM-dd".
[[nodiscard]] QString formatDate(const std::optional<Json>& subscription);
// Whole days until `expired_at` from `nowSeconds`, truncated toward zero; none without an expiry.
[[nodiscard]] std::optional<long long> daysUntilExpiry(const std::optional<Json>& subscription, long long nowSeconds);
// The badge turns red when the days left are known and 6 or fewer.
[[nodiscard]] bool expiryWarning(std::optional<long long> days);
// "未订阅" without `plan_id`, else the plan's name or "未知套餐".
[[nodiscard]] QString planName(const std::optional<Json>& subscription);
// `u` + `d` (each 0 when absent) and `transfer_enable`.
[[nodiscard]] long long usedBytes(const std::optional<Json>& subscription);
[[nodiscard]] long long allowedBytes(const std::optional<Json>& subscription);
// used / allowed clamped to 0..1; 0 when nothing is allowed.
[[nodiscard]] double usedRatio(long long used, long long allowed);
// "已用流量将在N日后重置", or none without a `reset_day` that is a count of days.
[[nodiscard]] std::optional<QString> resetLine(const std::optional<Json>& subscription);

}  // namespace UserCenterRules

// What the user centre reaches outside itself; tests and the gallery replace each.
struct UserCenterSteps {
  std::function<QCoro::Task<ApiResponse>()> getSubscribe;
  std::function<QCoro::Task<ApiResponse>()> getCommConfig;
  std::function<QCoro::Task<ApiResponse>(QString code)> redeemGiftCard;
  // The client's full logout, then the stored session's removal.
  std::function<QCoro::Task<>()> fullLogout;
  std::function<QCoro::Task<>()> clearSession;
  // The manual update check through the controller; `dialogs` null: the controller's own.
  std::function<QCoro::Task<>(std::shared_ptr<UpdateDialogs> dialogs)> checkUpdate;
  // A short notice; `success` picks its tone.
  std::function<void(const QString& text, SnackbarTone tone)> notify;
  // Milliseconds of a monotonic clock, for the reload age.
  std::function<long long()> elapsedMs;
  // Unix time in seconds, for the expiry.
  std::function<long long()> now;

  // The panel, the controller, the session store and the clocks.
  [[nodiscard]] static UserCenterSteps defaults();
};

class UserCenterModel final : public QObject {
  Q_OBJECT
 public:
  // A reload happens when the last load ended this long ago or longer.
  static constexpr long long kReloadAgeMs = 5000;

  explicit UserCenterModel(UserCenterSteps steps, QObject* parent = nullptr);

  [[nodiscard]] bool loading() const { return loading_; }
  // Why the subscription record is not known: its load failed and no earlier
  // answer is held. The rest of the page does not depend on it.
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<Json>& subscription() const { return subscription_; }
  [[nodiscard]] const std::optional<QString>& groupLink() const { return groupLink_; }
  [[nodiscard]] int loads() const { return loads_; }
  [[nodiscard]] const UserCenterSteps& steps() const { return steps_; }
  [[nodiscard]] long long now() const { return steps_.now(); }

  // Both requests at once; a failed answer keeps what was there, and a load
  // that leaves no subscription record sets the error. Never fails.
  QCoro::Task<> loadUserData();
  // Loads when no load runs and the last one ended kReloadAgeMs ago or more.
  // True when a load started.
  bool loadUserDataIfNeeded();
  // Redeems a trimmed, non-empty code; a success reloads the page.
  QCoro::Task<ApiResponse> redeemGiftCard(QString code);
  // The notice of a redemption's answer.
  void notifyRedeemed(const ApiResponse& answer);
  // The full logout and the session's removal; the error's text on failure.
  QCoro::Task<std::optional<QString>> logout();

 Q_SIGNALS:
  void changed();

 private:
  UserCenterSteps steps_;
  bool loading_ = true;
  int running_ = 0;
  int loads_ = 0;
  std::optional<QString> error_;
  std::optional<Json> subscription_;
  std::optional<QString> groupLink_;
  std::optional<long long> lastLoadEnd_;
};
