#pragma once

// The HSV colour wheel: a hue ring around a saturation/value square, each with
// a draggable thumb. Every change the user makes is written back at once
// through colorChanged(), so the caller can preview while the user drags.
//
//   auto* palette = new Palette(QColor(0xFF2196F3));
//   connect(palette, &Palette::colorChanged, this, [](const QColor& c) { ... });
//
// By keys the wheel is two Tab stops, the hue ring and then the square, each
// showing the keyboard's ring along it: on the ring the arrow keys turn the
// hue (Right and Up one way, Left and Down the other); on the square Left and
// Right move the saturation and Up and Down the value, as the thumb moves; the
// page keys take larger steps.

#include <QColor>
#include <QImage>
#include <QWidget>

#include "widgets/palette/palette_geometry.h"

class FocusRing;

class Palette final : public QWidget {
  Q_OBJECT
 public:
  // The part the keys move.
  enum class Part { ring, square };

  explicit Palette(const QColor& initial, QWidget* parent = nullptr);

  // The held colour: the last one written, or the one the caller set.
  [[nodiscard]] QColor color() const { return color_; }
  // The caller puts a colour into the holder: the thumbs stay where they are,
  // only the alpha is taken into the next change.
  void setColor(const QColor& color);

  [[nodiscard]] double hue() const { return hue_; }
  [[nodiscard]] SaturationValue saturationValue() const { return sv_; }
  [[nodiscard]] PaletteGeometry geometryNow() const { return PaletteGeometry::of(QSizeF(size())); }
  [[nodiscard]] Part keyPart() const { return part_; }
  // Whether the keyboard's ring shows on the part the keys move.
  [[nodiscard]] bool keyRingShown() const;

  QSize sizeHint() const override;

 Q_SIGNALS:
  void colorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void pointerAt(const QPointF& point);
  void handleChange();
  void paintRing(QPainter& painter, const PaletteGeometry& g);
  void paintKeyRing(QPainter& painter, const PaletteGeometry& g, Part part);

  double hue_ = 0;
  SaturationValue sv_;
  QColor color_;
  PaletteArea mode_ = PaletteArea::none;
  Part part_ = Part::ring;
  FocusRing* keyRing_;
  QImage ring_;  // the hue ring, drawn once per size
};
