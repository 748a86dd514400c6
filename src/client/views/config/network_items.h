#pragma once

// The network page: the system proxy and its bypass list, TUN and its stack.

#include <QWidget>
#include <vector>

[[nodiscard]] std::vector<QWidget*> networkItems();

class NetworkListView final : public QWidget {
  Q_OBJECT
 public:
  explicit NetworkListView(QWidget* parent = nullptr);
};
