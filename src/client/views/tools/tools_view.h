#pragma once

// The entry to every settings page: the further pages under "More", the
// settings rows, and the developer row while developer mode is on. The rows
// are built again when the locale or developer mode changes.

#include <QWidget>
#include <vector>

class ListItem;

class ToolsView final : public QWidget {
  Q_OBJECT
 public:
  explicit ToolsView(QWidget* parent = nullptr);

  // The rows of the last build, in the order shown.
  [[nodiscard]] const std::vector<ListItem*>& rows() const { return rows_; }

 private:
  void rebuild();

  QWidget* scaffold_ = nullptr;
  std::vector<ListItem*> rows_;
};
