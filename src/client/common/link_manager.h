#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>

// Listens for incoming app links. A link with the host "install-config" and a
// query parameter "url" (an http or https address) calls the callback with that
// address, percent-decoded; every other link is only logged.
class LinkManager {
 public:
  using InstallConfig = std::function<void(const QString& url)>;

  LinkManager(const LinkManager&) = delete;
  LinkManager& operator=(const LinkManager&) = delete;

  // Replaces any earlier subscription; links that waited are handled at once.
  void initAppLinksListen(InstallConfig onInstallConfig);
  void destroy();

  // The address a link asks to install, when it asks for one.
  [[nodiscard]] static std::optional<QString> installConfigUrl(const QString& link);

 private:
  friend LinkManager& linkManager();
  LinkManager() = default;
  void handle(const QString& link) const;

  std::optional<QMetaObject::Connection> subscription_;
  InstallConfig onInstallConfig_;
};

LinkManager& linkManager();
