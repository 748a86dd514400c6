/*
 * Turns an outbound mode into a pair of theme colours and paints a strip in the first of them. The
 * strip stores just the mode: setMode schedules a repaint and paintEvent looks the colour up
 * again, so a repaint after a theme change picks up the new scheme.
 */
#include "views/dashboard/mode_strip.h"

#include <QPainter>

#include "views/dashboard/card_frame.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/theme/dashboard_metrics.h"
#include "widgets/theme/theme.h"

namespace dashboard {

ModeColors modeColors(Mode mode) {
  const auto& s = theme().scheme();
  switch (mode) {
    case Mode::rule: return {s.secondaryContainer, s.onSecondaryContainer};
    case Mode::global: return {theme().darken3PrimaryContainer(), s.onPrimaryContainer};
    case Mode::direct: return {s.tertiaryContainer, s.onTertiaryContainer};
  }
  // Reached when an integer cast to Mode matches none of the cases; it gets rule's colours.
  return {s.secondaryContainer, s.onSecondaryContainer};
}

ModeStrip::ModeStrip(QWidget* parent) : QWidget(parent) {
  placeInTheme(this, [this] { setFixedHeight(theme().apInt(metrics::kModeStripHeight)); });
}

void ModeStrip::setMode(Mode mode) {
  mode_ = mode;
  update();
}

void ModeStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // It lies along the card's bottom edge: cut at the card's rounded corners.
  clipToRoundedAncestors(painter, this);
  QColor color = modeColors(mode_).thumb;
  color.setAlpha(metrics::kModeStripAlpha);
  painter.fillRect(rect(), color);
}

}  // namespace dashboard
