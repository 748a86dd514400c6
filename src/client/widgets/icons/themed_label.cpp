/*
 * Builds a label and gives onThemeChanged a callback that sets its font and text colour from the
 * theme, keeping its other palette colours.
 */
#include "widgets/icons/themed_label.h"

QLabel* themedLabel(const QString& text, TextRole role, SchemeColor color, bool wrap, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(wrap);
  onThemeChanged(label, [label, role, color = std::move(color)] {
    label->setFont(theme().font(role));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(theme().scheme()));
    label->setPalette(palette);
  });
  return label;
}
