#pragma once

// The rows of the basic configuration page, in order. Each row watches its one
// setting and writes a copy of its record with only that field replaced.

#include <QWidget>
#include <vector>

class ListItem;

[[nodiscard]] std::vector<QWidget*> generalItems();

// The basic configuration list: the rows of `generalItems` between dividers.
class ConfigView final : public QWidget {
  Q_OBJECT
 public:
  explicit ConfigView(QWidget* parent = nullptr);
};

// The two fixed user-agent presets of the "UA" row.
[[nodiscard]] const QStringList& userAgentPresets();
