#include "manager/status_manager.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>

#include "cells/cell.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/notice/notice_room.h"
#include "widgets/paint/shapes.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/notice_metrics.h"
#include "widgets/theme/theme.h"

namespace {

bool within(const QWidget* part, const QWidget* widget) {
  return part && widget && (part == widget || part->isAncestorOf(widget));
}

// Whether the keyboard can be given to `widget` now.
bool canTakeKeyboard(const QWidget* widget) {
  return widget && widget->isVisible() && widget->isEnabled() &&
         widget->focusPolicy() != Qt::NoFocus;
}

// Gives `widget` the keyboard and scrolls every list that holds it until it shows.
void takeKeyboard(QWidget* widget) {
  widget->setFocus(Qt::OtherFocusReason);
  for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(widget, 0, 0);
  }
}

}  // namespace

LoadingCard::LoadingCard(QWidget* parent)
    : QWidget(parent), spinner_(new CommonCircleLoading(this)) {
  setObjectName(QStringLiteral("loadingCard"));
  spinner_->setFixedSize(metrics::kLoadingCardSpinner, metrics::kLoadingCardSpinner);
}

QSize LoadingCard::sizeHint() const {
  const QFont font = theme().font(TextRole::labelLarge);
  const int text = QFontMetrics(font).horizontalAdvance(AppLocalizations::current().loading());
  return {metrics::kToastInsetX * 3 + metrics::kLoadingCardSpinner + text,
          metrics::kToastMinHeight};
}

void LoadingCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  fillRoundedRect(painter, QRectF(rect()), metrics::kToastRadius, scheme.surfaceContainerHigh);
  spinner_->move(metrics::kToastInsetX, (height() - metrics::kLoadingCardSpinner) / 2);
  painter.setFont(theme().font(TextRole::labelLarge));
  painter.setPen(scheme.onSurfaceVariant);
  painter.drawText(
      rect().adjusted(metrics::kToastInsetX * 2 + metrics::kLoadingCardSpinner, 0, 0, 0),
      Qt::AlignVCenter | Qt::AlignLeft, AppLocalizations::current().loading());
}

StatusManager::StatusManager(MessageQueue& queue, QWidget* root, NoticeRoom* room, QWidget* page)
    : QObject(root),
      queue_(queue),
      root_(root),
      room_(room),
      page_(page),
      slide_(new AnimationController(this, metrics::kLoadingCardSlide)) {
  root->installEventFilter(this);
  followVisibility();
  connect(slide_, &AnimationController::valueChanged, this, [this] { place(); });
  connect(slide_, &AnimationController::statusChanged, this,
          [this](AnimationController::Status status) {
            if (status == AnimationController::Status::dismissed && loading_) loading_->hide();
          });
  connect(room_, &NoticeRoom::heightChanged, this, [this] { place(); });
  // A notice under a dialog waits for it to close before its time runs.
  queue_.setCovered(room_->covered());
  connect(room_, &NoticeRoom::coveredChanged, this, [this](bool covered) { queue_.setCovered(covered); });
  // Where the keyboard came from into the card shown, to give it back there.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (toast_ && within(toast_, now) && old && !within(toast_, old)) returnTo_ = old;
  });
  cells::watch(this, queue_.shownMessages(),
               [this](const std::vector<CommonMessage>& m) { showMessages(m); });
  cells::watch(this, loadingProvider(), [this](bool) { updateLoading(); });
  cells::watch(this, isMobileViewProvider(), [this](bool) { updateLoading(); });
}

void StatusManager::showMessages(const std::vector<CommonMessage>& messages) {
  if (!room_) return;
  if (!messages.empty() && toast_ && toast_->message().id == messages.back().id) return;
  // The card that goes takes the keyboard's place with it: the keyboard goes back first.
  if (toast_ && holdsKeyboard(toast_)) giveKeyboardBack();
  returnTo_ = nullptr;
  if (messages.empty()) {
    toast_ = nullptr;
    room_->setCard(nullptr);
    return;
  }
  auto* toast = new Toast(messages.back());
  toast_ = toast;
  connect(toast, &Toast::dismissed, this, [this](const QString& id) { queue_.cancelMessage(id); });
  connect(toast, &Toast::actionPressed, this, [this](const QString& id) { runAction(id); });
  // A new notice replaces the one before with a fade-through.
  room_->setCard(toast);
  placeInTabChain(toast);
}

void StatusManager::runAction(const QString& id) {
  std::optional<MessageAction> action;
  for (const auto& m : queue_.shownMessages().get())
    if (m.id == id) action = m.actionState;
  // The keyboard goes to the control that shows what the action does, where it shows.
  if (toast_ && holdsKeyboard(toast_) && action && !action->focusAfter.isEmpty() && root_)
    giveKeyboardBack(shownActionTarget(root_, action->focusAfter));
  queue_.cancelMessage(id);
  if (action && action->action) action->action();
}

void StatusManager::giveKeyboardBack(QWidget* preferred) {
  for (QWidget* target : {preferred, returnTo_.data()}) {
    if (canTakeKeyboard(target) && !within(toast_, target) && root_ &&
        target->window() == root_->window()) {
      takeKeyboard(target);
      return;
    }
  }
  if (QWidget* start = focusStartOf(page_)) {
    takeKeyboard(start);
  } else if (root_) {
    // Nowhere to go: off the card, so it takes no key with it.
    root_->window()->setFocus(Qt::OtherFocusReason);
  }
}

void StatusManager::placeInTabChain(Toast* card) {
  // The chain is a ring that starts at the window: the card's buttons go right
  // after its last stop, so they come first.
  QWidget* top = room_->window();
  QWidget* before = nullptr;
  for (QWidget* w = top->previousInFocusChain(); w && w != top; w = w->previousInFocusChain()) {
    if (!within(card, w) && (w->focusPolicy() & Qt::TabFocus)) {
      before = w;
      break;
    }
  }
  if (!before) return;
  for (QWidget* stop :
       {static_cast<QWidget*>(card->actionButton()), static_cast<QWidget*>(card->closeButton())}) {
    if (!stop) continue;
    QWidget::setTabOrder(before, stop);
    before = stop;
  }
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
  if (!root_ || !loading_ || !loading_->isVisible()) return;
  // At the overlay's offset, below the notice room's card.
  const int y = static_cast<int>(cells::read(overlayTopOffsetProvider())) +
                metrics::kLoadingCardTop + (room_ ? room_->height() : 0);
  const QSize size = loading_->sizeHint();
  // Slides in from the right edge and out again.
  const int hidden = qRound((1.0 - slide_->value()) * (size.width() + metrics::kNoticeRoomMarginX));
  loading_->setGeometry(root_->width() - metrics::kNoticeRoomMarginX - size.width() + hidden, y,
                        size.width(), size.height());
  loading_->raise();
}

QWidget* StatusManager::toastArea() const {
  return room_ ? room_->area() : nullptr;
}

void StatusManager::followVisibility() {
  if (!root_) return;
  QWindow* surface = root_->window()->windowHandle();
  if (surface != surface_) {
    if (surface_) surface_->removeEventFilter(this);
    surface_ = surface;
    if (surface_) surface_->installEventFilter(this);
  }
  const bool seen =
      root_->isVisible() && !root_->window()->isMinimized() && surface_ && surface_->isExposed();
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
    QMetaObject::invokeMethod(
        this, [this] { followVisibility(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}
