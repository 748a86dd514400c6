#include "manager/status_manager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/paint/shapes.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace {
constexpr int kToastMaxWidth = 500;
constexpr int kToastMinHeight = 54;
constexpr int kToastRadius = 14;
constexpr int kToastMarginX = 12;
constexpr int kToastInsetX = 16;
constexpr int kToastInsetY = 8;
constexpr int kToastGap = 16;
constexpr int kToastTop = 8;
constexpr int kLoadingSize = 32;
constexpr std::chrono::milliseconds kLoadingSlide{200};
constexpr std::chrono::milliseconds kAreaResize{100};
// A sideways drag past this many pixels dismisses the toast.
constexpr int kSwipeDistance = 80;

// The text as the toast shows it: wrapped to `width` (at word boundaries, and
// anywhere in a word longer than the line, such as an address), every line
// whole while at most `maxLines` are needed. Only a text taller than the room
// the window has is cut, its last line ending with an ellipsis.
QStringList toastLines(const QString& text, const QFont& font, int width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  maxLines = std::max(maxLines, 1);
  if (lines.size() > maxLines) {
    QString rest;
    for (qsizetype i = maxLines - 1; i < lines.size(); ++i) rest += lines[i] + QLatin1Char(' ');
    lines.resize(maxLines);
    lines.back() = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
  }
  return lines;
}

// The lines that fit in `height` (the room below the toast's top).
int linesWithin(int height, const QFont& font) {
  return (height - 2 * kToastInsetY) / std::max(1, QFontMetrics(font).lineSpacing());
}
}  // namespace

Toast::Toast(CommonMessage message, QWidget* parent) : QWidget(parent), message_(std::move(message)) {
  setObjectName(QStringLiteral("toast"));
  if (message_.actionState) {
    action_ = commonMinFilledButtonTheme(new FilledButton(message_.actionState->label, FilledButton::Style::tonal, this));
    connect(action_, &QAbstractButton::clicked, this, [this] { Q_EMIT actionPressed(message_.id); });
  }
  onThemeChanged(this, [this] {
    placeAction();
    update();
  });
}

QSize Toast::sizeHint() const { return minimumSize(); }

QSize Toast::sizeFor(int availableWidth, int availableHeight) const {
  const int width = std::min(availableWidth, kToastMaxWidth);
  const QFont font = theme().font(TextRole::labelLarge);
  int textWidth = width - 2 * kToastInsetX - (action_ ? action_->sizeHint().width() + kToastGap : 0);
  textWidth = std::max(textWidth, 1);
  const auto lines = toastLines(message_.text, font, textWidth, linesWithin(availableHeight, font));
  const int textHeight = static_cast<int>(lines.size()) * QFontMetrics(font).lineSpacing();
  return {width, std::max(kToastMinHeight, textHeight + 2 * kToastInsetY)};
}

QStringList Toast::shownLines() const {
  const QFont font = theme().font(TextRole::labelLarge);
  return toastLines(message_.text, font, textRect().width(), linesWithin(height(), font));
}

QRect Toast::textRect() const {
  const int right = action_ ? action_->geometry().left() - kToastGap : width() - kToastInsetX;
  return QRect(kToastInsetX + offset_, kToastInsetY, right - kToastInsetX, height() - 2 * kToastInsetY);
}

void Toast::resizeEvent(QResizeEvent*) { placeAction(); }

void Toast::placeAction() {
  if (action_) {
    const QSize hint = action_->sizeHint();
    action_->setGeometry(width() - kToastInsetX - hint.width() + offset_, (height() - hint.height()) / 2, hint.width(),
                         hint.height());
  }
}

void Toast::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  fillRoundedRect(painter, QRectF(rect()).translated(offset_, 0), kToastRadius, scheme.surfaceContainerHigh);
  const QFont font = theme().font(TextRole::labelLarge);
  painter.setFont(font);
  painter.setPen(scheme.onSurfaceVariant);
  const QRect box = textRect();
  const QStringList lines = shownLines();
  const int spacing = QFontMetrics(font).lineSpacing();
  // The lines as laid out for the size, centred as a block.
  int y = box.top() + (box.height() - static_cast<int>(lines.size()) * spacing) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(box.left(), y, box.width(), spacing), Qt::AlignVCenter | Qt::AlignLeft, line);
    y += spacing;
  }
}

void Toast::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressX_ = qRound(event->position().x());
}

void Toast::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return;
  offset_ = qRound(event->position().x()) - *pressX_;
  resizeEvent(nullptr);
  update();
}

void Toast::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressX_) return;
  const int moved = qRound(event->position().x()) - *pressX_;
  pressX_.reset();
  offset_ = 0;
  resizeEvent(nullptr);
  update();
  if (std::abs(moved) >= kSwipeDistance) Q_EMIT dismissed(message_.id);
}

LoadingCard::LoadingCard(QWidget* parent) : QWidget(parent), spinner_(new CommonCircleLoading(this)) {
  setObjectName(QStringLiteral("loadingCard"));
  spinner_->setFixedSize(kLoadingSize, kLoadingSize);
}

QSize LoadingCard::sizeHint() const {
  const QFont font = theme().font(TextRole::labelLarge);
  const int text = QFontMetrics(font).horizontalAdvance(AppLocalizations::current().loading());
  return {kToastInsetX * 3 + kLoadingSize + text, kToastMinHeight};
}

void LoadingCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  fillRoundedRect(painter, QRectF(rect()), kToastRadius, scheme.surfaceContainerHigh);
  spinner_->move(kToastInsetX, (height() - kLoadingSize) / 2);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(scheme.onSurfaceVariant);
  painter.drawText(rect().adjusted(kToastInsetX * 2 + kLoadingSize, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   AppLocalizations::current().loading());
}

StatusManager::StatusManager(MessageQueue& queue, QWidget* root)
    : QObject(root),
      queue_(queue),
      root_(root),
      slide_(new AnimationController(this, kLoadingSlide)),
      areaResize_(new AnimationController(this, kAreaResize)) {
  root->installEventFilter(this);
  followVisibility();
  areaResize_->setValue(1);
  connect(areaResize_, &AnimationController::valueChanged, this, [this] { place(); });
  connect(slide_, &AnimationController::valueChanged, this, [this] { place(); });
  connect(slide_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::dismissed && loading_) loading_->hide();
  });
  cells::watch(this, queue_.shownMessages(), [this](const std::vector<CommonMessage>& m) { showMessages(m); });
  cells::watch(this, loadingProvider(), [this](bool) { updateLoading(); });
  cells::watch(this, isMobileViewProvider(), [this](bool) { updateLoading(); });
  // A notice takes the size of its text in the new text scale.
  connect(&theme(), &Theme::changed, this, [this] { place(); });
}

void StatusManager::showMessages(const std::vector<CommonMessage>& messages) {
  if (!root_) return;
  if (messages.empty()) {
    if (box_) box_->setChild(nullptr, {});
    toast_ = nullptr;
    resizeArea({0, 0});
    place();
    return;
  }
  if (toast_ && toast_->message().id == messages.back().id) return;
  if (!box_) box_ = new FadeThroughBox(Qt::AlignRight | Qt::AlignVCenter, root_);
  {
    auto* toast = new Toast(messages.back());
    toast->setFixedSize(toast->sizeFor(root_->width() - 2 * kToastMarginX, availableHeight()));
    toast_ = toast;
    connect(toast_, &Toast::dismissed, this, [this](const QString& id) { queue_.cancelMessage(id); });
    connect(toast_, &Toast::actionPressed, this, [this](const QString& id) {
      std::optional<MessageAction> action;
      for (const auto& m : queue_.shownMessages().get())
        if (m.id == id) action = m.actionState;
      queue_.cancelMessage(id);
      if (action && action->action) action->action();
    });
  }
  // A new notice replaces the one before with a fade-through.
  box_->setChild(toast_, toast_->message().id);
  box_->show();
  place();
}

void StatusManager::updateLoading() {
  const bool show = cells::read(loadingProvider()) && cells::read(isMobileViewProvider());
  // Made on first use: most runs never show it.
  if (show && !loading_ && root_) loading_ = new LoadingCard(root_);
  if (!loading_) return;
  if (show) {
    loading_->show();
    slide_->forward();
  } else {
    slide_->reverse();
  }
  place();
}

void StatusManager::place() {
  if (!root_) return;
  const int available = root_->width() - 2 * kToastMarginX;
  const int top = static_cast<int>(cells::read(overlayTopOffsetProvider())) + kToastTop;
  int y = top;
  if (toast_ && box_) {
    const QSize target = toast_->sizeFor(available, availableHeight());
    toast_->setFixedSize(target);
    resizeArea(target);
  }
  if (box_) {
    const QSize size = areaSize();
    box_->setVisible(!size.isEmpty());
    box_->setGeometry(root_->width() - kToastMarginX - size.width(), y, size.width(), size.height());
    box_->raise();
    if (!size.isEmpty()) y += size.height() + kToastTop;
  }
  if (loading_ && loading_->isVisible()) {
    const QSize size = loading_->sizeHint();
    // Slides in from the right edge and out again.
    const int hidden = qRound((1.0 - slide_->value()) * (size.width() + kToastMarginX));
    loading_->setGeometry(root_->width() - kToastMarginX - size.width() + hidden, y, size.width(), size.height());
    loading_->raise();
  }
}

QWidget* StatusManager::toastArea() const { return box_; }

int StatusManager::availableHeight() const {
  if (!root_) return 0;
  const int top = static_cast<int>(cells::read(overlayTopOffsetProvider())) + kToastTop;
  return root_->height() - top - kToastTop;
}

void StatusManager::resizeArea(QSize target) {
  if (target == areaTo_) return;
  areaFrom_ = areaSize();
  areaTo_ = target;
  areaResize_->setValue(0);
  areaResize_->animateTo(1, kAreaResize, Curves::easeInOut);
}

QSize StatusManager::areaSize() const {
  const double t = areaResize_->value();
  const auto between = [t](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * t)); };
  return {between(areaFrom_.width(), areaTo_.width()), between(areaFrom_.height(), areaTo_.height())};
}

void StatusManager::followVisibility() {
  if (!root_) return;
  QWindow* surface = root_->window()->windowHandle();
  if (surface != surface_) {
    if (surface_) surface_->removeEventFilter(this);
    surface_ = surface;
    if (surface_) surface_->installEventFilter(this);
  }
  const bool seen = root_->isVisible() && !root_->window()->isMinimized() && surface_ && surface_->isExposed();
  queue_.setHeld(!seen);
}

bool StatusManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    switch (event->type()) {
      case QEvent::Resize:
        place();
        break;
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        followVisibility();
        break;
      default:
        break;
    }
  } else if (watched == surface_ && event->type() == QEvent::Expose) {
    // Looked at once the expose has been handled (the frame is painted then).
    QMetaObject::invokeMethod(this, [this] { followVisibility(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}
