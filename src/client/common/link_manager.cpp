/*
 * Receives app links and hands the address of an install link to the callback. Links that came
 * before anyone listened are worked off when listening starts, by the same path as later ones:
 * log, extract the address, check its scheme, call back.
 */
#include "common/link_manager.h"

#include <QUrl>
#include <QUrlQuery>

#include "base/url_safety.h"
#include "common/app_links.h"
#include "common/print.h"

LinkManager& linkManager() {
  static LinkManager instance;
  return instance;
}

void LinkManager::initAppLinksListen(InstallConfig onInstallConfig) {
  commonPrint().log(QStringLiteral("initAppLinksListen"));
  // Drops the earlier connection first, so a link is not handled twice and the listener count
  // holds one for this manager.
  destroy();
  onInstallConfig_ = std::move(onInstallConfig);
  subscription_ = QObject::connect(&appLinks(), &AppLinks::linkReceived, &appLinks(),
                                   [this](const QString& link) { handle(link); });
  ++appLinks().listeners_;
  // Comes after the callback is set; taken earlier, the waiting links would find no callback and
  // be lost.
  for (const auto& link : appLinks().takePending()) handle(link);
}

void LinkManager::destroy() {
  // Makes a repeated call harmless: without it the listener count would be lowered twice for one
  // subscription.
  if (!subscription_) return;
  QObject::disconnect(*subscription_);
  subscription_.reset();
  onInstallConfig_ = {};
  --appLinks().listeners_;
}

std::optional<QString> LinkManager::installConfigUrl(const QString& link) {
  const QUrl url(link);
  // The host part names the action; the link's scheme is not looked at here.
  if (!url.isValid() || url.host() != QLatin1String("install-config")) return std::nullopt;
  const QUrlQuery query(url);
  if (!query.hasQueryItem(QStringLiteral("url"))) return std::nullopt;
  return query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
}

void LinkManager::handle(const QString& link) const {
  // The link carries the subscription address in its query: only its safe form is logged.
  commonPrint().log(QStringLiteral("onAppLink: ") + safeUrlForLog(link));
  const auto target = installConfigUrl(link);
  if (!target) return;
  if (!isHttpUrl(*target)) {
    commonPrint().log(QStringLiteral("onAppLink: not an http or https address, ignored"), LogLevel::warning);
    return;
  }
  if (onInstallConfig_) onInstallConfig_(*target);
}
