/*
 * Shows one short message at a time on a card at the foot of a window, with an optional action
 * button. A Snackbar is a child of the window and runs its own life: it fades in, holds for its
 * duration, fades out through dismiss() and then closes, which deletes it. place() works out the
 * card, the wrapped text and the button together, and runs again when the window, the theme or a
 * widget marked by keepClearOfSnackbars() changes. Keyboard focus on the action pauses the hold.
 * showSnackbar() removes the bar already shown before it makes the next.
 */
#include "widgets/snackbar/snackbar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "widgets/effects/state_layer.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shadow.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// The object name by which shownSnackbar() finds the current bar; a bar being replaced loses it.
const QString kSnackbarName = QStringLiteral("snackbar");
// A height no text reaches: the room a text is measured in.
constexpr int kUnbounded = 1 << 20;
// The dynamic property that keepClearOfSnackbars() sets and footFor() looks for.
const char* const kKeepClear = "keepClearOfSnackbars";

QColor snackbarFill(SnackbarTone tone) {
  switch (tone) {
    case SnackbarTone::success:
      return appColors().positive;
    case SnackbarTone::failure:
      return appColors().error;
    case SnackbarTone::plain:
      break;
  }
  return theme().scheme().inverseSurface;
}

QColor snackbarInk(SnackbarTone tone) {
  return tone == SnackbarTone::plain ? theme().scheme().onInverseSurface : appColors().onInk;
}

QColor snackbarActionInk(SnackbarTone tone) {
  return tone == SnackbarTone::plain ? theme().scheme().inversePrimary : appColors().onInk;
}

// The action: a flat text button on the card, fading with it.
class SnackbarActionButton final : public QAbstractButton {
 public:
  SnackbarActionButton(const QString& label, Snackbar* snackbar)
      : QAbstractButton(snackbar), snackbar_(snackbar), layer_(StateLayer::track(this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetricsF font(theme().font(TextRole::labelLarge));
    // Text widths are fractional, so they are rounded up: an advance of 41.2 reserves 42, and the
    // label isn't cut by the last part of a pixel.
    return {static_cast<int>(std::ceil(font.horizontalAdvance(text()))) + 2 * metrics::kButtonPaddingX,
            std::max(metrics::kButtonHeight,
                     static_cast<int>(std::ceil(font.height())) + 2 * metrics::kSnackbarActionPaddingV)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The button paints with its own painter, so the opacity the card uses has to be applied here
    // again for both to fade as one.
    painter.setOpacity(snackbar_->opacity());
    const QColor ink = snackbarActionInk(snackbar_->tone());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), metrics::kButtonRadius, metrics::kButtonRadius);
    layer_->paint(painter, shape, ink);
    painter.setFont(theme().font(TextRole::labelLarge));
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Return and Enter act on the key press itself. Repeats from a held key are harmless, since
    // runAction() ignores all but the first.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

 private:
  Snackbar* snackbar_;
  StateLayer* layer_;
};

}  // namespace

// The order matters: the button must exist before place(), which reserves room for it, and the
// status handlers must be connected before the fade starts, as they drive everything that follows.
Snackbar::Snackbar(QString text, SnackbarTone tone, std::chrono::milliseconds duration, QWidget* window,
                   std::optional<MessageAction> action)
    : QWidget(window),
      text_(std::move(text)),
      tone_(tone),
      action_(std::move(action)),
      fade_(new AnimationController(this, metrics::kSnackbarFadeIn, metrics::kSnackbarFadeOut)),
      hold_(new AnimationController(this, duration)) {
  setObjectName(kSnackbarName);
  // The close() at the end of the fade-out thus also deletes the bar.
  setAttribute(Qt::WA_DeleteOnClose);
  connect(fade_, &AnimationController::valueChanged, this, [this] {
    update();
    if (actionButton_) actionButton_->update();
  });
  if (action_) {
    actionButton_ = new SnackbarActionButton(action_->label, this);
    connect(actionButton_, &QAbstractButton::clicked, this, &Snackbar::runAction);
    // It waits while the keyboard is on its action.
    actionButton_->installEventFilter(this);
  }
  connect(fade_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    // The hold begins only when the card is fully visible. If the action has focus by then, it
    // isn't started here but by the FocusOut in eventFilter().
    if (status == AnimationController::Status::completed && !leaving_ && !focusHeld()) hold_->forward(0);
    if (status == AnimationController::Status::dismissed && leaving_) close();
  });
  connect(hold_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::completed) dismiss();
  });
  // Needed for the window's resizes and for children added later, both handled in eventFilter().
  if (window) window->installEventFilter(this);
  // Its height follows the text scale.
  connect(&theme(), &Theme::changed, this, [this] {
    place();
    update();
  });
  place();
  show();
  raise();
  fade_->forward(0);
}

double Snackbar::opacity() const { return fade_->value(); }

bool Snackbar::focusHeld() const { return actionButton_ && actionButton_->hasFocus(); }

void Snackbar::runAction() {
  // Once: a second click while it fades out does nothing.
  if (leaving_ || !action_) return;
  // Copied first and run last, with no member touched afterwards, so the callback may itself show
  // another snackbar that replaces this one.
  const auto run = action_->action;
  dismiss();
  if (run) run();
}

// Reached from a click on the card, the action or the end of the hold; the first call wins.
// `leaving_` is set before the fade reverses because the status handler closes the bar only when
// it is set.
void Snackbar::dismiss() {
  if (leaving_) return;
  leaving_ = true;
  hold_->stop();
  fade_->reverse();
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == actionButton_ && !leaving_) {
    // Focus that comes and goes during the fade-in needs nothing more: the hold isn't running yet,
    // and the fade's completion starts it.
    if (event->type() == QEvent::FocusIn) hold_->stop();
    // The rest of its time, once it has shown in full.
    if (event->type() == QEvent::FocusOut && fade_->isCompleted()) hold_->forward();
  }
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  // What remains are the widgets footFor() put under watch; when one appears, vanishes, moves or
  // changes size, the free space may differ.
  if (watched != parentWidget() && watched != actionButton_) {
    const auto type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) place();
  }
  // Stays above what the window shows later (a dialog's layer).
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { raise(); });
  return QWidget::eventFilter(watched, event);
}

void Snackbar::place() {
  QWidget* window = parentWidget();
  if (!window) return;
  const QMargins shadow = shadowMargins(metrics::kSnackbarElevation);
  const int width = std::max(1, std::min(metrics::kSnackbarMaxWidth, window->width() - 2 * metrics::kSnackbarMargin));
  const QFont font = theme().style(TextRole::bodyMedium).font;
  const QFontMetrics fontMetrics(font);
  // However long the text, the card takes a part of the window at most: only
  // the lines that fit are laid out, the last cut with an ellipsis. A line of
  // another script (a fallback font) may be higher than the font's own.
  const int room = static_cast<int>(window->height() * metrics::kSnackbarMostOfWindow) - 2 * metrics::kSnackbarPaddingV;
  // Besides returning the height, it leaves the wrapped lines in `lines_`, which is what gets
  // painted. The last call must therefore be the one for the final text width.
  const auto textHeight = [&](int textWidth) {
    textWidth = std::max(1, textWidth);
    int height = 0;
    // Starts from the number of lines the font's spacing allows and drops one at a time while the
    // measured text is too high: room 100 at spacing 20 tries 5 lines, and if those measure 110,
    // then 4. One line is kept even where it doesn't fit.
    for (int lines = std::max(1, room / std::max(1, fontMetrics.lineSpacing()));; --lines) {
      lines_ = wrappedLines(text_, font, textWidth, lines);
      height = fontMetrics.boundingRect(QRect(0, 0, textWidth, kUnbounded), Qt::TextWordWrap, shownText()).height();
      if (height <= room || lines <= 1) break;
    }
    return height;
  };
  const int inner = width - 2 * metrics::kSnackbarPaddingH;
  QRect text(metrics::kSnackbarPaddingH, metrics::kSnackbarPaddingV, inner, textHeight(inner));
  int height = text.height() + 2 * metrics::kSnackbarPaddingV;
  QRect action;
  if (actionButton_) {
    const QSize hint = actionButton_->sizeHint();
    const int actionWidth = std::min(hint.width(), width - 2 * metrics::kSnackbarActionInset);
    const int actionX = width - metrics::kSnackbarActionInset - actionWidth;
    const int besideWidth = actionX - metrics::kSnackbarActionGap - metrics::kSnackbarPaddingH;
    // The button stays beside the text only if at least half the inner width is left. Say the
    // inner width is 368: 268 left over keeps it beside, 168 sends it below.
    if (besideWidth >= inner / 2) {
      // Beside the text, both centred on the card.
      text.setWidth(besideWidth);
      // Measured again, since the narrower column may wrap into more lines.
      text.setHeight(textHeight(besideWidth));
      height = std::max(text.height() + 2 * metrics::kSnackbarPaddingV,
                        hint.height() + 2 * metrics::kSnackbarActionInset);
      text.moveTop((height - text.height()) / 2);
      action = QRect(actionX, (height - hint.height()) / 2, actionWidth, hint.height());
    } else {
      // A long label goes below the text, at the right.
      action = QRect(actionX, text.bottom() + 1 + metrics::kSnackbarActionGap, actionWidth, hint.height());
      height = action.bottom() + 1 + metrics::kSnackbarActionInset;
    }
  }
  const int left = (window->width() - width) / 2;
  // Lifting the card clear of other widgets must not push it out at the top. With a height of 80,
  // a margin of 16 and a foot of 60, the foot becomes 96 and the card's top stays at 16.
  const int foot = std::max(footFor(left, width), height + metrics::kSnackbarMargin);
  const QRect card(left, foot - height, width, height);
  // The widget is larger than the card by the shadow's margins. Text and button were laid out from
  // the card's corner, so both are shifted by the left and top margins below.
  setGeometry(card.marginsAdded(shadow));
  const QPoint origin(shadow.left(), shadow.top());
  textRect_ = text.translated(origin);
  if (actionButton_) actionButton_->setGeometry(action.translated(origin));
}

// Gives the lowest y the card's bottom may have: above the window's margin and above the highest
// marked widget that shares columns with the card.
int Snackbar::footFor(int left, int width) {
  QWidget* window = parentWidget();
  int foot = window->height() - metrics::kSnackbarMargin;
  for (QWidget* part : window->findChildren<QWidget*>()) {
    if (!part->property(kKeepClear).toBool()) continue;
    // Hidden parts are watched too, so that showing one later moves the card; the list keeps a
    // part from being added twice.
    if (!clear_.contains(part)) {
      clear_.append(part);
      part->installEventFilter(this);
    }
    if (!part->isVisible()) continue;
    const QRect box(part->mapTo(window, QPoint()), part->size());
    // A card at 100 and 400 wide covers columns 100 to 499, so a part ending at 99 or starting at
    // 500 doesn't lift it.
    if (box.right() < left || box.left() >= left + width) continue;
    foot = std::min(foot, box.top() - metrics::kSnackbarMargin);
  }
  return foot;
}

QRect Snackbar::cardRect() const { return rect().marginsRemoved(shadowMargins(metrics::kSnackbarElevation)); }

void Snackbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(fade_->value());
  const QRectF card(cardRect());
  paintShadow(painter, card, metrics::kSnackbarRadius, metrics::kSnackbarElevation);
  painter.setPen(Qt::NoPen);
  painter.setBrush(snackbarFill(tone_));
  painter.drawRoundedRect(card, metrics::kSnackbarRadius, metrics::kSnackbarRadius);
  painter.setFont(theme().style(TextRole::bodyMedium).font);
  painter.setPen(snackbarInk(tone_));
  painter.drawText(textRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void Snackbar::mousePressEvent(QMouseEvent*) { dismiss(); }

QString Snackbar::shownText() const { return lines_.join(QLatin1Char('\n')); }

Snackbar* showSnackbar(QWidget* context, const QString& text, SnackbarTone tone, std::chrono::milliseconds duration,
                       std::optional<MessageAction> action) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window || text.isEmpty()) return nullptr;
  // The one shown gives way at once.
  if (auto* shown = shownSnackbar(window)) {
    // Deletion waits for the event loop, so the name is cleared for shownSnackbar() to stop
    // finding the old bar meanwhile. Waiting also matters when the call comes from that bar's own
    // action.
    shown->setObjectName(QString());
    shown->hide();
    shown->deleteLater();
  }
  // The window owns the bar, which deletes itself after its fade-out; a caller that keeps the
  // pointer needs a QPointer.
  return new Snackbar(text, tone, duration, window, std::move(action));
}

// The mark is read the next time a bar is placed. The widget must not be null.
void keepClearOfSnackbars(QWidget* widget) {
  widget->setProperty(kKeepClear, true);
}

Snackbar* shownSnackbar(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  // A bar that is fading out is still found, so a new message replaces it at once.
  return window ? window->findChild<Snackbar*>(kSnackbarName, Qt::FindDirectChildrenOnly) : nullptr;
}
