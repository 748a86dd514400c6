#pragma once

// The panel session: the auth data sent as "Authorization" and the token,
// held in memory and kept across restarts in the preference store, each value
// protected with the user's data protection (never in the clear).

#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

// What becomes of the session, for whoever shows a signed-in screen.
class AuthEvents final : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  // The panel refused the session held (HTTP 401 or 403, or an answer that
  // says its login is over): told once, just before it is forgotten.
  void sessionExpired();
  // The session was forgotten: a logout, a session the panel refused, or
  // everything the client keeps cleared.
  void loggedOut();
  // Someone is signed in: a login saved, or the stored one read at start-up.
  void signedIn();
};

class AuthService {
 public:
  static constexpr auto kTokenKey = "auth_token";
  static constexpr auto kAuthDataKey = "auth_data";
  static constexpr auto kUserInfoKey = "user_info";
  // The mark of the signed-in account (AccountMark), kept with the session.
  static constexpr auto kAccountKey = "auth_account";

  // Sets both values in memory (none clears one), then stores each one that is
  // set. A value that is not set keeps its stored form; one that an earlier
  // save or load could not store protected is tried again. `account` is the
  // mark of the account the session belongs to; it replaces the former
  // session's (none: not known, and the stored one goes).
  static QCoro::Task<> saveAuth(std::optional<QString> authData, std::optional<QString> token,
                                std::optional<QString> account = std::nullopt);
  // Reads both values from the store; a value an older version stored in the
  // clear is used, stored again protected, and its clear form removed (when it
  // cannot be protected, it serves this run and waits for the next save).
  static QCoro::Task<> loadAuthFromLocal();
  // Forgets both values and removes the session keys from the store, then
  // tells `events()`.
  static QCoro::Task<> logout();
  // Removes the session keys from the store ahead of a logout's other
  // writes, so that no later write of the logout stores the session again;
  // the session in memory stays until logout().
  static void forgetStoredSession();
  // The panel refused `refused`, the session a call carried. While it is still
  // the session held, `events()` hears `sessionExpired` and the session ends
  // as at a logout. A refusal of a session already gone (an earlier refusal, a
  // logout, a newer login) changes nothing, so calls refused together end it
  // once. True when this refusal ended it.
  static QCoro::Task<bool> dropRefusedSession(QString refused);
  [[nodiscard]] static AuthEvents& events();
  // Completes once the session is known: the stored login read
  // (loadAuthFromLocal), or a login saved or forgotten since the process began.
  // What runs for the account only (the proxy) waits for it at start-up.
  [[nodiscard]] static QCoro::Task<> whenKnown();

  // A session whose account was not known (one an older version stored)
  // learns it from the panel's answer to that same session (the mark of the
  // e-mail it names, else the session's own mark); a known one keeps what it
  // has for as long as it lasts, so a subscription marked for it stays its
  // own, and another session is not touched.
  static void learnAccount(const QString& session, const QString& account);

  [[nodiscard]] static bool isLoggedIn();
  [[nodiscard]] static const std::optional<QString>& authData();
  [[nodiscard]] static const std::optional<QString>& token();
  // The signed-in account's mark, or none while it is not known.
  [[nodiscard]] static const std::optional<QString>& accountMark();
};
