#pragma once

// A scheme scope whose scheme is generated from its own primary colour (for
// the current brightness and scheme variant): the theme page's swatches.
//
//   auto* box = new PrimaryColorBox(QColor(0xFF795548), swatchCard);
//   theme().scheme(widgetInsideTheBox).primary;   // from the brown seed

#include <QColor>
#include <optional>

#include "widgets/theme/scheme_scope.h"

class PrimaryColorBox final : public SchemeScope {
  Q_OBJECT
 public:
  // Without a colour the seed is the system's colour.
  PrimaryColorBox(std::optional<QColor> primary, QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<QColor> primary() const { return primary_; }
  void setPrimary(std::optional<QColor> primary);

  // The seed that stands for the system's colour.
  [[nodiscard]] static QColor systemColor();

 private:
  [[nodiscard]] static Derive deriveFrom(std::optional<QColor> primary);

  std::optional<QColor> primary_;
};
