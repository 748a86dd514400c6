#include "account/auth/account_mark.h"

#include <QCryptographicHash>

#include "account/auth/auth_service.h"

namespace AccountMark {

QString forEmail(const QString& email) {
  const QByteArray address = email.trimmed().toLower().toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex());
}

bool ofSignedIn(const Profile& profile) {
  const auto& signedIn = AuthService::accountMark();
  return AuthService::isLoggedIn() && signedIn && profile.owner && *profile.owner == *signedIn;
}

bool runnable(const Profile& profile) { return profile.url.isEmpty() || ofSignedIn(profile); }

}  // namespace AccountMark
