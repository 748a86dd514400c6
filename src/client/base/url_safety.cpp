/*
 * Reduces URLs to a form without user info, query and fragment, and tells web URLs from others.
 * redactUrls finds the URLs in a text and passes each through safeUrlForLog, so both give the same
 * form.
 */
#include "base/url_safety.h"

#include <QRegularExpression>

QString safeUrlForLog(const QUrl& url) {
  if (!url.isValid()) return QStringLiteral("<invalid url>");
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString safeUrlForLog(const QString& url) { return safeUrlForLog(QUrl(url)); }

QString redactUrls(const QString& text) {
  if (!text.contains(QStringLiteral("://"))) return text;
  static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
  QString result;
  // End of the last match: text between matches is copied from here unchanged, and the tail after
  // the loop.
  qsizetype last = 0;
  auto it = url.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    result += text.mid(last, match.capturedStart() - last);
    result += safeUrlForLog(match.captured());
    last = match.capturedEnd();
  }
  result += text.mid(last);
  return result;
}

bool isHttpUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const auto scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isHttpUrl(const QString& url) { return isHttpUrl(QUrl(url)); }
