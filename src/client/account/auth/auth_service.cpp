#include "account/auth/auth_service.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/accel_log.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/data_protection.h"
#include "common/preferences.h"

namespace {

struct Session {
  std::optional<QString> authData;
  std::optional<QString> token;
  std::optional<QString> account;
  // Values the store should hold but does not: they could not be stored
  // protected, and are tried again at the next save.
  std::map<std::string, QString> unsaved;
};

Session& session() {
  static Session instance;
  return instance;
}

// Completed once the session is known (read, saved or forgotten).
Completer<void>& known() {
  static Completer<void> completer;
  return completer;
}

const QString kAuthServiceTag = QStringLiteral("[AuthService] ");

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void logStoreFailure(const QString& what) {
  accelLog(kAuthServiceTag + QStringLiteral("保存认证信息失败: ") + what);
}

std::optional<QString> unsavedValue(const char* key) {
  const auto found = session().unsaved.find(key);
  if (found == session().unsaved.end()) return std::nullopt;
  return found->second;
}

// A key and its new clear value; none removes it.
using KeyValue = std::pair<const char*, std::optional<QString>>;

// Every key of a session, removed.
std::vector<KeyValue> sessionRemoved() {
  std::vector<KeyValue> values;
  for (const char* key : {AuthService::kTokenKey, AuthService::kAuthDataKey, AuthService::kUserInfoKey,
                          AuthService::kAccountKey})
    values.emplace_back(key, std::nullopt);
  return values;
}

// Stores each value protected, and removes each key without one, in one write
// on the store's writer thread that nobody waits for: the store answers the
// new values at once, and a write the disk refuses is made by the store's next
// write. A value that cannot be protected is kept for the next save; with
// `dropUnprotectable` its key goes from the store (a clear form never stays).
void storeKeys(std::vector<KeyValue> values, QString failure, bool dropUnprotectable = false) {
  std::vector<std::pair<QString, std::optional<QString>>> writes;
  for (const auto& [key, value] : values) {
    if (!value) {
      writes.emplace_back(QString::fromLatin1(key), std::nullopt);
      continue;
    }
    const auto protectedText = dataProtection().protectText(*value);
    if (!protectedText) {
      session().unsaved[key] = *value;
      logStoreFailure(QStringLiteral("the value of %1 cannot be protected").arg(QString::fromLatin1(key)));
      if (dropUnprotectable) writes.emplace_back(QString::fromLatin1(key), std::nullopt);
      continue;
    }
    session().unsaved.erase(key);
    writes.emplace_back(QString::fromLatin1(key), *protectedText);
  }
  if (writes.empty()) return;
  runDetached(
      [](std::vector<std::pair<QString, std::optional<QString>>> changes, QString failure) -> QCoro::Task<> {
        auto writing = preferences().changeKeysInBackground(std::move(changes));
        if (!co_await std::move(writing)) accelLog(kAuthServiceTag + failure);
      }(std::move(writes), std::move(failure)),
      QStringLiteral("storing the session"));
}

QString saveFailure() {
  return QStringLiteral("保存认证信息失败: the preference store did not take the session; its next write tries again");
}

}  // namespace

const std::optional<QString>& AuthService::authData() { return session().authData; }
const std::optional<QString>& AuthService::token() { return session().token; }
const std::optional<QString>& AuthService::accountMark() { return session().account; }

bool AuthService::isLoggedIn() { return session().authData && !session().authData->isEmpty(); }

QCoro::Task<> AuthService::saveAuth(std::optional<QString> authData, std::optional<QString> token,
                                    std::optional<QString> account) {
  session().authData = authData;
  session().token = token;
  // The former session's account is never this one's.
  session().account = account;
  session().unsaved.erase(kAccountKey);
  // A value that is not given keeps its stored form, or the one an earlier
  // save could not store is tried again. An account not known is removed.
  std::vector<KeyValue> values;
  if (auto value = token ? token : unsavedValue(kTokenKey)) values.emplace_back(kTokenKey, std::move(value));
  if (auto value = authData ? authData : unsavedValue(kAuthDataKey)) values.emplace_back(kAuthDataKey, std::move(value));
  values.emplace_back(kAccountKey, account);
  storeKeys(std::move(values), saveFailure());
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
  co_return;
}

void AuthService::learnAccount(const QString& forSession, const QString& account) {
  if (account.isEmpty() || session().account || session().authData != forSession) return;
  session().account = account;
  storeKeys({{kAccountKey, account}}, saveFailure());
}

QCoro::Task<> AuthService::loadAuthFromLocal() {
  // Clear values an older version stored: they serve this run and move to the
  // protected form in one write.
  std::vector<KeyValue> legacy;
  const auto load = [&legacy](const char* key, std::optional<QString>& into) {
    try {
      into = preferences().getString(QString::fromLatin1(key));
      if (!into) return;
      if (!DataProtection::isProtectedText(*into)) {
        legacy.emplace_back(key, into);
        return;
      }
      into = dataProtection().unprotectText(*into);
      if (!into) throw StoreError(std::string("the value of ") + key + " cannot be unprotected");
    } catch (const std::exception& error) {
      into.reset();
      accelLog(kAuthServiceTag + QStringLiteral("加载认证信息失败: ") + QString::fromUtf8(error.what()));
    }
  };
  load(kTokenKey, session().token);
  load(kAuthDataKey, session().authData);
  // None for a session an older version stored: the panel tells it later.
  load(kAccountKey, session().account);
  if (!legacy.empty()) storeKeys(std::move(legacy), saveFailure(), true);
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
  co_return;
}

void AuthService::forgetStoredSession() {
  session().unsaved.clear();
  storeKeys(sessionRemoved(),
            QStringLiteral("清除认证信息失败: the preference store did not change; its next write tries again"));
}

QCoro::Task<> AuthService::logout() {
  session().authData.reset();
  session().token.reset();
  session().account.reset();
  session().unsaved.clear();
  storeKeys(sessionRemoved(),
            QStringLiteral("清除认证信息失败: the preference store did not change; its next write tries again"));
  known().complete();
  Q_EMIT events().loggedOut();
  co_return;
}

QCoro::Task<bool> AuthService::dropRefusedSession(QString refused) {
  // The session is forgotten before anyone hears of it, so nothing said
  // below can send it again.
  if (refused.isEmpty() || !isLoggedIn() || *session().authData != refused) co_return false;
  accelLog(kAuthServiceTag + QStringLiteral("登录已失效"));
  session().authData.reset();
  Q_EMIT events().sessionExpired();
  auto logout = AuthService::logout();
  co_await std::move(logout);
  co_return true;
}

QCoro::Task<> AuthService::whenKnown() {
  const Completer<void> completer = known();
  co_await completer.future();
}

AuthEvents& AuthService::events() {
  static AuthEvents instance;
  return instance;
}
