#pragma once

// The app's chip: an action chip (the whole chip is pressed) or a delete chip
// (its trailing cancel icon deletes).

#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/paint/paint_cache.h"
#include "widgets/theme/theme.h"

#include "enum/enums.h"

class StateLayer;

// What a chip shows; painted lists draw chips from it without a widget.
struct ChipLook {
  QString label;
  ChipType type = ChipType::action;
  QString avatar;  // an icon name, or empty
  std::optional<TextStyle> labelStyle;

  [[nodiscard]] TextStyle style() const;
  // The chip's size at the theme's text styles.
  [[nodiscard]] QSize size() const;
  // Where a press deletes (delete chips) or presses (action chips), inside `rect`.
  [[nodiscard]] QRectF targetRect(const QRectF& rect) const;
  // The chip in `rect`, with its state layer at `layerOpacity`.
  void paint(QPainter& painter, const QRectF& rect, double layerOpacity = 0) const;
};

class CommonChip final : public QWidget {
  Q_OBJECT
 public:
  CommonChip(QString label, ChipType type, std::function<void()> onPressed, QWidget* parent = nullptr);

  void setAvatar(const QString& iconName);
  void setLabelStyle(std::optional<TextStyle> style);
  [[nodiscard]] const QString& label() const { return look_.label; }
  [[nodiscard]] ChipType type() const { return look_.type; }
  // Where a press deletes (delete chips) or presses (action chips), in chip coordinates.
  [[nodiscard]] QRect targetRect() const;
  [[nodiscard]] StateLayer* stateLayer() const { return layer_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ChipLook look_;
  std::function<void()> onPressed_;
  StateLayer* layer_;
  PaintCache cache_;
};
