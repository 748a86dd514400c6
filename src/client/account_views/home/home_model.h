#pragma once

// The account home's state and rules, apart from its widgets: the account's
// subscription record and notices as the panel answers them, the once-per-process
// popup notice, the subscription refresh, the power button's rule, and the
// validity and remaining-traffic texts.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/api/user_api.h"
#include "base/json_io.h"

class OneShotTimers;
class PendingTimer;

namespace AccelHomeRules {

// "暂无套餐", "已过期", "永久有效" or "有效期还剩 N 天/小时/分钟" for the record at
// `nowSeconds` (Unix time).
[[nodiscard]] QString formatExpireText(const std::optional<Json>& subscription, long long nowSeconds);
// `transfer_enable` minus `u` and `d`; 0 without a record or an allowance.
[[nodiscard]] long long remainingTraffic(const std::optional<Json>& subscription);
// n / 2^30 with one decimal and " GB"; "0 GB" for 0 or less.
[[nodiscard]] QString formatBytes(long long bytes);
// The node card's label: "点击选择接入点" when the mode shows no group, else the
// proxy in use in the first group shown, "自动选择" when it has none.
[[nodiscard]] QString nodeLabel(bool hasGroups, const std::optional<QString>& selectedInFirstGroup);

// The account holds a plan that has not run out: an expiry in the future, or
// a plan without an expiry (0 or none).
[[nodiscard]] bool hasValidPlan(const std::optional<Json>& subscription, long long nowSeconds);

}  // namespace AccelHomeRules

// What the home reaches outside itself; tests replace each.
struct AccelHomeSteps {
  std::function<QCoro::Task<ApiResponse>()> getUserInfo;
  std::function<QCoro::Task<ApiResponse>()> getSubscribe;
  std::function<QCoro::Task<ApiResponse>()> getNotices;
  // Replaces the subscription profile with the account's current subscription
  // (imports it as a new profile when none holds it).
  std::function<QCoro::Task<bool>()> refreshSubscription;
  // A short toast.
  std::function<void(const QString& text)> notify;
  // Starts (true) or stops the proxy; not awaited.
  std::function<void(bool start)> updateStatus;
  // The snackbar for a start without a plan; left empty, the view shows its
  // own, whose action opens the plans page.
  std::function<void()> showNoPlan;
  // Whether a subscription profile this account may run is stored (a profile
  // with a URL that is not another account's: its own, or one without a
  // mark): a start while the plan could not be loaded uses it; without one, a
  // start with a plan imports it first. Another account's subscription is none.
  std::function<bool()> hasSubscriptionProfile;
  // Whether the current profile holds another account's subscription: its
  // nodes are not this account's to show.
  std::function<bool()> currentProfileOfAnother;
  // Whether an import of the subscription runs, or the start-up's is still to
  // come; and the moment none does.
  std::function<bool()> importUnderWay;
  std::function<QCoro::Task<>()> importSettled;
  // The snackbar for a start while the plan could not be loaded and no
  // subscription profile is stored; left empty, the view shows its own, whose
  // action tries the load again.
  std::function<void()> showPlanUnknown;
  // The snackbar for a start whose subscription could not be imported (the
  // nodes could not be loaded); left empty, the view shows its own, whose
  // action presses the power button again.
  std::function<void()> showNodesUnavailable;
  // Unix time in seconds.
  std::function<long long()> now;
  // The popup's delay runs on these; null: the event loop's.
  OneShotTimers* timers = nullptr;

  // The panel, the subscription service, the controller and the global state
  // (the no-plan snackbar left to the view).
  [[nodiscard]] static AccelHomeSteps defaults();
};

class AccelHomeModel final : public QObject {
  Q_OBJECT
 public:
  static constexpr auto kPopupTag = "弹窗";

  // What stands in the node card's place. `own`: the account's nodes (or
  // none stored). While the current profile is another account's: `syncing`
  // while an import not started here (the start-up's) runs, else `failed`,
  // the failure with 重试 (busy while this page's own import runs).
  enum class Nodes { own, syncing, failed };

  explicit AccelHomeModel(AccelHomeSteps steps, QObject* parent = nullptr);
  ~AccelHomeModel() override;

  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool refreshing() const { return refreshing_; }
  [[nodiscard]] const std::optional<Json>& subscription() const { return subscription_; }
  [[nodiscard]] const std::vector<Notice>& notices() const { return notices_; }
  [[nodiscard]] int noticeIndex() const { return noticeIndex_; }
  void setNoticeIndex(int index);

  // Why the plan is not known: the subscription's load failed and no earlier
  // answer is held. While set, nothing is said about the plan (no "暂无套餐",
  // no "0 GB") and the power button does not ask for a purchase.
  [[nodiscard]] const std::optional<QString>& planFailure() const { return planFailure_; }
  // A try of the load from the failure's "重试" runs.
  [[nodiscard]] bool retrying() const { return retrying_; }

  [[nodiscard]] QString expireText() const;
  [[nodiscard]] QString remainingTrafficText() const;
  [[nodiscard]] bool hasValidPlan() const;

  // Loads the subscription record and the notices (the three requests at once);
  // with `refreshSubscriptionNodes` also replaces the subscription profile and
  // says how that went. Never fails.
  QCoro::Task<> loadUserData(bool refreshSubscriptionNodes = false, bool showLoading = true);
  // The refresh button: one refresh at a time, the content kept on screen.
  QCoro::Task<> handleRefreshSubscription();
  // The failure's "重试": the load again, the content kept on screen; one at a time.
  QCoro::Task<> retryLoad();
  // The power button with the running state as drawn: stopping is always
  // possible, starting needs a valid plan, or, while the panel has not told
  // the plan, the stored subscription profile. With a valid plan and no
  // subscription profile stored, the subscription is imported first (as the
  // refresh button does) and the proxy started with it; a failed import
  // starts nothing. A press while the import runs cancels the start.
  void handlePowerTap(bool running);
  // The account's subscription is being imported for a start.
  [[nodiscard]] bool importing() const { return importing_; }
  [[nodiscard]] Nodes nodes() const;
  // Waits for an import under way (the start-up's) to end, then tells the
  // page, which shows its outcome. Never fails.
  QCoro::Task<> followImport();
  // While the plan loads, the page shows its controls when a subscription
  // profile is stored (the power button can connect with it), not a spinner.
  [[nodiscard]] bool controlsWhileLoading() const;

  // Whether a popup notice was scheduled in this process.
  [[nodiscard]] static bool popupShown();
  static void resetPopupForTesting();

 Q_SIGNALS:
  void changed();
  // 500 ms after the first load that brought a popup notice, while the page lives.
  void popupNotice(const Notice& notice);

 private:
  void checkPopupNotices();
  void set(const std::function<void()>& change);
  [[nodiscard]] bool subscriptionStored() const;
  QCoro::Task<> importAndStart();

  AccelHomeSteps steps_;
  bool loading_ = true;
  bool refreshing_ = false;
  bool retrying_ = false;
  bool importing_ = false;
  // A press during the import: nothing starts after it.
  bool importCancelled_ = false;
  std::optional<Json> subscription_;
  std::optional<QString> planFailure_;
  std::vector<Notice> notices_;
  int noticeIndex_ = 0;
  std::unique_ptr<PendingTimer> popupTimer_;
};
