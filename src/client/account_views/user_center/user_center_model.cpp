/*
 * Supplies the user centre with its data and actions. The rules turn a subscription record, which
 * may be absent, into texts, ratios and warnings. `UserCenterSteps::defaults` binds the outside
 * actions to the real services, and the model reaches the network, the clock and the notices
 * through these steps alone. `loadUserData` fetches the subscription and the configuration and
 * emits `changed` at its start and end; the age check and a successful gift card both lead back to
 * it. A counter of running loads keeps the loading flag right when loads overlap.
 */
#include "account_views/user_center/user_center_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "account/accel_log.h"
#include "account/accel_module.h"
#include "account/api/user_api.h"
#include "account/auth/auth_service.h"
#include "account_views/account_load.h"
#include "account_views/account_text.h"
#include "common/detached.h"
#include "common/url_launcher.h"
#include "controller/app_controller.h"
#include "controller/logout.h"
#include "controller/update_check.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"

namespace UserCenterRules {

namespace {
// Treats a missing record, a record that is no object, a missing key and a null value alike, so
// callers may read the key after a true answer without further checks.
bool has(const std::optional<Json>& record, const char* key) {
  return record && record->is_object() && record->contains(key) && !(*record)[key].is_null();
}
// Absent and unreadable values become 0, so callers cannot tell them from a real zero.
long long number(const std::optional<Json>& record, const char* key) {
  return record ? account_text::integer(*record, key).value_or(0) : 0;
}
}  // namespace

QString formatDate(const std::optional<Json>& subscription) {
  const long long expiry = number(subscription, "expired_at");
  // No expiry has two meanings: with a plan it is permanent, without one there is no plan at all.
  if (expiry == 0) return has(subscription, "plan_id") ? QStringLiteral("永久") : QStringLiteral("无套餐");
  return QDateTime::fromSecsSinceEpoch(expiry).toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<long long> daysUntilExpiry(const std::optional<Json>& subscription, long long nowSeconds) {
  const long long expiry = number(subscription, "expired_at");
  if (expiry == 0) return std::nullopt;
  // Whole days, cut toward zero: 129600 seconds left (a day and a half) gives 1. An expiry half a
  // day ago gives 0 as well, and -1 is reached only after a full day.
  return (expiry - nowSeconds) / 86400;
}

// Days already past count too, as they are zero or negative. With 604799 seconds left the count is
// 6 and the warning shows; at 604800 it is 7 and does not.
bool expiryWarning(std::optional<long long> days) { return days && *days <= 6; }

QString planName(const std::optional<Json>& subscription) {
  if (!has(subscription, "plan_id")) return QStringLiteral("未订阅");
  const auto plan = subscription->find("plan");
  const QString name = plan != subscription->end() ? account_text::text(*plan, "name") : QString();
  return name.isEmpty() ? QStringLiteral("未知套餐") : name;
}

long long usedBytes(const std::optional<Json>& subscription) {
  return number(subscription, "u") + number(subscription, "d");
}

long long allowedBytes(const std::optional<Json>& subscription) { return number(subscription, "transfer_enable"); }

double usedRatio(long long used, long long allowed) {
  // Avoids a division by zero when no allowance is known. Above that, use beyond the allowance is
  // capped: 150 of 100 gives 1.0.
  if (allowed <= 0) return 0;
  return std::clamp(static_cast<double>(used) / static_cast<double>(allowed), 0.0, 1.0);
}

std::optional<QString> resetLine(const std::optional<Json>& subscription) {
  if (!has(subscription, "reset_day")) return std::nullopt;
  // A count of days; anything else is left out rather than printed.
  const auto days = account_text::integer((*subscription)["reset_day"]);
  if (!days || *days < 0) return std::nullopt;
  return QStringLiteral("已用流量将在") + QString::number(*days) + QStringLiteral("日后重置");
}

}  // namespace UserCenterRules

namespace {

// Null when the global state holds no controller or one of another type, so both users below test
// the result.
AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

}  // namespace

UserCenterSteps UserCenterSteps::defaults() {
  UserCenterSteps steps;
  steps.getSubscribe = [] { return UserApi::getSubscribe(); };
  steps.getCommConfig = [] { return UserApi::getCommConfig(); };
  steps.redeemGiftCard = [](QString code) { return UserApi::redeemGiftCard(std::move(code)); };
  steps.fullLogout = []() -> QCoro::Task<> {
    auto* c = controller();
    if (!c) co_return;
    // The session leaves the file first: the logout's settings save, and a
    // process killed between the two writes, never keep it signed in.
    AuthService::forgetStoredSession();
    LogoutOperation logout(*c, {});
    auto run = logout.handleFullLogout();
    co_await std::move(run);
  };
  steps.clearSession = [] { return AuthService::logout(); };
  steps.checkUpdate = [](std::shared_ptr<UpdateDialogs> dialogs) -> QCoro::Task<> {
    QPointer<AppController> c(controller());
    if (!c) co_return;
    // Shared between this coroutine and the `check` callback. It stays empty if the check never
    // delivers, and the handler then receives an empty optional.
    auto result = std::make_shared<std::optional<UpdateCheckResult>>();
    auto check = [result]() -> QCoro::Task<> { *result = co_await AccelModule::checkForUpdate(); };
    AppController::SafeRun safe;
    safe.needLoading = true;
    safe.title = AppLocalizations::current().checkUpdate();
    // Arguments and temporaries stay out of the awaited expressions.
    auto run = c->safeRun(check, safe);
    co_await std::move(run);
    // The controller may have gone during the wait, and the operations below take it by reference.
    if (!c) co_return;
    UpdateCheckOperations::Options options;
    options.dialogs = std::move(dialogs);
    options.openUrl = [](const QString& url) { UrlLauncher::open(QUrl(url)); };
    UpdateCheckOperations operations(*c, options);
    auto handle = operations.checkUpdateResultHandle(*result, true);
    co_await std::move(handle);
  };
  steps.elapsedMs = [] {
    // Started once, on the first call, so the values only make sense as differences between two
    // calls.
    static QElapsedTimer clock = [] {
      QElapsedTimer started;
      started.start();
      return started;
    }();
    return clock.elapsed();
  };
  steps.now = [] { return QDateTime::currentSecsSinceEpoch(); };
  return steps;
}

UserCenterModel::UserCenterModel(UserCenterSteps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {}

QCoro::Task<> UserCenterModel::loadUserData() {
  QPointer<UserCenterModel> self(this);
  // Loads can overlap: if two run, the first to finish lowers the count to 1 and `loading_` stays
  // true until the second ends.
  ++running_;
  ++loads_;
  loading_ = true;
  accelLog(QStringLiteral("[ProfileView] 开始加载用户数据..."));
  Q_EMIT changed();
  // Both requests leave before either answer is awaited.
  auto subscribe = steps_.getSubscribe();
  auto config = steps_.getCommConfig();
  std::optional<QString> failure;
  try {
    const ApiResponse record = co_await std::move(subscribe);
    const ApiResponse comm = co_await std::move(config);
    if (!self) co_return;
    // Without a record there is nothing to show about the account yet (its
    // defaults would read as an account without a plan); with one held, a
    // failed reload keeps it and says so.
    if (record.success && record.data.is_object())
      subscription_ = record.data;
    else
      failure = record.failureText();
    // A failed configuration request is passed over and the former link kept, while a successful
    // answer without a link clears it.
    if (comm.success && !comm.data.is_null()) {
      const QString link = account_text::text(comm.data, "telegram_discuss_link");
      groupLink_ = link.isEmpty() ? std::nullopt : std::optional(link);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (failure) accelLog(QStringLiteral("[ProfileView] 加载失败: ") + *failure);
  // The failure is held until a load brings the record: a retry keeps it on
  // screen while it runs.
  if (subscription_) {
    error_.reset();
    // The notice is for a failed reload over data already on screen; a failure with nothing to
    // show goes to `error_` instead.
    if (failure) steps_.notify(account_load::reloadFailed(*failure), SnackbarTone::failure);
  } else if (failure) {
    error_ = failure;
  }
  --running_;
  loading_ = running_ > 0;
  // Set after failures too, so `loadUserDataIfNeeded` also waits out `kReloadAgeMs` after a load
  // that brought nothing.
  lastLoadEnd_ = steps_.elapsedMs();
  Q_EMIT changed();
}

// True means that a load was started. Before any load has ended there is no age to compare, so one
// starts unless another is running.
bool UserCenterModel::loadUserDataIfNeeded() {
  if (running_ > 0) return false;
  if (lastLoadEnd_ && steps_.elapsedMs() - *lastLoadEnd_ < kReloadAgeMs) return false;
  accelLog(QStringLiteral("[ProfileView] 检测到需要刷新数据"));
  runDetached(loadUserData(), QStringLiteral("[ProfileView] reload"));
  return true;
}

QCoro::Task<ApiResponse> UserCenterModel::redeemGiftCard(QString code) {
  QPointer<UserCenterModel> self(this);
  auto redeem = steps_.redeemGiftCard(std::move(code));
  ApiResponse answer = co_await std::move(redeem);
  // The reload runs detached so that the caller gets the answer at once, and only while the model
  // still exists.
  if (self && answer.success) runDetached(loadUserData(), QStringLiteral("[ProfileView] reload"));
  co_return answer;
}

void UserCenterModel::notifyRedeemed(const ApiResponse& answer) {
  if (answer.success)
    steps_.notify(QStringLiteral("兑换成功！余额已到账"), SnackbarTone::success);
  else
    steps_.notify(answer.message.value_or(QStringLiteral("兑换失败")), SnackbarTone::failure);
}

QCoro::Task<std::optional<QString>> UserCenterModel::logout() {
  // The steps outlive the page: the session may end under the full logout
  // (the panel refused it), and the page with it.
  const UserCenterSteps steps = steps_;
  // The stored steps run in order: an exception from the full logout skips `clearSession`, and its
  // message becomes the result. An empty result means both steps finished.
  try {
    auto full = steps.fullLogout();
    co_await std::move(full);
    auto session = steps.clearSession();
    co_await std::move(session);
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}
