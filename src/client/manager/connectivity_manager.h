#pragma once

// Passes every change of the machine's network connectivity to a handler. The
// source reports the current kinds; the desktop source reads Qt's network
// information and counts a running tunnel interface as the VPN kind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

enum class ConnectivityKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

// A stream of connectivity changes.
class ConnectivitySource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] virtual std::vector<ConnectivityKind> current() const = 0;

 Q_SIGNALS:
  void changed();
};

// The network's transport medium (Qt's names) and the running interfaces.
struct NetworkSnapshot {
  bool reachable = true;
  // "ethernet", "wifi", "cellular", "bluetooth" or "" when unknown.
  QString medium;
  struct Interface {
    QString name;
    bool virtualType = false;
    bool running = false;
  };
  std::vector<Interface> interfaces;
};

// The kinds for a snapshot: none when unreachable; the medium's kind (other
// when unknown); vpn when a running interface is a tunnel (a virtual adapter
// or a name starting "tun", "utun", "wg" or "wintun").
[[nodiscard]] std::vector<ConnectivityKind> connectivityKinds(const NetworkSnapshot& snapshot);

// Qt's network information, where a backend exists; without one a single
// "other" connectivity and no changes.
class NetworkConnectivitySource final : public ConnectivitySource {
 public:
  explicit NetworkConnectivitySource(QObject* parent = nullptr);
  [[nodiscard]] std::vector<ConnectivityKind> current() const override;
};

class ConnectivityManager final : public QObject {
 public:
  using Handler = std::function<void(const std::vector<ConnectivityKind>&)>;
  // Listens to `source` from now on (not at registration) until either goes.
  ConnectivityManager(ConnectivitySource* source, Handler onConnectivityChanged, QObject* parent = nullptr);

 private:
  QPointer<ConnectivitySource> source_;
  Handler handler_;
};
