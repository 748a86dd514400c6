/*
 * Paints a hairline, either unbroken from an indent to the right edge or split around a centred
 * text. Whether `text_` is empty decides between the two in both the size hint and the painting;
 * the constructor that takes an indent leaves it empty.
 */
#include "account_widgets/account_divider.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "account_widgets/auth_parts.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace am = account_metrics;

AccountDivider::AccountDivider(int indent, QWidget* parent) : QWidget(parent), indent_(indent) {
  setFixedHeight(static_cast<int>(am::kHairline));
  // Presses go to the widget beneath, as if the line were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

AccountDivider::AccountDivider(QString text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

QSize AccountDivider::sizeHint() const {
  // The plain line needs no height from the hint, since its constructor fixed it.
  if (text_.isEmpty()) return QWidget::sizeHint();
  return {AuthPageFrame::kMaxWidth,
          QFontMetrics(theme().font(TextRole::bodySmall)).height() + 2 * am::kDividerTextGap};
}

void AccountDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (text_.isEmpty()) {
    painter.fillRect(QRectF(indent_, 0, width() - indent_, am::kHairline), appColors().cardBorder);
    return;
  }
  const QFont font = theme().font(TextRole::bodySmall);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text_);
  const int middle = height() / 2;
  const int left = (width() - textWidth) / 2;
  painter.setPen(QPen(appColors().fieldBorder, am::kHairline));
  // With a width of 300, a text of 60 and a gap of 12, `left` is 120 and the rules run from 0 to
  // 108 and from 192 to 300. For a text that nearly fills the width the clamp leaves the first
  // rule without length.
  painter.drawLine(0, middle, std::max(0, left - am::kDividerTextGap), middle);
  painter.drawLine(left + textWidth + am::kDividerTextGap, middle, width(), middle);
  painter.setFont(font);
  painter.setPen(appColors().faint);
  painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, text_);
}
