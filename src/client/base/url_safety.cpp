#include "base/url_safety.h"

QString safeUrlForLog(const QUrl& url) {
  if (!url.isValid()) return QStringLiteral("<invalid url>");
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString safeUrlForLog(const QString& url) { return safeUrlForLog(QUrl(url)); }

bool isHttpUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const auto scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isHttpUrl(const QString& url) { return isHttpUrl(QUrl(url)); }
