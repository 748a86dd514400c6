/*
 * Fetches the signed-in account's subscription, has it checked and stores it as a profile.
 * importAlone lets one import run at a time and shares its result with callers of the same
 * session; the import steps fetch, look for profiles that may hold the subscription, and update
 * one through updateExisting or add one through importNew. The session is read before the fetch
 * and travels in the result, and both storing methods compare it again after their waits. Failures
 * come back as a SubscriptionImport whose reason may be empty when only the log has the details.
 */
#include "account/api/subscription_service.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "account/accel_host.h"
#include "account/accel_log.h"
#include "account/api/user_api.h"
#include "account/auth/account_mark.h"
#include "account/auth/auth_service.h"
#include "account/config/app_config.h"
#include "common/app_path.h"
#include "common/cancel_token.h"
#include "common/completer.h"
#include "common/config_check.h"
#include "common/detached.h"
#include "common/profile_extension.h"
#include "common/request.h"
#include "base/url_safety.h"
#include "common/utils.h"
#include "models/subscription_info.h"

namespace {

const QString kSubscriptionServiceTag = QStringLiteral("[SubscriptionService] ");

void subscriptionServiceNote(const QString& text) { accelLog(kSubscriptionServiceTag + text); }

QString subscriptionServiceErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// What an error tells the user of an import: the client's own reasons (a
// download, a profile's file, a check that could not run) and the account
// module's texts. Any other error's words are the log's only.
QString shownReason(const std::exception& error) {
  // The type decides, not the text: an error of another class yields an empty reason, so its words
  // stay in the log. A new error meant for the user has to be added to this list.
  const bool told = dynamic_cast<const RequestError*>(&error) || dynamic_cast<const ProfileFileError*>(&error) ||
                    dynamic_cast<const ConfigCheckNotRunError*>(&error) ||
                    dynamic_cast<const ApiBaseUrlError*>(&error);
  return told ? subscriptionServiceErrorText(error) : QString();
}

SubscriptionImport notImported(QString reason) { return SubscriptionImport{.reason = std::move(reason)}; }

std::optional<QString> headerText(const HttpResponse& response, QByteArrayView name) {
  const auto value = response.header(name);
  if (!value) return std::nullopt;
  return QString::fromUtf8(*value);
}

AccelHost& host() {
  // Throws instead of returning null, so callers can use the reference at once. Inside the import
  // steps this ends as a failed import with an empty reason.
  auto* installed = accelHost();
  if (!installed) throw std::logic_error("the client has not attached the account module");
  return *installed;
}

// The result still belongs to the signed-in session (no logout, no other
// account since it was fetched).
bool sessionHolds(const SubscribeResult& result) {
  // A login to another account also leaves someone signed in, so being logged in is not enough:
  // the session value has to be the one the result was fetched with.
  return AuthService::isLoggedIn() && AuthService::authData() == result.session;
}

std::optional<Profile> storedProfile(const QString& id) {
  // Answers a copy from a fresh list. It does not follow later changes in the store, so callers
  // ask again after each wait.
  for (auto& profile : host().profiles())
    if (profile.id == id) return profile;
  return std::nullopt;
}

// A file written for a profile that went meanwhile belongs to nobody.
QCoro::Task<> dropFileOf(QString profileId) {
  // Both the id and the resulting path are checked before anything is deleted, and a failed check
  // leaves the disk untouched. The removal runs on a pool thread to keep disk work off the
  // caller's.
  if (!AppPath::isValidProfileId(profileId)) co_return;
  const auto path = appPath().getProfilePath(profileId);
  if (!appPath().isInsideHome(path)) co_return;
  auto removal = QtConcurrent::run([path] { QFile::remove(path); });
  co_await std::move(removal);
}

// The profiles that may hold the subscription of the account marked `owner`,
// the likeliest first, each group in the stored order: the account's own,
// then another account's (which this account's import replaces), then the
// others with an address (one an older version stored holds it there). A
// profile the user added is taken only when no account's subscription is
// stored. Local files never hold it.
std::vector<Profile> subscriptionHolders(const std::vector<Profile>& profiles, const std::optional<QString>& owner) {
  // The rank is 0 for the same owner, 1 for another owner and 2 for none. Stored profiles A (no
  // owner), B (other owner), C (this owner) and D (no owner) come out as C, B, A, D; the stable
  // sort keeps A before D.
  const auto rank = [&owner](const Profile& profile) { return !profile.owner ? 2 : profile.owner == owner ? 0 : 1; };
  std::vector<Profile> holders;
  for (const auto& profile : profiles)
    if (!profile.url.isEmpty()) holders.push_back(profile);
  std::stable_sort(holders.begin(), holders.end(),
                   [&rank](const Profile& a, const Profile& b) { return rank(a) < rank(b); });
  return holders;
}

}  // namespace

// No start-up import is expected at first, so the completer begins completed and
// startupImportSettled does not wait.
SubscriptionService::SubscriptionService() { startupImport_.complete(); }

SubscriptionService& SubscriptionService::instance() {
  static SubscriptionService service;
  return service;
}

void SubscriptionService::expectStartupImport() {
  // A completer that is still open is kept: replacing it would leave those already waiting on it
  // without an end.
  if (startupImport_.isCompleted()) startupImport_ = Completer<void>();
}

void SubscriptionService::startupImportEnded() { startupImport_.complete(); }

QCoro::Task<> SubscriptionService::startupImportSettled() const {
  // Waits on a copy, because expectStartupImport may put a new completer into the member during
  // the wait.
  const Completer<void> settled = startupImport_;
  co_await settled.future();
}

QCoro::Task<> SubscriptionService::importsSettled() const {
  // Either kind of import may begin while the other is being waited for, so both are looked at
  // again after every wait.
  while (importsUnderWay()) {
    if (!startupImport_.isCompleted()) {
      auto startup = startupImportSettled();
      co_await std::move(startup);
    } else if (importing_) {
      const Completer<SubscriptionImport> running = importing_->done;
      co_await running.future();
    }
  }
}

QCoro::Task<SubscriptionImport> SubscriptionService::importAlone(
    QCoro::Task<SubscriptionImport> (SubscriptionService::*import)()) {
  // The session this call speaks for.
  const auto session = AuthService::authData();
  // Looked at again after each wait, since another waiter may have started an import first. If two
  // callers of a new session wait for an old import, the first to wake starts its own and the
  // second then finds it and shares its result.
  while (importing_) {
    // A copy, because the running import resets importing_ before it completes the future waited
    // on here.
    const Import running = *importing_;
    if (running.session == session) {
      // The one under way brings this session's subscription: its result is this call's.
      subscriptionServiceNote(QStringLiteral("正在导入中，等待其结果"));
      co_return co_await running.done.future();
    }
    // Another session's import (one that has ended) brings nothing of this
    // session's: it ends first, storing nothing, then this call runs its own.
    subscriptionServiceNote(QStringLiteral("另一会话的导入进行中，等待其结束后导入"));
    co_await running.done.future();
    // The caller's session ended while it waited, so there is nothing left to import for it: the
    // answer is not imported, without a reason.
    if (AuthService::authData() != session) {
      subscriptionServiceNote(QStringLiteral("会话已变更，跳过导入"));
      co_return SubscriptionImport{};
    }
  }
  Completer<SubscriptionImport> done;
  const quint64 serial = ++imports_;
  // Nothing suspends between leaving the loop and this assignment, so two callers on one thread
  // cannot both start an import.
  importing_ = Import{session, done, serial};
  SubscriptionImport result;
  try {
    auto run = (this->*import)();
    result = co_await std::move(run);
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("导入订阅异常: ") + subscriptionServiceErrorText(error));
    // The error becomes a result instead of leaving the coroutine; otherwise done would stay open
    // and the callers waiting on it would never resume.
    result = notImported(shownReason(error));
  }
  // Cleared on every way out, before anyone waiting hears the result.
  if (importing_ && importing_->serial == serial) importing_.reset();
  // Completed after importing_ was cleared: a waiter of another session that resumes here finds
  // the place free and can start its own import.
  done.complete(result);
  co_return result;
}

Profile SubscriptionService::_withSubscription(Profile profile, const SubscribeResult& result) {
  // A label the profile already has is kept, so a refresh does not undo a name. Without one the
  // file name from the response is used, then the profile's id. The address, subscription details
  // and owner are always taken from the result.
  if (!profile.label || profile.label->isEmpty()) {
    const auto fileName = Utils::getFileNameForDisposition(headerText(result.response, "content-disposition"));
    profile.label = fileName && !fileName->isEmpty() ? *fileName : profile.id;
  }
  profile.url = result.subscribeUrl;
  profile.subscriptionInfo = SubscriptionInfo::formHString(headerText(result.response, "subscription-userinfo"));
  profile.owner = result.owner;
  return profile;
}

QCoro::Task<std::optional<SubscribeResult>> SubscriptionService::fetchFastestSubscribeUrl() {
  auto fetch = fetchSubscription();
  co_return (co_await std::move(fetch)).result;
}

QCoro::Task<SubscriptionService::Fetched> SubscriptionService::fetchSubscription() {
  subscriptionServiceNote(QStringLiteral("开始获取最快订阅URL"));
  // Session and account mark are read before the request goes out, so the result is tied to the
  // session that asked, even if another one has begun by the time the answer comes.
  const auto session = AuthService::authData();
  std::optional<QString> owner = AuthService::accountMark();
  try {
    auto call = UserApi::getSubscribe();
    const auto response = co_await std::move(call);
    // An accepted answer without data fails here too; failureText then gives its data format
    // message rather than the panel's success message.
    if (!response.success || response.data.is_null()) {
      subscriptionServiceNote(QStringLiteral("获取订阅信息失败: ") + response.message.value_or(QString()));
      co_return Fetched{.reason = response.failureText()};
    }
    const auto& data = jsonio::object(response.data, "subscribe");
    // Whose subscription it is: the signed-in account's. A session stored
    // without its account learns it here: the account the panel's answer
    // names, else (every member of the answer is optional) the session's own
    // mark, so that it always has a subscription of its own to run.
    if (!owner && session) {
      const auto email = data.find("email");
      const bool named = email != data.end() && email->is_string() && !email->empty();
      AuthService::learnAccount(*session, named ? AccountMark::forEmail(QString::fromStdString(email->get<std::string>()))
                                                : AccountMark::forSession(*session));
      // What the session holds now (a call that answered first taught it).
      if (AuthService::authData() == session) owner = AuthService::accountMark();
    }
    if (!owner) {
      subscriptionServiceNote(QStringLiteral("无法确认订阅所属账户"));
      co_return Fetched{};
    }
    // A list with entries takes precedence over the single address. A missing, null or empty list
    // falls through to subscribe_url, while a value of another type ends in the outer handler.
    if (const auto list = data.find("subscribe_list"); list != data.end() && !list->is_null()) {
      if (!list->is_array()) throw JsonReadError("subscribe_list is not a list");
      if (!list->empty()) {
        std::vector<QString> addresses;
        for (const auto& element : *list) addresses.push_back(accel_json::anyText(element));
        subscriptionServiceNote(QStringLiteral("使用 subscribe_list，共 %1 个URL，开始并发竞速").arg(addresses.size()));
        auto race = raceSubscribeUrls(std::move(addresses));
        auto raced = co_await std::move(race);
        if (raced.result) {
          // The race knows only addresses, so the session and owner read above are added here;
          // sessionHolds would otherwise have nothing to match and the result could not be stored.
          raced.result->session = session;
          raced.result->owner = owner;
        }
        // Returned even when every address failed: subscribe_url is not tried after a lost race.
        co_return raced;
      }
    }
    const auto address = accel_json::text(data, "subscribe_url");
    if (address.isEmpty()) {
      subscriptionServiceNote(QStringLiteral("无可用订阅地址"));
      co_return Fetched{};
    }
    subscriptionServiceNote(QStringLiteral("使用单个 subscribe_url: ") + safeUrlForLog(address));
    try {
      auto download = request().getFileResponseForUrl(QUrl(address));
      auto reply = co_await std::move(download);
      co_return Fetched{.result = SubscribeResult{address, std::move(reply), session, owner}};
    } catch (const std::exception& error) {
      subscriptionServiceNote(QStringLiteral("获取订阅失败: ") + subscriptionServiceErrorText(error));
      co_return Fetched{.reason = shownReason(error)};
    }
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("fetchFastestSubscribeUrl 异常: ") + subscriptionServiceErrorText(error));
    co_return Fetched{.reason = shownReason(error)};
  }
}

QCoro::Task<std::optional<SubscribeResult>> SubscriptionService::_raceSubscribeUrls(std::vector<QString> addresses) {
  auto race = raceSubscribeUrls(std::move(addresses));
  co_return (co_await std::move(race)).result;
}

QCoro::Task<SubscriptionService::Fetched> SubscriptionService::raceSubscribeUrls(std::vector<QString> addresses) {
  // With no address no download would ever complete the winner, and the wait at the end would not
  // return.
  if (addresses.empty()) co_return Fetched{};
  struct Race {
    std::size_t failures = 0;
    std::size_t total = 0;
    // Why the latest download failed.
    QString reason;
    Completer<Fetched> winner;
    // Cancelled once there is a winner: the other downloads stop there.
    std::shared_ptr<CancelToken> losers = CancelToken::create();
  };
  // Shared by all downloads, because the losers may still be running after this function has
  // returned the winner.
  auto race = std::make_shared<Race>();
  // Set before the first download starts, so that one failing at once is compared with the full
  // number and does not end the race early.
  race->total = addresses.size();
  for (const auto& address : addresses) {
    // The address and the race are parameters, not captures: the lambda object is gone after this
    // statement, while its parameters live on in the coroutine's frame.
    runDetached([](QString address, std::shared_ptr<Race> race) -> QCoro::Task<> {
      try {
        auto download = request().getFileResponseForUrl(QUrl(address), race->losers);
        auto reply = co_await std::move(download);
        // Only the first completion answers true, so a second download that finishes before the
        // cancel reaches it neither replaces the winner nor cancels again.
        if (race->winner.complete(Fetched{.result = SubscribeResult{address, std::move(reply)}})) {
          subscriptionServiceNote(QStringLiteral("URL竞速获胜: ") + safeUrlForLog(address));
          race->losers->cancel();
        }
      } catch (const std::exception& error) {
        // After the cancel an error is the expected end of a loser, so it is neither logged nor
        // counted.
        if (race->losers->isCancelled()) co_return;
        subscriptionServiceNote(QStringLiteral("URL请求失败: ") + safeUrlForLog(address) + QStringLiteral(", 错误: ") + subscriptionServiceErrorText(error));
        race->reason = shownReason(error);
        // Of three addresses, two failures leave the race open for the third. Only when that one
        // fails as well does the count reach 3 and the race end, with the reason of the last
        // failure.
        if (++race->failures == race->total && !race->winner.isCompleted()) {
          subscriptionServiceNote(QStringLiteral("所有URL都失败了"));
          race->winner.complete(Fetched{.reason = race->reason});
        }
      }
    }(address, race), QStringLiteral("A subscription download"));
  }
  auto settled = race->winner.future();
  co_return co_await std::move(settled);
}

QCoro::Task<bool> SubscriptionService::_updateExistingProfileWithResult(Profile profile, SubscribeResult result) {
  auto update = updateExisting(std::move(profile), std::move(result));
  co_return (co_await std::move(update)).imported;
}

QCoro::Task<SubscriptionImport> SubscriptionService::updateExisting(Profile profile, SubscribeResult result) {
  subscriptionServiceNote(QStringLiteral("_updateExistingProfileWithResult: profile.id=") + profile.id);
  // Kept apart because profile is only the caller's snapshot: from here on the id is used to read
  // the stored profile afresh after each wait.
  const auto id = profile.id;
  try {
    auto check = refusal(result.response.body);
    if (auto refused = co_await std::move(check); !refused.isEmpty()) co_return notImported(std::move(refused));
    // The check took time: take the profile as it is stored now.
    auto current = storedProfile(id);
    if (!current || !sessionHolds(result)) throw std::runtime_error("the profile or the session went meanwhile");
    // Called only once the check has passed, so a refused body never reaches the profile's file.
    auto save = ProfileExtension::saveFile(_withSubscription(std::move(*current), result), result.response.body);
    const auto saved = co_await std::move(save);
    // And again after the write.
    auto stored = storedProfile(id);
    if (!stored || !sessionHolds(result)) {
      co_await dropFileOf(id);
      throw std::runtime_error("the profile or the session went meanwhile");
    }
    // Built on the profile as stored after the write, so an edit made meanwhile, such as a new
    // label, survives. Only the subscription's fields, the update date and the updating flag are
    // set on it.
    auto updated = _withSubscription(std::move(*stored), result);
    updated.lastUpdateDate = saved.lastUpdateDate;
    updated.isUpdating = false;
    auto store = host().setProfileAndAutoApply(updated);
    co_await std::move(store);
    subscriptionServiceNote(QStringLiteral("配置更新成功: ") + safeUrlForLog(result.subscribeUrl));
    co_return SubscriptionImport{.imported = true, .profileId = id};
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("更新配置失败: ") + subscriptionServiceErrorText(error));
    co_return notImported(shownReason(error));
  }
}

QCoro::Task<bool> SubscriptionService::_validated(QByteArray body) {
  auto check = refusal(std::move(body));
  co_return (co_await std::move(check)).isEmpty();
}

QCoro::Task<QString> SubscriptionService::refusal(QByteArray body) {
  auto check = host().validateConfigFormBytes(std::move(body));
  auto error = co_await std::move(check);
  // An empty text means accepted. A refusal is logged here and returned unchanged, and the import
  // steps pass it on as the reason the user gets.
  if (!error.isEmpty()) subscriptionServiceNote(QStringLiteral("配置验证失败: ") + error);
  co_return error;
}

QCoro::Task<bool> SubscriptionService::_importFromResult(SubscribeResult result) {
  auto add = importNew(std::move(result));
  co_return (co_await std::move(add)).imported;
}

QCoro::Task<SubscriptionImport> SubscriptionService::importNew(SubscribeResult result) {
  subscriptionServiceNote(QStringLiteral("_importFromResult 开始: url=") + safeUrlForLog(result.subscribeUrl));
  try {
    auto check = refusal(result.response.body);
    if (auto refused = co_await std::move(check); !refused.isEmpty()) co_return notImported(std::move(refused));
    const auto fileName = Utils::getFileNameForDisposition(headerText(result.response, "content-disposition"));
    auto profile = Profile::normal(fileName && !fileName->isEmpty() ? *fileName : QString::fromUtf8(kDefaultLabel),
                                   result.subscribeUrl, host().profiles());
    profile.subscriptionInfo = SubscriptionInfo::formHString(headerText(result.response, "subscription-userinfo"));
    profile.owner = result.owner;
    // Checked before the write, so a session that ended during the check leaves no file behind.
    // The same test follows the write, where the file already exists and has to be removed.
    if (!sessionHolds(result)) throw std::runtime_error("the session went meanwhile");
    auto save = ProfileExtension::saveFile(std::move(profile), result.response.body);
    auto saved = co_await std::move(save);
    if (!sessionHolds(result)) {
      co_await dropFileOf(saved.id);
      throw std::runtime_error("the session went meanwhile");
    }
    // The file is written before the profile is added, so the client does not get a profile whose
    // content is still to come.
    auto add = host().addProfile(saved);
    co_await std::move(add);
    subscriptionServiceNote(QStringLiteral("订阅导入成功: ") + safeUrlForLog(result.subscribeUrl));
    co_return SubscriptionImport{.imported = true, .profileId = saved.id};
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("导入订阅结果失败: ") + subscriptionServiceErrorText(error));
    co_return notImported(shownReason(error));
  }
}

QCoro::Task<> SubscriptionService::_reportClient() {
  // The import has already succeeded when this runs, so a failed report is swallowed and does not
  // change the result.
  try {
    auto call = UserApi::reportClient();
    co_await std::move(call);
  } catch (...) {
  }
}

QCoro::Task<bool> SubscriptionService::autoImportSubscription() {
  // This and the forced refresh both go through importAlone, so a call that finds the other kind
  // running for its session takes that import's result instead of running its own steps.
  auto import = importAlone(&SubscriptionService::autoImportSteps);
  co_return (co_await std::move(import)).imported;
}

QCoro::Task<bool> SubscriptionService::forceRefreshAndReplaceSubscription() {
  auto import = forceRefreshAndReplace();
  co_return (co_await std::move(import)).imported;
}

QCoro::Task<SubscriptionImport> SubscriptionService::forceRefreshAndReplace() {
  return importAlone(&SubscriptionService::forceRefreshSteps);
}

QCoro::Task<SubscriptionImport> SubscriptionService::autoImportSteps() {
  subscriptionServiceNote(QStringLiteral("开始自动导入订阅"));
  try {
    auto fetch = fetchSubscription();
    auto fetched = co_await std::move(fetch);
    if (!fetched.result) {
      subscriptionServiceNote(QStringLiteral("获取订阅URL失败"));
      co_return notImported(std::move(fetched.reason));
    }
    // Refers into fetched, which stays in this coroutine's frame until the end; the methods below
    // take their own copies by value.
    const auto& result = *fetched.result;
    const auto profiles = host().profiles();
    // Each holder is tried in order of likelihood until one takes the update. If the first was
    // deleted meanwhile, the next gets its turn; if none succeeds, the subscription is added as a
    // new profile below, and the reason returned is that attempt's.
    for (const auto& profile : subscriptionHolders(profiles, result.owner)) {
      auto update = updateExisting(profile, result);
      auto updated = co_await std::move(update);
      if (updated.imported) {
        auto report = _reportClient();
        co_await std::move(report);
        co_return updated;
      }
    }
    auto add = importNew(result);
    auto added = co_await std::move(add);
    if (added.imported) {
      if (profiles.empty()) subscriptionServiceNote(QStringLiteral("订阅导入成功"));
      auto report = _reportClient();
      co_await std::move(report);
    }
    co_return added;
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("自动导入订阅异常: ") + subscriptionServiceErrorText(error));
    co_return notImported(shownReason(error));
  }
}

QCoro::Task<SubscriptionImport> SubscriptionService::forceRefreshSteps() {
  try {
    auto fetch = fetchSubscription();
    auto fetched = co_await std::move(fetch);
    if (!fetched.result) {
      subscriptionServiceNote(QStringLiteral("获取订阅URL失败"));
      co_return notImported(std::move(fetched.reason));
    }
    const auto& result = *fetched.result;
    auto check = refusal(result.response.body);
    // Ends a refused body before a holder is looked for, so no stored profile is touched.
    if (auto refused = co_await std::move(check); !refused.isEmpty()) co_return notImported(std::move(refused));
    // The profile that holds the subscription; a local file profile is never replaced.
    const auto holders = subscriptionHolders(host().profiles(), result.owner);
    SubscriptionImport done;
    if (!holders.empty()) {
      // Only the likeliest holder is tried, unlike in autoImportSteps: if its update fails, that
      // failure is the answer, and no other profile is changed or added.
      auto update = updateExisting(holders.front(), result);
      done = co_await std::move(update);
    } else {
      auto add = importNew(result);
      done = co_await std::move(add);
    }
    if (done.imported) {
      auto report = _reportClient();
      co_await std::move(report);
    }
    co_return done;
  } catch (const std::exception& error) {
    subscriptionServiceNote(QStringLiteral("强制刷新并替换失败: ") + subscriptionServiceErrorText(error));
    co_return notImported(shownReason(error));
  }
}

namespace AccelControllerExt {

QCoro::Task<std::optional<LatestSubscription>> fetchLatestSubscription(Profile profile) {
  // Stores nothing and does not pass through importAlone, so it can run beside an import. The
  // caller gets the bytes and a changed copy of its profile, and what happens to them is up to it.
  auto fetch = SubscriptionService::instance().fetchFastestSubscribeUrl();
  const auto result = co_await std::move(fetch);
  if (!result) co_return std::nullopt;
  auto check = host().validateConfigFormBytes(result->response.body);
  const auto error = co_await std::move(check);
  // A refusal is thrown rather than answered as none, so the caller can tell a fetched but invalid
  // configuration from one that could not be fetched.
  if (!error.isEmpty()) throw ProfileValidationError(error.toStdString());
  co_return LatestSubscription{result->response.body, SubscriptionService::_withSubscription(std::move(profile), *result)};
}

}  // namespace AccelControllerExt
