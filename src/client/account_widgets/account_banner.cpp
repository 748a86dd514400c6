/*
 * Lays out and paints a rounded banner whose colours follow its tone. The two looks differ in who
 * draws the symbol: a message paints it in paintEvent() beside a reserved margin, while a note has
 * an IconWidget in its layout. toneLook() supplies colour roles rather than colours, so the ground
 * and the painted symbol are looked up at each paint.
 */
#include "account_widgets/account_banner.h"

#include <QPainter>

#include "account_widgets/auth_parts.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/paint/shapes.h"
#include "widgets/theme/account_metrics.h"
#include "widgets/theme/app_colors.h"

namespace am = account_metrics;

namespace {

using Tone = AccountBanner::Tone;

// A tone's colours (its ink and its pale ground) and the message look's symbol.
struct ToneLook {
  // A pointer to a member of AppColors, not a colour: it is resolved against appColors() on use
  // and so stays valid across themes.
  AppColorRole ink;
  AppColorRole ground;
  const char* symbol;
};

ToneLook toneLook(Tone tone) {
  switch (tone) {
    case Tone::success: return {&AppColors::success, &AppColors::greenBg, "check_circle"};
    case Tone::error: return {&AppColors::error, &AppColors::errorBg, "error_outline"};
    case Tone::neutral: break;
  }
  return {&AppColors::muted, &AppColors::fieldFill, "info"};
}

ThemeText bannerText(Tone tone) {
  return accelText(TextRole::bodyMedium, toneLook(tone).ink);
}

}  // namespace

AccountBanner::AccountBanner(Look look, Tone tone, QString icon, QString text, QWidget* parent)
    : QWidget(parent), look_(look), tone_(tone), icon_(std::move(icon)) {
  if (look_ == Look::message) {
    // An icon given by the caller wins; the tone's symbol only fills the gap.
    if (icon_.isEmpty()) icon_ = QString::fromLatin1(toneLook(tone_).symbol);
    text_ = new WrappedText(text, bannerText(tone_), outside_text::kLongLength, {}, this);
    setObjectName(tone_ == Tone::success ? QStringLiteral("successBanner")
                                         : QStringLiteral("errorBanner"));
    // The left margin keeps the text clear of the symbol, which is painted and unknown to the
    // layout. It must match the rectangle in paintEvent().
    Row{Margins{am::kBannerInset + am::kMessageIcon + am::kMessageIconGap, am::kBannerInset,
                am::kBannerInset, am::kBannerInset},
        Item{text_, 1}}
        .attachTo(this);
    hide();
    onThemeChanged(this, [this] { update(); });
    return;
  }
  noteIcon_ = new IconWidget(icon_, am::kNoteIcon);
  text_ = new WrappedText(text, bannerText(tone_), outside_text::kLongLength);
  noteIcon_->setBesideText(TextRole::bodyMedium);
  Row{Margins{am::kBannerInset}, Spacing{am::kNoteIconGap}, Item{noteIcon_, 0, Qt::AlignTop},
      Item{text_, 1}}
      .attachTo(this);
  onThemeChanged(this, [this] {
    // The icon holds a resolved colour, so it needs a new one whenever the theme changes.
    noteIcon_->setColor(toneColor());
    update();
  });
}

QColor AccountBanner::toneColor() const {
  return appColors().*toneLook(tone_).ink;
}

void AccountBanner::setMessage(const std::optional<QString>& message) {
  text_->setText(message.value_or(QString()));
  setVisible(message.has_value());
}

QString AccountBanner::message() const {
  // isHidden() is false for a child whose window is not shown yet, so a message set early is still
  // reported.
  return isVisible() || !isHidden() ? text_->text() : QString();
}

void AccountBanner::setNote(const QString& icon, const QString& text, Tone tone) {
  tone_ = tone;
  icon_ = icon;
  // Null in the message look, where the update() below repaints the symbol from icon_ instead.
  if (noteIcon_) {
    noteIcon_->setName(icon);
    noteIcon_->setColor(toneColor());
  }
  text_->setText(text);
  text_->setTextStyle(bannerText(tone));
  update();
}

QString AccountBanner::text() const {
  return text_->text();
}

void AccountBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ground = appColors().*toneLook(tone_).ground;
  if (look_ == Look::note) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(rect()), am::kBannerRadius, am::kBannerRadius);
    return;
  }
  fillRoundedRect(painter, QRectF(rect()), am::kBannerRadius, ground);
  // Centred on the full height, so the symbol stays in the middle when the text wraps; dividing by
  // 2.0 keeps a half pixel.
  const QRectF icon(am::kBannerInset, (height() - am::kMessageIcon) / 2.0, am::kMessageIcon,
                    am::kMessageIcon);
  paintIcon(painter, icon, icon_, toneColor());
}
