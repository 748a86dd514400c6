/*
 * Filters start arguments for the client's links, and emits each delivered link at once or, while
 * listeners_ is 0, queues it.
 */
#include "common/app_links.h"

#include <QUrl>
#include <utility>

AppLinks& appLinks() {
  static AppLinks instance;
  return instance;
}

const QStringList& AppLinks::schemes() {
  static const QStringList names{QStringLiteral("karvo"), QStringLiteral("karvometa"), QStringLiteral("norvale")};
  return names;
}

QStringList AppLinks::linksFromArguments(const QStringList& arguments) {
  QStringList links;
  for (const auto& argument : arguments) {
    const QUrl url(argument);
    if (url.isValid() && schemes().contains(url.scheme().toLower())) links << argument;
  }
  return links;
}

void AppLinks::deliver(const QString& link) {
  if (listeners_ == 0) {
    pending_ << link;
    return;
  }
  Q_EMIT linkReceived(link);
}

// Leaves the queue empty, so a link is handed out from it only once.
QStringList AppLinks::takePending() { return std::exchange(pending_, {}); }
