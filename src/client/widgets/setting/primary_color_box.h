#pragma once

// A theme scope: widgets inside a PrimaryColorBox paint with the colour scheme
// generated from its primary colour (for the current brightness and scheme
// variant), everything else with the application's scheme.
//
//   auto* box = new PrimaryColorBox(QColor(0xFF795548), swatchCard);
//   scopedScheme(widgetInsideTheBox).primary;   // from the brown seed

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "color/color_scheme.h"

class PrimaryColorBox final : public QWidget {
  Q_OBJECT
 public:
  // Without a colour the seed is the system's colour.
  PrimaryColorBox(std::optional<QColor> primary, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] const ColorScheme& scheme() const { return scheme_; }
  [[nodiscard]] std::optional<QColor> primary() const { return primary_; }
  void setPrimary(std::optional<QColor> primary);
  [[nodiscard]] QWidget* child() const { return child_; }

  // The seed that stands for the system's colour.
  [[nodiscard]] static QColor systemColor();

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 private:
  void regenerate();

  std::optional<QColor> primary_;
  QPointer<QWidget> child_;
  ColorScheme scheme_;
};

// The scheme a widget paints with: the nearest PrimaryColorBox's, else the theme's.
[[nodiscard]] const ColorScheme& scopedScheme(const QWidget* widget);
