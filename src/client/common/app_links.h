#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The source of incoming app links: the link the client was started with (the
// URL-scheme handler passes it as an argument) and the links that later starts
// hand over to this running instance. Links that arrive while nobody listens
// wait for the first listener.
class AppLinks final : public QObject {
  Q_OBJECT
 public:
  // The client's URL schemes, in the order they are registered.
  static const QStringList& schemes();
  // The arguments that are links of the client's schemes.
  [[nodiscard]] static QStringList linksFromArguments(const QStringList& arguments);

  void deliver(const QString& link);
  // The links that arrived while nobody listened, oldest first; clears them.
  [[nodiscard]] QStringList takePending();
  [[nodiscard]] bool hasListener() const { return listeners_ > 0; }

 Q_SIGNALS:
  void linkReceived(const QString& link);

 private:
  friend AppLinks& appLinks();
  friend class LinkManager;
  AppLinks() = default;

  QStringList pending_;
  int listeners_ = 0;
};

AppLinks& appLinks();
