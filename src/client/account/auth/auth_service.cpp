#include "account/auth/auth_service.h"

#include <map>
#include <stdexcept>
#include <string>

#include "account/accel_log.h"
#include "common/completer.h"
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

void storeProtected(const char* key, const QString& value) {
  const auto protectedText = dataProtection().protectText(value);
  if (!protectedText) throw StoreError(std::string("the value of ") + key + " cannot be protected");
  if (!preferences().setString(QString::fromLatin1(key), *protectedText))
    throw StoreError(std::string("the preference store did not take ") + key);
}

std::optional<QString> unsavedValue(const char* key) {
  const auto found = session().unsaved.find(key);
  if (found == session().unsaved.end()) return std::nullopt;
  return found->second;
}

// Stores `value` under `key`; on failure it is kept for the next save and
// the error is thrown on.
void storeOrKeep(const char* key, const QString& value) {
  try {
    storeProtected(key, value);
    session().unsaved.erase(key);
  } catch (const StoreError&) {
    session().unsaved[key] = value;
    throw;
  }
}

// Stores the signed-in account's mark, or removes the former one. A failure
// is logged; the mark in memory serves this run.
void storeAccount(const std::optional<QString>& account) {
  const auto key = QString::fromLatin1(AuthService::kAccountKey);
  try {
    if (account) {
      storeOrKeep(AuthService::kAccountKey, *account);
    } else if (!preferences().remove(key)) {
      throw StoreError("the preference store did not change");
    }
  } catch (const std::exception& error) {
    accelLog(kAuthServiceTag + QStringLiteral("保存认证信息失败: ") + QString::fromUtf8(error.what()));
  }
}

// The clear value under `key`, or none. A legacy clear value is moved to the
// protected form; when that fails its clear form still goes, and the value
// serves this run and waits for the next save.
std::optional<QString> loadProtected(const char* key) {
  const auto stored = preferences().getString(QString::fromLatin1(key));
  if (!stored) return std::nullopt;
  if (DataProtection::isProtectedText(*stored)) {
    auto clear = dataProtection().unprotectText(*stored);
    if (!clear) throw StoreError(std::string("the value of ") + key + " cannot be unprotected");
    return clear;
  }
  try {
    storeOrKeep(key, *stored);
  } catch (const StoreError& error) {
    preferences().remove(QString::fromLatin1(key));
    accelLog(kAuthServiceTag + QStringLiteral("保存认证信息失败: ") + QString::fromUtf8(error.what()));
  }
  return stored;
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
  // save could not store is tried again.
  const std::pair<const char*, std::optional<QString>> values[] = {
      {kTokenKey, token ? token : unsavedValue(kTokenKey)},
      {kAuthDataKey, authData ? authData : unsavedValue(kAuthDataKey)},
  };
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
  for (const auto& [key, value] : values) {
    if (!value) continue;
    try {
      storeOrKeep(key, *value);
    } catch (const std::exception& error) {
      accelLog(kAuthServiceTag + QStringLiteral("保存认证信息失败: ") + QString::fromUtf8(error.what()));
    }
  }
  storeAccount(account);
  co_return;
}

void AuthService::learnAccount(const QString& forSession, const QString& account) {
  if (account.isEmpty() || session().account || session().authData != forSession) return;
  session().account = account;
  storeAccount(account);
}

QCoro::Task<> AuthService::loadAuthFromLocal() {
  const auto load = [](const char* key, std::optional<QString>& into) {
    try {
      into = loadProtected(key);
    } catch (const std::exception& error) {
      into.reset();
      accelLog(kAuthServiceTag + QStringLiteral("加载认证信息失败: ") + QString::fromUtf8(error.what()));
    }
  };
  load(kTokenKey, session().token);
  load(kAuthDataKey, session().authData);
  // None for a session an older version stored: the panel tells it later.
  load(kAccountKey, session().account);
  known().complete();
  if (isLoggedIn()) Q_EMIT events().signedIn();
  co_return;
}

QCoro::Task<> AuthService::logout() {
  session().authData.reset();
  session().token.reset();
  session().account.reset();
  session().unsaved.clear();
  bool ok = true;
  for (const char* key : {kTokenKey, kAuthDataKey, kUserInfoKey, kAccountKey}) {
    const auto name = QString::fromLatin1(key);
    if (!preferences().remove(name)) ok = false;
  }
  if (!ok) accelLog(kAuthServiceTag + QStringLiteral("清除认证信息失败: ") + QStringLiteral("the preference store did not change"));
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
