#pragma once

// The colours of each outbound mode, and the strip painted in them along the
// bottom of the segmented mode card.

#include <QColor>
#include <QWidget>

#include "enum/enums.h"

namespace dashboard {

// The segmented control's thumb and the text on it for `mode`, from the theme as it is.
struct ModeColors {
  QColor thumb;
  QColor text;
};
[[nodiscard]] ModeColors modeColors(Mode mode);

// The strip in the mode's thumb colour, half transparent, cut at the card's rounded corners.
class ModeStrip final : public QWidget {
 public:
  explicit ModeStrip(QWidget* parent = nullptr);
  void setMode(Mode mode);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Mode mode_ = Mode::rule;
};

}  // namespace dashboard
