/*
 * Hashes an address or a session into a hex SHA-256 mark, then compares the mark stored on a
 * profile with the one AuthService holds to decide whether the profile may run.
 */
#include "account/auth/account_mark.h"

#include <QCryptographicHash>

#include "account/auth/auth_service.h"

namespace AccountMark {

namespace {

QString digest(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

QString forEmail(const QString& email) { return digest(email.trimmed().toLower().toUtf8()); }

QString forSession(const QString& session) {
  // The leading NUL keeps every session's digest apart from every address's.
  return digest(QByteArray("\0session\0", 9) + session.toUtf8());
}

bool ofSignedIn(const Profile& profile) {
  const auto& signedIn = AuthService::accountMark();
  // While the signed-in account's mark is not known yet, no marked profile matches.
  return AuthService::isLoggedIn() && signedIn && profile.owner && *profile.owner == *signedIn;
}

bool runnable(const Profile& profile) { return !profile.owner || ofSignedIn(profile); }

}  // namespace AccountMark
