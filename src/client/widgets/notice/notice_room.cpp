#include "widgets/notice/notice_room.h"

#include <QEvent>
#include <QLayout>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/navigation/navigator.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/notice_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

NoticeRoom::NoticeRoom(QWidget* parent)
    : QWidget(parent),
      box_(new FadeThroughBox(Qt::AlignRight | Qt::AlignVCenter, this)),
      resize_(new AnimationController(this, metrics::kNoticeRoomResize)) {
  setObjectName(QStringLiteral("noticeRoom"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Beside the pages, and under every dialog open over them: a card's buttons
  // take no press while one is.
  Navigator::liesUnderDialogs(this);
  box_->hide();
  resize_->setValue(1);
  connect(resize_, &AnimationController::valueChanged, this, [this] { place(); });
  // A card takes the size of its text in the new text scale.
  connect(&theme(), &Theme::changed, this, [this] { follow(true); });
  place();
}

QWidget* NoticeRoom::area() const {
  return box_;
}

void NoticeRoom::setCard(Toast* card) {
  const QPointer<QWidget> old = box_->child();
  card_ = card;
  box_->setChild(card, card ? QVariant(card->message().id) : QVariant());
  // The box keeps a card it switches to nothing; the room has no use for it.
  if (!card && old) old->deleteLater();
  follow(true);
}

QSize NoticeRoom::sizeHint() const {
  return {0, height_};
}
QSize NoticeRoom::minimumSizeHint() const {
  return sizeHint();
}

int NoticeRoom::availableHeight() const {
  const QWidget* top = window();
  const int y = top == this ? 0 : mapTo(top, QPoint()).y();
  // However long its text, the card takes a part of the window at most: the
  // page below keeps the rest, with its controls in view.
  const int most = static_cast<int>(top->height() * metrics::kNoticeRoomMostOfWindow);
  return std::min(top->height() - y, most) - 2 * metrics::kNoticeRoomMarginY;
}

void NoticeRoom::follow(bool animate) {
  measuredWidth_ = width();
  QSize target(0, 0);
  if (card_) {
    target = card_->sizeFor(width() - 2 * metrics::kNoticeRoomMarginX, availableHeight());
    card_->setFixedSize(target);
  }
  if (target == to_ && (animate || !resize_->isAnimating())) {
    place();
    return;
  }
  from_ = animate ? areaSize() : target;
  to_ = target;
  resize_->setValue(0);
  if (animate) {
    resize_->animateTo(1, metrics::kNoticeRoomResize, Curves::easeInOut);
  } else {
    resize_->setValue(1);
  }
  place();
}

QSize NoticeRoom::areaSize() const {
  const double t = resize_->value();
  const auto between = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return {between(from_.width(), to_.width()), between(from_.height(), to_.height())};
}

void NoticeRoom::place() {
  const QSize size = areaSize();
  box_->setVisible(!size.isEmpty());
  box_->setGeometry(width() - metrics::kNoticeRoomMarginX - size.width(),
                    metrics::kNoticeRoomMarginY, size.width(), size.height());
  const int height = size.isEmpty() ? 0 : size.height() + 2 * metrics::kNoticeRoomMarginY;
  if (height == height_) return;
  height_ = height;
  setFixedHeight(height_);
  // The page below gives the room up now, not on the next turn of the event
  // loop. Not from inside the column's pass that resized us: a pass run there
  // would mark the column laid out, and the rest of the outer pass would put
  // the page back over the card.
  auto* column = parentWidget() ? parentWidget()->layout() : nullptr;
  if (column && !inLayoutPass_) column->activate();
  Q_EMIT heightChanged(height_);
}

bool NoticeRoom::event(QEvent* event) {
  // Shown in a window of another height: the card may take more or less of it.
  if (event->type() == QEvent::Show) follow(false);
  // A dialog's barrier comes or goes as a child of the room, and shows or
  // hides with its dialog's navigator.
  if (event->type() == QEvent::ChildAdded) {
    if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
    QMetaObject::invokeMethod(this, [this] { followCover(); }, Qt::QueuedConnection);
  } else if (event->type() == QEvent::ChildRemoved) {
    followCover();
  }
  return QWidget::event(event);
}

bool NoticeRoom::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) followCover();
  return QWidget::eventFilter(watched, event);
}

void NoticeRoom::followCover() {
  const bool covered = Navigator::liesUnderADialog(this);
  if (covered == covered_) return;
  covered_ = covered;
  Q_EMIT coveredChanged(covered_);
}

void NoticeRoom::resizeEvent(QResizeEvent*) {
  const QScopedValueRollback inPass(inLayoutPass_, true);
  if (width() != measuredWidth_) {
    follow(false);
  } else {
    place();
  }
}
