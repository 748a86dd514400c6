/*
 * Maps a status tone to a theme colour and paints a label in that colour on a thinner ground of
 * the same colour. The widget stores only text and tone; font and colours are read again for each
 * size query and paint, so a theme change needs just a new layout and a repaint.
 */
#include "account_widgets/payment_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/status_colors.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

QColor statusToneColor(StatusTone tone) {
  const auto& colors = appColors();
  switch (tone) {
    case StatusTone::amber: return statusColors().amber;
    case StatusTone::ink: return colors.text;
    case StatusTone::paid: return statusColors().paid;
    case StatusTone::slate: return statusColors().slate;
    case StatusTone::error: return colors.error;
    case StatusTone::muted: return colors.muted;
    // Leaves the switch for the return below it. With no default label, the compiler can warn when
    // a new tone has no case.
    case StatusTone::outline: break;
  }
  return theme().scheme().outline;
}

AccelStatusChip::AccelStatusChip(QString label, StatusTone tone, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone) {
  // Layouts hold the chip at exactly sizeHint(), so a change of text has to call updateGeometry()
  // as well as update().
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AccelStatusChip::setStatus(QString label, StatusTone tone) {
  label_ = std::move(label);
  tone_ = tone;
  updateGeometry();
  update();
}

QSize AccelStatusChip::sizeHint() const {
  const QFont font = theme().font(TextRole::labelSmall);
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(label_) + 2 * am::kStatusPadding,
          std::max(am::kStatusHeight, metrics.height() + 2 * am::kStatusPadY)};
}

void AccelStatusChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = statusToneColor(tone_);
  // A copy, so that the alpha thins only the ground and the text keeps the full colour.
  QColor ground = color;
  ground.setAlpha(am::kStatusGroundAlpha);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(QRectF(rect()), am::kStatusRadius, am::kStatusRadius);
  QFont font = theme().font(TextRole::labelSmall);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(rect(), Qt::AlignCenter, label_);
}
