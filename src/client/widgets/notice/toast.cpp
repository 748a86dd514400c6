/*
 * Lays out and draws a message card by hand, without a Qt layout. layOut works out the text lines,
 * the button positions and the height from a width and a height; partsFor keeps its last result,
 * so measuring, painting and placing the buttons agree. A sideways drag lives in offset_, which
 * shifts the painted card and its buttons while the widget itself stays put. The card does not
 * close itself: the close button, Escape and a long enough drag emit dismissed with the message's
 * id and leave the rest to the listener.
 */
#include "widgets/notice/toast.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/icons/icon.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shapes.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/notice_metrics.h"
#include "widgets/theme/theme.h"

namespace {

QFont textFont() {
  return theme().font(TextRole::labelLarge);
}

constexpr char kActionTarget[] = "noticeActionTarget";

}  // namespace

void markActionTarget(QWidget* control, const QString& name) {
  if (control) control->setProperty(kActionTarget, name);
}

// Takes the first marked descendant, in findChildren order, that is visible, enabled and reachable
// by Tab. A hidden or disabled one with the same name is passed over, so several controls may
// share a name. `within` itself is not looked at.
QWidget* shownActionTarget(QWidget* within, const QString& name) {
  if (!within || name.isEmpty()) return nullptr;
  for (QWidget* w : within->findChildren<QWidget*>()) {
    if (w->property(kActionTarget).toString() == name && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}

Toast::Toast(CommonMessage message, QWidget* parent)
    : QWidget(parent), message_(std::move(message)) {
  setObjectName(QStringLiteral("toast"));
  if (message_.actionState) {
    action_ = commonMinFilledButtonTheme(
        new FilledButton(message_.actionState->label, FilledButton::Style::tonal, this));
    connect(action_, &QAbstractButton::clicked, this,
            [this] { Q_EMIT actionPressed(message_.id); });
  }
  close_ = new IconButton(Icons::close, this);
  close_->setObjectName(QStringLiteral("toastClose"));
  const QString closeText = AppLocalizations::messageForKey(QStringLiteral("noticeClose"));
  close_->setAccessibleName(closeText);
  close_->setToolTip(closeText);
  connect(close_, &QAbstractButton::clicked, this, [this] { Q_EMIT dismissed(message_.id); });
  // The font, the insets and the colours come from the theme, so the buttons are placed again as
  // well as the card repainted.
  onThemeChanged(this, [this] {
    placeButtons();
    update();
  });
}

QSize Toast::sizeHint() const {
  // The minimum size is what setFixedSize sets, so a layout is offered the size that the card was
  // last fixed to.
  return minimumSize();
}

Toast::Parts Toast::partsFor(int width, int availableHeight) const {
  // Painting, placing the buttons and measuring ask for the same parts again
  // and again: they are laid out once for the size and the look.
  const QSize closeSize = close_->size();
  const QSize actionSize = action_ ? action_->sizeHint() : QSize(0, 0);
  // The key holds the inputs of layOut that can change; the message is fixed at construction. A
  // new changing input of layOut must be added here, or stale parts are returned.
  const PartsKey key{width, availableHeight, theme().generation(), closeSize, actionSize};
  if (!laidOut_ || laidOut_->first != key) laidOut_.emplace(key, layOut(width, availableHeight));
  return laidOut_->second;
}

Toast::Parts Toast::layOut(int width, int availableHeight) const {
  const auto& t = theme();
  const QFont font = textFont();
  const int spacing = QFontMetrics(font).lineSpacing();
  const int insetX = t.apInt(metrics::kToastInsetX);
  const int insetY = t.apInt(metrics::kToastInsetY);
  const int textGap = t.apInt(metrics::kToastTextGap);
  const int buttonGap = t.apInt(metrics::kToastButtonGap);
  const QSize closeSize = close_->size();
  const QSize actionSize = action_ ? action_->sizeHint() : QSize(0, 0);
  // The buttons' column: the close button at the end edge, the action before it.
  const int closeLeft = width - t.apInt(metrics::kToastCloseInset) - closeSize.width();
  const int besideWidth =
      closeLeft - (action_ ? actionSize.width() + buttonGap : 0) - textGap - insetX;
  Parts parts;
  // A text that fits on one line beside the action keeps it there however narrow.
  const bool oneLineBeside = action_ && fitsOnOneLine(message_.text, font, besideWidth);
  // The action drops below only when the text would be too narrow beside it and also needs more
  // than one line. With a minimum of 160 and 120 pixels left beside, a short "Saved" stays on the
  // row, while a long sentence sends the action down.
  parts.actionBelow =
      action_ && !oneLineBeside && besideWidth < t.apInt(metrics::kToastTextMinWidth);
  const int textWidth =
      std::max(1, parts.actionBelow || !action_ ? closeLeft - textGap - insetX : besideWidth);
  // The room the text has: the card's below the top inset, less the action's
  // row below it. Only the lines that fit are laid out, however long the text.
  const int belowRow = parts.actionBelow ? actionSize.height() + buttonGap : 0;
  // Whole lines only: 100 pixels of height with insets of 10 and a spacing of 20 give 4 lines, or
  // 2 when the action's row takes 30 below. The result can be zero or negative in a very low card;
  // wrappedLines raises it to one.
  const int maxLines = (availableHeight - 2 * insetY - belowRow) / std::max(1, spacing);
  parts.lines = wrappedLines(message_.text, font, textWidth, maxLines);
  const int textHeight = static_cast<int>(parts.lines.size()) * spacing;
  // The row of the text and the buttons beside it, centred on each other.
  const int row =
      std::max({textHeight, closeSize.height(), parts.actionBelow ? 0 : actionSize.height()});
  const int minHeight = t.apInt(metrics::kToastMinHeight);
  // Centres a low row in the minimum height: a row of 20 in a minimum of 48 starts at 14. A taller
  // row starts at the inset, and the card grows with it.
  const int rowTop = parts.actionBelow ? insetY : std::max(insetY, (minHeight - row) / 2);
  parts.text = QRect(insetX, rowTop + (row - textHeight) / 2, textWidth, textHeight);
  parts.close = QRect(QPoint(closeLeft, rowTop + (row - closeSize.height()) / 2), closeSize);
  if (parts.actionBelow) {
    // Below the text, at the end edge.
    parts.action =
        QRect(QPoint(width - insetX - actionSize.width(), rowTop + row + buttonGap), actionSize);
    // QRect::bottom() is the last row inside the rectangle, hence the added one.
    parts.height = parts.action.bottom() + 1 + insetY;
  } else {
    if (action_)
      parts.action = QRect(QPoint(closeLeft - buttonGap - actionSize.width(),
                                  rowTop + (row - actionSize.height()) / 2),
                           actionSize);
    parts.height = std::max(minHeight, rowTop + row + insetY);
  }
  return parts;
}

QSize Toast::sizeFor(int availableWidth, int availableHeight) const {
  const int width = std::max(1, std::min(availableWidth, theme().apInt(metrics::kToastMaxWidth)));
  return {width, partsFor(width, availableHeight).height};
}

QStringList Toast::shownLines() const {
  return partsFor(width(), height()).lines;
}

bool Toast::actionBelow() const {
  return partsFor(width(), height()).actionBelow;
}

void Toast::resizeEvent(QResizeEvent*) {
  placeButtons();
}

void Toast::placeButtons() {
  // The present height stands in for the available one. A height that came from sizeFor leaves
  // room for at least the lines laid out there, so the text is not cut further.
  const Parts parts = partsFor(width(), height());
  // The shift is added here and in paintEvent, not in the cached parts, so a drag causes no new
  // text layout.
  if (action_) action_->setGeometry(parts.action.translated(offset_, 0));
  close_->move(parts.close.topLeft() + QPoint(offset_, 0));
}

void Toast::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme(this);
  fillRoundedRect(painter, QRectF(rect()).translated(offset_, 0), metrics::kToastRadius,
                  scheme.surfaceContainerHigh);
  const QFont font = textFont();
  painter.setFont(font);
  painter.setPen(scheme.onSurfaceVariant);
  const Parts parts = partsFor(width(), height());
  const int spacing = QFontMetrics(font).lineSpacing();
  int y = parts.text.top();
  // Each line advances by the same font spacing that layOut counted with, so the lines fill
  // parts.text exactly.
  for (const QString& line : parts.lines) {
    painter.drawText(QRect(parts.text.left() + offset_, y, parts.text.width(), spacing),
                     Qt::AlignVCenter | Qt::AlignLeft, line);
    y += spacing;
  }
}

void Toast::keyPressEvent(QKeyEvent* event) {
  // Escape on the card or on one of its buttons closes it.
  if (event->key() == Qt::Key_Escape &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    Q_EMIT dismissed(message_.id);
    return;
  }
  // The base class ignores other keys, which lets them travel on to the parent.
  QWidget::keyPressEvent(event);
}

void Toast::mousePressEvent(QMouseEvent* event) {
  // Without a left press pressX_ stays empty, and moves and releases do nothing.
  if (event->button() == Qt::LeftButton) pressX_ = qRound(event->position().x());
}

void Toast::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return;
  // The widget does not move during the drag, so positions stay comparable with the press: pressed
  // at 50 and now at 80 gives an offset of 30.
  offset_ = qRound(event->position().x()) - *pressX_;
  placeButtons();
  update();
}

void Toast::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressX_) return;
  const int moved = qRound(event->position().x()) - *pressX_;
  pressX_.reset();
  offset_ = 0;
  placeButtons();
  update();
  // A drag either way counts. The card is back in place before the signal, so a shorter drag
  // simply springs back, and no member is used after a listener has run.
  if (std::abs(moved) >= metrics::kToastSwipeDistance) Q_EMIT dismissed(message_.id);
}
