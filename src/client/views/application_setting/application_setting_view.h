#pragma once

// The switches of the client's general behaviour, one per field of the
// application settings, in a fixed order. Each row redraws when its field
// changes; switching writes only that field.

#include <QWidget>
#include <vector>

class ListItem;

class ApplicationSettingView final : public QWidget {
  Q_OBJECT
 public:
  explicit ApplicationSettingView(QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<ListItem*>& rows() const { return rows_; }

 private:
  std::vector<ListItem*> rows_;
};
