#pragma once

// The network page: the system proxy and its bypass list, TUN and its stack.

#include <QWidget>
#include <vector>

[[nodiscard]] std::vector<QWidget*> networkItems();

// The rows one by one, for the dashboard's quick-option sheets.
[[nodiscard]] QWidget* systemProxyItem();
[[nodiscard]] QWidget* bypassDomainItem();
[[nodiscard]] QWidget* tunItem();
[[nodiscard]] QWidget* tunStackItem();

class NetworkListView final : public QWidget {
  Q_OBJECT
 public:
  explicit NetworkListView(QWidget* parent = nullptr);
};
