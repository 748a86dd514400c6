#pragma once

// The app's chip: an action chip (the whole chip is pressed) or a delete chip
// (its trailing cancel icon deletes).

#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/paint/paint_cache.h"
#include "widgets/theme/theme.h"

#include "enum/enums.h"

class CommonChip final : public QWidget {
  Q_OBJECT
 public:
  CommonChip(QString label, ChipType type, std::function<void()> onPressed, QWidget* parent = nullptr);

  void setAvatar(const QString& iconName);
  void setLabelStyle(std::optional<TextStyle> style);
  [[nodiscard]] const QString& label() const { return label_; }
  [[nodiscard]] ChipType type() const { return type_; }
  // Where a press deletes (delete chips) or presses (action chips), in chip coordinates.
  [[nodiscard]] QRect targetRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] TextStyle labelStyle() const;
  void draw(QPainter& painter) const;

  QString label_;
  ChipType type_;
  std::function<void()> onPressed_;
  QString avatar_;
  std::optional<TextStyle> labelStyle_;
  bool pressed_ = false;
  bool hovered_ = false;
  PaintCache cache_;
};
