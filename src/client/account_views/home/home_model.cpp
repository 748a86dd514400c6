/*
 * Holds what the account home shows and decides what its buttons do. A load sends three requests
 * together, stores the subscription record and the visible notices, and may then refresh the
 * stored subscription; the power button picks between stopping, starting, importing first and
 * explaining why it cannot start. Changes to what the page draws go through `set`, which emits
 * `changed` so that the page redraws. The coroutines keep a guarded pointer to the model and check
 * it after waiting, since the page may close meanwhile, and results for a session that has ended
 * are not announced.
 */
#include "account_views/home/home_model.h"

#include <QDateTime>
#include <algorithm>
#include <QPointer>
#include <chrono>
#include <cmath>

#include "account/accel_log.h"
#include "account/api/subscription_service.h"
#include "account/auth/account_mark.h"
#include "account/auth/auth_service.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "controller/app_controller.h"
#include "providers/computed_cells.h"
#include "state/global_state.h"

namespace {

const QString kHomeModelTag = QStringLiteral("[AccelHomeView] ");
constexpr std::chrono::milliseconds kPopupDelay{500};
constexpr long long kSecondsPerDay = 86'400;
constexpr long long kSecondsPerHour = 3'600;
constexpr long long kSecondsPerMinute = 60;
constexpr double kBytesPerGb = 1'073'741'824.0;

// Shared by all models of the process, so opening the home again does not bring the popup back.
bool popupScheduled = false;

void homeModelNote(const QString& line) { accelLog(kHomeModelTag + line); }

// A member that is present and not null.
const Json* member(const std::optional<Json>& record, const char* key) {
  if (!record || !record->is_object()) return nullptr;
  const auto found = record->find(key);
  // A JSON null counts as absent, so an `expired_at` of null reads as 0, which means no expiry.
  if (found == record->end() || found->is_null()) return nullptr;
  return &*found;
}

long long integer(const Json* value) { return value ? Notice::_asInt(*value) : 0; }

QString homeModelErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

namespace AccelHomeRules {

QString formatExpireText(const std::optional<Json>& subscription, long long nowSeconds) {
  const long long expiredAt = integer(member(subscription, "expired_at"));
  if (expiredAt == 0) {
    // No end: a plan without an expiry lasts; without a plan there is none.
    return member(subscription, "plan_id") ? QStringLiteral("永久有效") : QStringLiteral("暂无套餐");
  }
  const long long remaining = expiredAt - nowSeconds;
  if (remaining < 0) return QStringLiteral("已过期");
  const QString prefix = QStringLiteral("有效期还剩 ");
  // The largest unit that fits is shown, rounded down: 90,000 seconds left reads as 1 day, 7,100
  // as 1 hour.
  if (const auto days = remaining / kSecondsPerDay; days > 0) return prefix + QString::number(days) + QStringLiteral(" 天");
  if (const auto hours = remaining / kSecondsPerHour; hours > 0)
    return prefix + QString::number(hours) + QStringLiteral(" 小时");
  // Less than a minute left reads as 0 minutes.
  return prefix + QString::number(remaining / kSecondsPerMinute) + QStringLiteral(" 分钟");
}

long long remainingTraffic(const std::optional<Json>& subscription) {
  const Json* allowance = member(subscription, "transfer_enable");
  if (!allowance) return 0;
  // The result is negative once usage exceeds the allowance; `formatBytes` shows that as "0 GB".
  return integer(allowance) - integer(member(subscription, "u")) - integer(member(subscription, "d"));
}

QString formatBytes(long long bytes) {
  if (bytes <= 0) return QStringLiteral("0 GB");
  return QString::number(static_cast<double>(bytes) / kBytesPerGb, 'f', 1) + QStringLiteral(" GB");
}

QString nodeLabel(bool hasGroups, const std::optional<QString>& selectedInFirstGroup) {
  if (!hasGroups) return QStringLiteral("点击选择接入点");
  if (!selectedInFirstGroup || selectedInFirstGroup->isEmpty()) return QStringLiteral("自动选择");
  return *selectedInFirstGroup;
}

bool hasValidPlan(const std::optional<Json>& subscription, long long nowSeconds) {
  if (!subscription) return false;
  const long long expiredAt = integer(member(subscription, "expired_at"));
  // An expiry that is set decides alone; `plan_id` counts only when there is none.
  if (expiredAt != 0) return expiredAt > nowSeconds;
  return member(subscription, "plan_id") != nullptr;
}

}  // namespace AccelHomeRules

// The three snackbar steps `showNoPlan`, `showPlanUnknown` and `showNodesUnavailable` stay empty
// here, which is why their callers test them before calling.
AccelHomeSteps AccelHomeSteps::defaults() {
  AccelHomeSteps steps;
  steps.getUserInfo = [] { return UserApi::getUserInfo(); };
  steps.getSubscribe = [] { return UserApi::getSubscribe(); };
  steps.getNotices = [] { return UserApi::getNotices(); };
  steps.refreshSubscription = [] { return SubscriptionService::instance().forceRefreshAndReplaceSubscription(); };
  steps.notify = [](const QString& text) { globalState().showNotifier(text); };
  steps.updateStatus = [](bool start) {
    if (auto* controller = qobject_cast<AppController*>(globalState().appController()))
      runDetached(controller->updateStatus(start), QStringLiteral("[AccelHomeView] updateStatus"));
  };
  steps.hasSubscriptionProfile = [] {
    const auto& profiles = globalState().config.profiles;
    return std::any_of(profiles.begin(), profiles.end(),
                       [](const Profile& p) { return !p.url.isEmpty() && AccountMark::runnable(p); });
  };
  steps.currentProfileOfAnother = [] {
    const auto current = cells::read(currentProfileProvider());
    return current && !AccountMark::runnable(*current);
  };
  steps.importUnderWay = [] { return SubscriptionService::instance().importsUnderWay(); };
  steps.importSettled = [] { return SubscriptionService::instance().importsSettled(); };
  steps.now = [] { return QDateTime::currentSecsSinceEpoch(); };
  return steps;
}

AccelHomeModel::AccelHomeModel(AccelHomeSteps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {}

// Defined here because the header only forward-declares `PendingTimer`, and destroying the
// `unique_ptr` needs the complete type.
AccelHomeModel::~AccelHomeModel() = default;

void AccelHomeModel::set(const std::function<void()>& change) {
  // The change comes before the signal, so slots that read the model see the new state.
  change();
  Q_EMIT changed();
}

void AccelHomeModel::setNoticeIndex(int index) {
  if (index == noticeIndex_) return;
  set([&] { noticeIndex_ = index; });
}

QString AccelHomeModel::expireText() const { return AccelHomeRules::formatExpireText(subscription_, steps_.now()); }

QString AccelHomeModel::remainingTrafficText() const {
  return AccelHomeRules::formatBytes(AccelHomeRules::remainingTraffic(subscription_));
}

bool AccelHomeModel::hasValidPlan() const { return AccelHomeRules::hasValidPlan(subscription_, steps_.now()); }

bool AccelHomeModel::popupShown() { return popupScheduled; }

void AccelHomeModel::resetPopupForTesting() { popupScheduled = false; }

QCoro::Task<> AccelHomeModel::loadUserData(bool refreshSubscriptionNodes, bool showLoading) {
  QPointer<AccelHomeModel> self(this);
  // The copy lives in the coroutine, so the steps can still be called after the model is destroyed
  // during a wait.
  const AccelHomeSteps steps = steps_;
  if (showLoading) set([this] { loading_ = true; });
  homeModelNote(QStringLiteral("开始加载首页数据"));
  // The session this load speaks for: one the panel ended meanwhile has the
  // login page say so, and the refresh's outcome is no news.
  const auto session = AuthService::authData();
  bool loaded = false;
  try {
    // All three are under way before the first is awaited.
    auto infoCall = steps.getUserInfo();
    auto subscribeCall = steps.getSubscribe();
    auto noticesCall = steps.getNotices();
    const auto info = co_await std::move(infoCall);
    const auto subscribe = co_await std::move(subscribeCall);
    const auto notices = co_await std::move(noticesCall);
    homeModelNote(QStringLiteral("首页数据请求完成: userInfo=%1, subscribe=%2, notices=%3")
             .arg(info.success ? QStringLiteral("true") : QStringLiteral("false"),
                  subscribe.success ? QStringLiteral("true") : QStringLiteral("false"),
                  notices.success ? QStringLiteral("true") : QStringLiteral("false")));
    // The lines below touch members. Leaving here also skips the subscription refresh when the
    // page has closed during the requests.
    if (!self) co_return;
    // An accepted answer that is not an object is handled like a refusal: a record from an earlier
    // load stays, and a failure is set only when there is none.
    if (subscribe.success && subscribe.data.is_object()) {
      set([&] {
        subscription_ = subscribe.data;
        planFailure_.reset();
      });
    } else if (!subscription_) {
      // No answer about the plan yet: the page says it could not be loaded.
      set([&] { planFailure_ = subscribe.failureText(); });
    }
    if (notices.success && !notices.data.is_null()) {
      // Data of another type becomes an empty list, which clears the notices; a refused or null
      // answer leaves the old ones in place.
      const Json list = notices.data.is_array() ? notices.data : Json::array();
      homeModelNote(QStringLiteral("收到公告数据: count=%1").arg(list.size()));
      std::vector<Notice> visible;
      for (const auto& element : list) {
        auto notice = Notice::fromJson(element);
        if (notice.show == 1) visible.push_back(std::move(notice));
      }
      homeModelNote(QStringLiteral("公告解析完成: visible=%1").arg(visible.size()));
      set([&] {
        notices_ = std::move(visible);
        // The new list may be shorter: with index 3 and two notices left, the index returns to 0.
        if (noticeIndex_ >= static_cast<int>(notices_.size())) noticeIndex_ = 0;
      });
      checkPopupNotices();
    }
    // Reached even when the panel refused some of the requests; only a thrown exception keeps the
    // refresh below from running.
    loaded = true;
  } catch (const std::exception& e) {
    homeModelNote(QStringLiteral("加载用户数据失败: ") + homeModelErrorText(e));
    if (self && !self->subscription_) self->set([&] { self->planFailure_ = homeModelErrorText(e); });
  }
  const auto sessionLasts = [&session] { return AuthService::authData() == session; };
  if (loaded && refreshSubscriptionNodes && sessionLasts()) {
    try {
      auto refresh = steps.refreshSubscription();
      const bool replaced = co_await std::move(refresh);
      // The session is compared again because it can end during the refresh. The model is not
      // checked, as the toast goes through the copied steps and can appear after the page has
      // closed.
      if (sessionLasts())
        steps.notify(replaced ? QStringLiteral("订阅节点已更新") : QStringLiteral("订阅节点更新失败"));
    } catch (const std::exception& e) {
      if (sessionLasts()) steps.notify(QStringLiteral("订阅节点更新失败: ") + homeModelErrorText(e));
    }
  }
  if (self && showLoading) self->set([&] { self->loading_ = false; });
}

QCoro::Task<> AccelHomeModel::handleRefreshSubscription() {
  // The flag is set before the first wait, so a second press during a refresh ends here.
  if (refreshing_) co_return;
  QPointer<AccelHomeModel> self(this);
  set([this] { refreshing_ = true; });
  try {
    auto load = loadUserData(true, false);
    co_await std::move(load);
  } catch (...) {
    // `loadUserData` catches only exceptions derived from `std::exception`. For others the flag
    // has to be cleared too, or the check at the top would turn away later refreshes.
    if (self) self->set([&] { self->refreshing_ = false; });
    throw;
  }
  if (self) self->set([&] { self->refreshing_ = false; });
}

QCoro::Task<> AccelHomeModel::retryLoad() {
  if (retrying_) co_return;
  QPointer<AccelHomeModel> self(this);
  set([this] { retrying_ = true; });
  auto load = loadUserData(false, false);
  co_await std::move(load);
  if (self) self->set([&] { self->retrying_ = false; });
}

bool AccelHomeModel::subscriptionStored() const {
  // An unset step counts as nothing stored.
  return steps_.hasSubscriptionProfile && steps_.hasSubscriptionProfile();
}

bool AccelHomeModel::controlsWhileLoading() const { return !subscription_ && subscriptionStored(); }

AccelHomeModel::Nodes AccelHomeModel::nodes() const {
  // The ownership test comes first: an import does not hide nodes that belong to this account.
  if (!steps_.currentProfileOfAnother || !steps_.currentProfileOfAnother()) return Nodes::own;
  // This page's own try shows as the failure's busy 重试.
  if (!refreshing_ && !importing_ && steps_.importUnderWay && steps_.importUnderWay()) return Nodes::syncing;
  return Nodes::failed;
}

QCoro::Task<> AccelHomeModel::followImport() {
  if (!steps_.importSettled) co_return;
  QPointer<AccelHomeModel> self(this);
  auto settled = steps_.importSettled();
  co_await std::move(settled);
  // No member changes here. The signal is needed because `nodes()` asks the steps afresh on each
  // call, and the page would not know to call it again.
  if (self) Q_EMIT self->changed();
}

void AccelHomeModel::handlePowerTap(bool running) {
  // Tested before `running`, so a press during the import is taken as a cancel whatever state the
  // button was drawn in.
  if (importing_) {
    // The start that waits for the import is called off.
    set([this] {
      importCancelled_ = true;
      importing_ = false;
    });
    return;
  }
  // Stopping comes before the plan checks, so an expired or unknown plan does not keep the proxy
  // running.
  if (running) {
    if (steps_.updateStatus) steps_.updateStatus(false);
    return;
  }
  if (hasValidPlan()) {
    if (subscriptionStored()) {
      if (steps_.updateStatus) steps_.updateStatus(true);
    } else {
      // No nodes to connect with yet: the account's subscription first.
      runDetached(importAndStart(), QStringLiteral("[AccelHomeView] import and start"));
    }
    return;
  }
  // `hasValidPlan` is also false without a record, so an unknown plan has to be told apart here
  // from one known to be missing or expired.
  if (!subscription_) {
    // The panel has not said whether there is a plan (its load failed, or has
    // not ended): the stored subscription connects as it did before the outage.
    if (subscriptionStored()) {
      if (steps_.updateStatus) steps_.updateStatus(true);
    } else if (steps_.showPlanUnknown) {
      steps_.showPlanUnknown();
    }
    return;
  }
  if (steps_.showNoPlan) steps_.showNoPlan();
}

QCoro::Task<> AccelHomeModel::importAndStart() {
  QPointer<AccelHomeModel> self(this);
  const AccelHomeSteps steps = steps_;
  set([this] {
    importing_ = true;
    importCancelled_ = false;
  });
  homeModelNote(QStringLiteral("没有订阅配置，先导入订阅"));
  // The session this press speaks for: one the panel ended during the import
  // has the login page say so; nothing starts and nothing more is said.
  const auto session = AuthService::authData();
  // Stays false when the import throws, so an exception and a plain failure end in the same
  // snackbar.
  bool imported = false;
  try {
    auto refresh = steps.refreshSubscription();
    imported = co_await std::move(refresh);
  } catch (const std::exception& e) {
    homeModelNote(QStringLiteral("导入订阅失败: ") + homeModelErrorText(e));
  }
  if (!self) co_return;
  // Read before the members are reset just below.
  const bool cancelled = importCancelled_;
  set([this] {
    importing_ = false;
    importCancelled_ = false;
  });
  if (cancelled || AuthService::authData() != session) co_return;
  // A successful import is not enough on its own: a profile this account may run must now be
  // stored.
  if (!imported || !subscriptionStored()) {
    if (steps.showNodesUnavailable) steps.showNodesUnavailable();
    co_return;
  }
  if (steps.updateStatus) steps.updateStatus(true);
}

void AccelHomeModel::checkPopupNotices() {
  if (popupScheduled) return;
  for (const auto& notice : notices_) {
    const bool tagged = std::find(notice.tags.begin(), notice.tags.end(), QString::fromUtf8(kPopupTag)) != notice.tags.end();
    if (!tagged) continue;
    // Set when the timer starts, not when the popup shows, so another load within the delay does
    // not schedule a second one.
    popupScheduled = true;
    OneShotTimers& timers = steps_.timers ? *steps_.timers : eventLoopTimers();
    QPointer<AccelHomeModel> self(this);
    // The timer belongs to the page: a page gone within the delay shows nothing.
    popupTimer_ = timers.start(kPopupDelay, [self, notice] {
      if (self) Q_EMIT self->popupNotice(notice);
    });
    // Only the first notice with the tag is shown; later ones in the list are passed over.
    return;
  }
}
