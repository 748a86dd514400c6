#include "account_widgets/payment_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/theme/status_colors.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kPaymentPartsChipHeight = 32;
constexpr int kChipPadding = 14;
constexpr int kRowHeight = 52;
constexpr int kRowRadius = 12;
constexpr int kRowPadding = 14;
constexpr int kRowIcon = 22;
constexpr int kRowGap = 12;
constexpr int kStatusHeight = 22;
constexpr int kStatusPadding = 8;
constexpr int kStatusRadius = 6;
constexpr int kGroundAlpha = 31;
constexpr double kPaymentPartsBorder = 1.5;


}  // namespace

AccelChoice::AccelChoice(Options options, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)), layer_(StateLayer::track(this, [this] { return !inert_; })) {
  setText(options_.label);
  setAccessibleName(options_.label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(options_.shape == Shape::row ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  onThemeChanged(this, [this] {
    updateGeometry();
    update();
  });
}

void AccelChoice::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

void AccelChoice::setInert(bool inert) {
  inert_ = inert;
  setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QSize AccelChoice::sizeHint() const {
  const QFont font = theme().font(TextRole::labelLarge);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text());
  if (options_.shape == Shape::chip) return {textWidth + 2 * kChipPadding, kPaymentPartsChipHeight};
  return {textWidth + 2 * kRowPadding + 2 * (kRowIcon + kRowGap), kRowHeight};
}

void AccelChoice::mousePressEvent(QMouseEvent* event) {
  if (inert_) return event->ignore();
  QAbstractButton::mousePressEvent(event);
}

void AccelChoice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  const QRectF box = QRectF(rect()).adjusted(kPaymentPartsBorder / 2, kPaymentPartsBorder / 2, -kPaymentPartsBorder / 2, -kPaymentPartsBorder / 2);
  QFont font = theme().font(TextRole::labelLarge);
  if (options_.shape == Shape::chip) {
    const double radius = box.height() / 2;
    painter.setPen(chosen_ ? Qt::NoPen : QPen(colors.fieldBorder, kPaymentPartsBorder));
    painter.setBrush(chosen_ ? colors.ink : colors.card);
    painter.drawRoundedRect(box, radius, radius);
    layer_->paint(painter, roundedRectPath(box, radius), chosen_ ? colors.onInk : colors.ink);
    font.setWeight(chosen_ ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(chosen_ ? colors.onInk : colors.text);
    painter.drawText(rect(), Qt::AlignCenter, text());
    return;
  }
  painter.setPen(QPen(chosen_ ? colors.ink : colors.fieldBorder, chosen_ ? kPaymentPartsBorder * 1.5 : kPaymentPartsBorder));
  painter.setBrush(colors.card);
  painter.drawRoundedRect(box, kRowRadius, kRowRadius);
  layer_->paint(painter, roundedRectPath(box, kRowRadius), colors.ink);
  int left = kRowPadding;
  const double iconTop = (height() - kRowIcon) / 2.0;
  if (!options_.icon.isEmpty()) {
    paintIcon(painter, QRectF(left, iconTop, kRowIcon, kRowIcon), options_.icon, chosen_ ? colors.ink : colors.muted);
    left += kRowIcon + kRowGap;
  }
  const int right = width() - kRowPadding - kRowIcon - kRowGap;
  paintIcon(painter, QRectF(width() - kRowPadding - kRowIcon, iconTop, kRowIcon, kRowIcon),
            chosen_ ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
            chosen_ ? colors.ink : colors.faint);
  font.setWeight(chosen_ ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(colors.text);
  const QRect textBox(left, 0, std::max(0, right - left), height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}

QColor statusToneColor(StatusTone tone) {
  const auto& colors = appColors();
  switch (tone) {
    case StatusTone::amber: return statusColors().amber;
    case StatusTone::ink: return colors.text;
    case StatusTone::paid: return statusColors().paid;
    case StatusTone::slate: return statusColors().slate;
    case StatusTone::error: return colors.error;
    case StatusTone::muted: return colors.muted;
    case StatusTone::outline: break;
  }
  return theme().scheme().outline;
}

AccelStatusChip::AccelStatusChip(QString label, StatusTone tone, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), tone_(tone) {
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
  return {metrics.horizontalAdvance(label_) + 2 * kStatusPadding, std::max(kStatusHeight, metrics.height() + 4)};
}

void AccelStatusChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = statusToneColor(tone_);
  QColor ground = color;
  ground.setAlpha(kGroundAlpha);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(QRectF(rect()), kStatusRadius, kStatusRadius);
  QFont font = theme().font(TextRole::labelSmall);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(rect(), Qt::AlignCenter, label_);
}

namespace {
constexpr int kNoteInset = 12;
constexpr int kNoteRadius = 12;
constexpr int kNoteIcon = 18;

ThemeText noteText(AccelNoteBox::Tone tone) {
  switch (tone) {
    case AccelNoteBox::Tone::success: return accelText(TextRole::bodyMedium, &AppColors::success);
    case AccelNoteBox::Tone::error: return accelText(TextRole::bodyMedium, &AppColors::error);
    case AccelNoteBox::Tone::neutral: break;
  }
  return accelText(TextRole::bodyMedium, &AppColors::muted);
}
}  // namespace

AccelNoteBox::AccelNoteBox(QString icon, QString text, Tone tone, QWidget* parent)
    : QWidget(parent), tone_(tone), icon_(new IconWidget(icon, kNoteIcon)), text_(new ThemedLabel(text, noteText(tone))) {
  text_->setWordWrap(true);
  icon_->setBesideText(TextRole::bodyMedium);
  Row{Margins{kNoteInset}, Spacing{kNoteInset * 2 / 3}, Item{icon_, 0, Qt::AlignTop}, Item{text_, 1}}.attachTo(this);
  onThemeChanged(this, [this] {
    const auto& colors = appColors();
    icon_->setColor(tone_ == Tone::success ? colors.success : tone_ == Tone::error ? colors.error : colors.muted);
    update();
  });
}

void AccelNoteBox::setNote(const QString& icon, const QString& text, Tone tone) {
  tone_ = tone;
  icon_->setName(icon);
  text_->setText(text);
  text_->setTextStyle(noteText(tone));
  const auto& colors = appColors();
  icon_->setColor(tone_ == Tone::success ? colors.success : tone_ == Tone::error ? colors.error : colors.muted);
  update();
}

QString AccelNoteBox::text() const { return text_->text(); }

void AccelNoteBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& colors = appColors();
  painter.setPen(Qt::NoPen);
  painter.setBrush(tone_ == Tone::success ? colors.greenBg : tone_ == Tone::error ? colors.errorBg : colors.fieldFill);
  painter.drawRoundedRect(QRectF(rect()), kNoteRadius, kNoteRadius);
}
