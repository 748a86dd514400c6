#include "account_widgets/account_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/paint/shapes.h"

namespace {

constexpr int kBarHeight = 8;
constexpr int kTileHeight = 56;
constexpr int kTileBadge = 36;
constexpr int kTileInset = 12;
constexpr int kTileRadius = 12;
constexpr int kChevron = 20;
constexpr int kPillPadX = 8;
constexpr int kPillPadY = 3;
constexpr int kPillRadius = 8;
constexpr int kPillTint = 28;
constexpr int kButtonHeight = 44;
constexpr int kButtonRadius = 14;
constexpr int kButtonPadX = 18;
constexpr int kButtonIcon = 18;
constexpr int kButtonGap = 6;
constexpr int kButtonSpinner = 18;
constexpr int kWarningTint = 26;

QColor tint(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

QFont labelFont(TextRole role, QFont::Weight weight) {
  QFont font = theme().font(role);
  font.setWeight(weight);
  return font;
}

}  // namespace

// ---- usage bar ----

UsageBar::UsageBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] { update(); });
}

void UsageBar::setValue(double value, bool warning) {
  value_ = std::clamp(value, 0.0, 1.0);
  warning_ = warning;
  update();
}

QSize UsageBar::sizeHint() const { return {120, kBarHeight}; }

void UsageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF track(0, (height() - kBarHeight) / 2.0, width(), kBarHeight);
  fillRoundedRect(painter, track, kBarHeight / 2.0, colors.fieldBorder);
  if (value_ <= 0) return;
  QRectF fill = track;
  fill.setWidth(std::max<double>(kBarHeight, track.width() * value_));
  fillRoundedRect(painter, fill, kBarHeight / 2.0, warning_ ? colors.error : colors.ink);
}

// ---- tile ----

AccountTile::AccountTile(QString icon, QString title, QString subtitle, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), subtitle_(std::move(subtitle)), layer_(StateLayer::track(this)) {
  setText(std::move(title));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

QSize AccountTile::sizeHint() const {
  const int lines = QFontMetrics(theme().font(TextRole::bodyLarge)).height() +
                    (subtitle_.isEmpty() ? 0 : QFontMetrics(theme().font(TextRole::bodySmall)).height());
  return {240, std::max(kTileHeight, lines + 2 * kTileInset)};
}

void AccountTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  layer_->paint(painter, roundedRectPath(QRectF(rect()), kTileRadius), colors.ink);
  const QRectF badge(kTileInset, (height() - kTileBadge) / 2.0, kTileBadge, kTileBadge);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.fieldFill);
  painter.drawRoundedRect(badge, kTileRadius - 2, kTileRadius - 2);
  const double icon = kTileBadge * 0.55;
  paintIcon(painter, QRectF(badge.center().x() - icon / 2, badge.center().y() - icon / 2, icon, icon), icon_, colors.ink);
  const double textLeft = badge.right() + kTileInset;
  const QRectF textBox(textLeft, 0, width() - textLeft - kChevron - 2 * kTileInset, height());
  const QFont titleFont = labelFont(TextRole::bodyLarge, QFont::Medium);
  const QFontMetrics titleMetrics(titleFont);
  painter.setFont(titleFont);
  painter.setPen(colors.text);
  if (subtitle_.isEmpty()) {
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     titleMetrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
  } else {
    const QFont subFont = theme().font(TextRole::bodySmall);
    const QFontMetrics subMetrics(subFont);
    const double top = (height() - titleMetrics.height() - subMetrics.height()) / 2.0;
    painter.drawText(QRectF(textBox.left(), top, textBox.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
    painter.setFont(subFont);
    painter.setPen(colors.muted);
    painter.drawText(QRectF(textBox.left(), top + titleMetrics.height(), textBox.width(), subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subMetrics.elidedText(subtitle_, Qt::ElideRight, static_cast<int>(textBox.width())));
  }
  paintIcon(painter, QRectF(width() - kTileInset - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
            QStringLiteral("chevron_right"), colors.faint);
}

// ---- pill ----

AccountPill::AccountPill(QString text, AppColorRole color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AccountPill::set(QString text, AppColorRole color) {
  text_ = std::move(text);
  color_ = color;
  updateGeometry();
  update();
}

void AccountPill::setSolid(bool solid) {
  solid_ = solid;
  update();
}

QSize AccountPill::sizeHint() const {
  const QFontMetrics metrics(labelFont(TextRole::labelSmall, QFont::DemiBold));
  return {metrics.horizontalAdvance(text_) + 2 * kPillPadX, metrics.height() + 2 * kPillPadY};
}

void AccountPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = appColors().*color_;
  fillRoundedRect(painter, QRectF(rect()), kPillRadius, solid_ ? color : tint(color, kPillTint));
  painter.setFont(labelFont(TextRole::labelSmall, QFont::DemiBold));
  painter.setPen(solid_ ? appColors().page : color);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- button ----

AccountButton::AccountButton(QString label, Look look, QString icon, QWidget* parent)
    : QAbstractButton(parent),
      look_(look),
      icon_(std::move(icon)),
      spinner_(accelSpinner(kButtonSpinner, &AppColors::ink, this)),
      layer_(StateLayer::track(this, [this] { return !busy_ && isEnabled(); })) {
  setText(std::move(label));
  setCursor(Qt::PointingHandCursor);
  spinner_->hide();
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AccountButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) layer_->reset();
  spinner_->setVisible(busy);
  spinner_->move((width() - kButtonSpinner) / 2, (height() - kButtonSpinner) / 2);
  setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

QSize AccountButton::sizeHint() const {
  const QFontMetrics metrics(labelFont(TextRole::labelLarge, QFont::DemiBold));
  const int icon = icon_.isEmpty() ? 0 : kButtonIcon + kButtonGap;
  return {metrics.horizontalAdvance(text()) + icon + 2 * kButtonPadX, std::max(kButtonHeight, metrics.height() + 16)};
}

void AccountButton::mousePressEvent(QMouseEvent* event) {
  if (busy_) return;
  QAbstractButton::mousePressEvent(event);
}

void AccountButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void AccountButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool inert = busy_ || !isEnabled();
  QColor fill;
  QColor ink;
  switch (look_) {
    case Look::filled:
      fill = inert ? colors.busy : colors.ink;
      ink = colors.onInk;
      break;
    case Look::light:
      fill = colors.card;
      ink = inert ? colors.faint : colors.ink;
      break;
    case Look::warning:
      fill = tint(colors.error, kWarningTint);
      ink = inert ? colors.faint : colors.error;
      break;
    case Look::danger:
      fill = inert ? colors.busy : colors.danger;
      ink = colors.onDanger;
      break;
  }
  const bool filledLook = look_ == Look::filled || look_ == Look::danger;
  if (inert && !filledLook) fill = colors.fieldFill;
  fillRoundedRect(painter, box, kButtonRadius, fill);
  if (look_ == Look::light) {
    painter.setPen(QPen(colors.fieldBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
  }
  layer_->paint(painter, roundedRectPath(box, kButtonRadius), ink);
  spinner_->move((width() - kButtonSpinner) / 2, (height() - kButtonSpinner) / 2);
  if (busy_) return;
  const QFont font = labelFont(TextRole::labelLarge, QFont::DemiBold);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(text());
  const int icon = icon_.isEmpty() ? 0 : kButtonIcon + kButtonGap;
  const double left = (width() - textWidth - icon) / 2.0;
  if (!icon_.isEmpty())
    paintIcon(painter, QRectF(left, (height() - kButtonIcon) / 2.0, kButtonIcon, kButtonIcon), icon_, ink);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(QRectF(left + icon, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

AccountDivider::AccountDivider(int indent, QWidget* parent) : QWidget(parent), indent_(indent) {
  setFixedHeight(1);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(indent_, 0, width() - indent_, 1), appColors().cardBorder);
}
