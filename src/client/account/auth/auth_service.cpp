#include "account/auth/auth_service.h"

#include <cstdint>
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
  // Counts the changes of the stored keys: a write that ends after a newer
  // change was asked for leaves `unsaved` to that change.
  std::uint64_t changes = 0;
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

// The change of one key (a coroutine takes no braced list of temporaries).
std::vector<KeyValue> only(const char* key, std::optional<QString> value) {
  std::vector<KeyValue> values;
  values.emplace_back(key, std::move(value));
  return values;
}

// Every key of a session, removed.
std::vector<KeyValue> sessionRemoved() {
  std::vector<KeyValue> values;
  for (const char* key : {AuthService::kTokenKey, AuthService::kAuthDataKey, AuthService::kUserInfoKey,
                          AuthService::kAccountKey})
    values.emplace_back(key, std::nullopt);
  return values;
}

// Stores each value protected, and removes each key without one, in one write
// of the store on its writer thread: the interface goes on meanwhile, and the
// store answers the new values at once. A value that cannot be protected, or
// whose write fails, is kept for the next save (unless a newer change has come
// meanwhile). False when the store did not take the change.
QCoro::Task<bool> storeKeys(std::vector<KeyValue> values) {
  const std::uint64_t change = ++session().changes;
  std::vector<std::pair<QString, std::optional<QString>>> writes;
  std::vector<std::pair<const char*, QString>> tried;
  bool protectedAll = true;
  for (const auto& [key, value] : values) {
    if (!value) {
      writes.emplace_back(QString::fromLatin1(key), std::nullopt);
      continue;
    }
    const auto protectedText = dataProtection().protectText(*value);
    if (!protectedText) {
      session().unsaved[key] = *value;
      protectedAll = false;
      logStoreFailure(QStringLiteral("the value of %1 cannot be protected").arg(QString::fromLatin1(key)));
      continue;
    }
    writes.emplace_back(QString::fromLatin1(key), *protectedText);
    tried.emplace_back(key, *value);
  }
  if (writes.empty()) co_return false;
  const bool stored = co_await preferences().changeKeysInBackground(std::move(writes));
  if (change == session().changes) {
    for (const auto& [key, value] : tried) {
      if (stored)
        session().unsaved.erase(key);
      else
        session().unsaved[key] = value;
    }
  }
  co_return stored && protectedAll;
}

// The clear value under `key`, or none. A legacy clear value is moved to the
// protected form; when that fails its clear form still goes, and the value
// serves this run and waits for the next save.
QCoro::Task<std::optional<QString>> loadProtected(const char* key) {
  const auto stored = preferences().getString(QString::fromLatin1(key));
  if (!stored) co_return std::nullopt;
  if (DataProtection::isProtectedText(*stored)) {
    auto clear = dataProtection().unprotectText(*stored);
    if (!clear) throw StoreError(std::string("the value of ") + key + " cannot be unprotected");
    co_return clear;
  }
  auto moving = storeKeys(only(key, *stored));
  if (!co_await std::move(moving)) {
    std::vector<std::pair<QString, std::optional<QString>>> clearForm;
    clearForm.emplace_back(QString::fromLatin1(key), std::nullopt);
    auto removing = preferences().changeKeysInBackground(std::move(clearForm));
    co_await std::move(removing);
  }
  co_return stored;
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
  auto storing = storeKeys(std::move(values));
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
  if (!co_await std::move(storing)) logStoreFailure(QStringLiteral("the preference store did not take the session"));
}

void AuthService::learnAccount(const QString& forSession, const QString& account) {
  if (account.isEmpty() || session().account || session().authData != forSession) return;
  session().account = account;
  runDetached(
      []() -> QCoro::Task<> {
        auto storing = storeKeys(only(kAccountKey, session().account));
        if (!co_await std::move(storing))
          logStoreFailure(QStringLiteral("the preference store did not take the account"));
      }(),
      QStringLiteral("storing the session's account"));
}

QCoro::Task<> AuthService::loadAuthFromLocal() {
  // None for an account of a session an older version stored: the panel tells it later.
  std::vector<std::pair<const char*, std::optional<QString>*>> keys;
  keys.emplace_back(kTokenKey, &session().token);
  keys.emplace_back(kAuthDataKey, &session().authData);
  keys.emplace_back(kAccountKey, &session().account);
  for (const auto& [key, into] : keys) {
    try {
      auto loading = loadProtected(key);
      *into = co_await std::move(loading);
    } catch (const std::exception& error) {
      into->reset();
      accelLog(kAuthServiceTag + QStringLiteral("加载认证信息失败: ") + QString::fromUtf8(error.what()));
    }
  }
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
}

QCoro::Task<> AuthService::logout() {
  session().authData.reset();
  session().token.reset();
  session().account.reset();
  session().unsaved.clear();
  auto removing = storeKeys(sessionRemoved());
  known().complete();
  Q_EMIT events().loggedOut();
  if (!co_await std::move(removing))
    accelLog(kAuthServiceTag + QStringLiteral("清除认证信息失败: ") + QStringLiteral("the preference store did not change"));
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
