#include "widgets/snackbar/snackbar.h"

#include <QEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "widgets/motion/animation_controller.h"
#include "widgets/paint/shadow.h"
#include "widgets/theme/app_colors.h"
#include "widgets/theme/theme.h"

namespace {

const QString kSnackbarName = QStringLiteral("snackbar");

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

}  // namespace

Snackbar::Snackbar(QString text, SnackbarTone tone, std::chrono::milliseconds duration, QWidget* window)
    : QWidget(window),
      text_(std::move(text)),
      tone_(tone),
      fade_(new AnimationController(this, metrics::kSnackbarFadeIn, metrics::kSnackbarFadeOut)),
      hold_(new AnimationController(this, duration)) {
  setObjectName(kSnackbarName);
  setAttribute(Qt::WA_DeleteOnClose);
  connect(fade_, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
  connect(fade_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::completed && !leaving_) hold_->forward(0);
    if (status == AnimationController::Status::dismissed && leaving_) close();
  });
  connect(hold_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::completed) dismiss();
  });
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

void Snackbar::dismiss() {
  if (leaving_) return;
  leaving_ = true;
  hold_->stop();
  fade_->reverse();
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  // Stays above what the window shows later (a dialog's layer).
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { raise(); });
  return QWidget::eventFilter(watched, event);
}

void Snackbar::place() {
  QWidget* window = parentWidget();
  if (!window) return;
  const QMargins shadow = shadowMargins(metrics::kSnackbarElevation);
  const int width = std::max(1, std::min(metrics::kSnackbarMaxWidth, window->width() - 2 * metrics::kSnackbarMargin));
  const QFontMetrics font(theme().style(TextRole::bodyMedium).font);
  const QRect text = font.boundingRect(QRect(0, 0, std::max(1, width - 2 * metrics::kSnackbarPaddingH), 100000),
                                       Qt::TextWordWrap, text_);
  const int height = text.height() + 2 * metrics::kSnackbarPaddingV;
  const QRect card((window->width() - width) / 2, window->height() - metrics::kSnackbarMargin - height, width, height);
  setGeometry(card.marginsAdded(shadow));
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
  painter.drawText(card.adjusted(metrics::kSnackbarPaddingH, metrics::kSnackbarPaddingV, -metrics::kSnackbarPaddingH,
                                 -metrics::kSnackbarPaddingV),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void Snackbar::mousePressEvent(QMouseEvent*) { dismiss(); }

Snackbar* showSnackbar(QWidget* context, const QString& text, SnackbarTone tone, std::chrono::milliseconds duration) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window || text.isEmpty()) return nullptr;
  // The one shown gives way at once.
  if (auto* shown = shownSnackbar(window)) {
    shown->setObjectName(QString());
    shown->hide();
    shown->deleteLater();
  }
  return new Snackbar(text, tone, duration, window);
}

Snackbar* shownSnackbar(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  return window ? window->findChild<Snackbar*>(kSnackbarName, Qt::FindDirectChildrenOnly) : nullptr;
}
