/*
 * Shows a popup anchored to the widget that opens it, and builds the menu of entries such a popup
 * can hold. The box hands its target a callback into open(), which builds the popup, shows it as a
 * modal route and waits for the route's result; meanwhile an event filter on the box and its
 * ancestors keeps the popup in place. In a menu, pressing an entry either slides a nested list
 * into view or closes the sheet and runs the entry's action. The menu resizes the popup's frame as
 * the slide advances.
 */
#include "widgets/popup/common_popup.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "widgets/card/shape.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/list/controls.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/rounded_clip.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

QPoint overflowAwarePosition(const QPoint& point, const QSize& popup, const QSize& area) {
  // qBound-like: the lower bound wins when the range is empty (a popup larger than the room).
  const auto bound = [](int lo, int value, int hi) { return std::max(lo, std::min(value, hi)); };
  // With a point at x = 790, a popup 200 wide and an area 800 wide, 590 would leave less than the
  // margin of 16, so x becomes 800 − 16 − 200 = 584.
  const int x = bound(0, point.x() - popup.width(), area.width() - metrics::kPopupMargin - popup.width());
  const int y = bound(0, point.y(), area.height() - metrics::kPopupMargin - popup.height());
  return {x, y};
}

namespace {

// The popup's shape while it opens: eased with overshoot, scaled about its
// top-right corner, sliding down 2 % of its height.
SnapshotTransform popupTransform(double t, const QSizeF& size) {
  // The curve rises above 1 before it settles, so the scale may pass full size for a moment while
  // the opacity is held at 1.
  const double c = Curves::easeOutBack.transform(t);
  const double w = size.width();
  const double h = size.height();
  // Scaling by c about the centre draws the right and top edges in by half the size times 1 − c,
  // and the offset gives that back: 50 px for a width of 200 at c = 0.5. All offsets vanish at c =
  // 1, so the popup ends exactly where it was placed.
  return {.scale = std::max(0.0, c),
          .opacity = std::clamp(c, 0.0, 1.0),
          .offset = {w / 2 * (1 - c), -h / 2 * (1 - c) - metrics::kPopupSlide * h * (1 - c)}};
}

}  // namespace

CommonPopupBox::CommonPopupBox(std::function<QWidget*(Open open)> targetBuilder, std::function<QWidget*()> popupBuilder,
                               QWidget* parent)
    : QWidget(parent), popupBuilder_(std::move(popupBuilder)) {
  // The target may keep the callback longer than the box lives; the guarded pointer turns a late
  // call into nothing.
  QPointer<CommonPopupBox> self(this);
  target_ = targetBuilder([self](QPoint offset) {
    if (self) self->open(offset);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (target_) layout->addWidget(target_);
}

QSize CommonPopupBox::sizeHint() const { return layout()->sizeHint(); }

// The corner is taken from the box's present size and position on each call, so the result is
// right only for the current layout. Without a navigator it is in global coordinates instead.
QPoint CommonPopupBox::anchorPoint() const {
  Navigator* navigator = Navigator::of(this);
  QPoint local(0, 0);
  if (anchorCorner_ == Qt::TopRightCorner || anchorCorner_ == Qt::BottomRightCorner) local.setX(width());
  if (anchorCorner_ == Qt::BottomLeftCorner || anchorCorner_ == Qt::BottomRightCorner) local.setY(height());
  const QPoint corner = navigator ? mapTo(navigator, local) : mapToGlobal(local);
  return corner + offset_ + QPoint(metrics::kPopupAnchorDx, metrics::kPopupAnchorDy);
}

QCoro::Task<> CommonPopupBox::open(QPoint offset) {
  Navigator* navigator = Navigator::of(this);
  // A call while the popup is open completes at once and leaves the stored offset as it was, so
  // the open popup keeps its anchor.
  if (!navigator || isOpen_) co_return;
  offset_ = offset;
  // Set before the builder runs, so a call to open() from inside it returns early instead of
  // opening a second popup.
  isOpen_ = true;
  watchAncestors();
  popup_ = popupBuilder_ ? popupBuilder_() : new QWidget();
  // Shared by the two callbacks below: placement stores the popup's size and the transform reads
  // it on each step. Both may run after this function has suspended, so they share ownership
  // rather than refer to a local.
  auto size = std::make_shared<QSizeF>();
  QPointer<CommonPopupBox> self(this);
  ModalOptions options;
  options.barrierColor = Qt::transparent;
  options.barrierDismissible = true;
  options.blur = false;
  options.barrierLabel = QString();
  options.inDuration = metrics::kPopup;
  options.outDuration = metrics::kPopup;
  options.elevation = metrics::kPopupShadow;
  options.shadowRadius = metrics::kPopupRadius;
  options.placement = [self, size](const QRect& area, const QSize& hint) {
    *size = QSizeF(hint);
    const QPoint point = self ? self->anchorPoint() : QPoint();
    return QRect(overflowAwarePosition(point, hint, area.size()), hint);
  };
  options.transform = [size](double t, bool) { return popupTransform(t, *size); };
  route_ = navigator->showModalRoute(popup_, std::move(options));
  co_await route_->result();
  // The box can be destroyed during the wait; its members must not be touched before this check.
  if (!self) co_return;
  isOpen_ = false;
}

void CommonPopupBox::setAnchorCorner(Qt::Corner corner) {
  anchorCorner_ = corner;
  updateOffset();
}

void CommonPopupBox::updateOffset() {
  if (!isOpen_ || !popup_) return;
  // The popup's parent is what gets moved, not the popup inside it. Its current size is used, so a
  // menu that has changed height is bounded by the height it has now.
  QWidget* host = popup_->parentWidget();
  Navigator* navigator = Navigator::of(this);
  if (!host || !navigator) return;
  host->move(overflowAwarePosition(anchorPoint(), host->size(), navigator->size()));
}

// Position changes anywhere between the box and the navigator shift the anchor, so each widget on
// the way is watched. The walk is repeated at each opening because the box may have a new parent
// by then.
void CommonPopupBox::watchAncestors() {
  for (QWidget* w = this; w; w = w->parentWidget()) {
    w->removeEventFilter(this);
    w->installEventFilter(this);
    // The navigator is watched as well, since its size bounds the popup; moves above it do not
    // change positions in its coordinates.
    if (qobject_cast<Navigator*>(w)) break;
  }
}

bool CommonPopupBox::eventFilter(QObject* watched, QEvent* event) {
  // The filters stay installed after the popup closes, and isOpen_ keeps them idle. queued_ folds
  // a burst of moves and resizes into one update.
  if (isOpen_ && !queued_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    // Follows the button once the layout has settled.
    queued_ = true;
    // With the box as context, the pending call is dropped if the box is destroyed first.
    QTimer::singleShot(0, this, [this] {
      queued_ = false;
      updateOffset();
    });
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// One entry of the menu, drawn by hand. Its size hint and its painting use the same font, icon
// size and paddings, so a change to one must be made in the other or labels get cut.
class PopupMenuRow final : public QAbstractButton {
 public:
  PopupMenuRow(PopupMenuItemData item, std::function<void()> onPress)
      : item_(std::move(item)), layer_(StateLayer::track(this)) {
    setEnabled(item_.isEnabled());
    // Reads the state set on the line above, so the order matters.
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, std::move(onPress));
    // The font and icon sizes come from the theme, so a change needs a new size hint as well as a
    // repaint.
    onThemeChanged(this, [this] {
      updateGeometry();
      update();
    });
  }

  [[nodiscard]] QFont labelFont() const {
    QFont font = theme().font(TextRole::bodyMedium);
    font.setPixelSize(theme().textPx(metrics::kPopupLabelSize));
    return font;
  }
  // The entry's icon stands beside its text and grows with it.
  [[nodiscard]] static int iconSize() { return theme().textPx(metrics::kPopupIconSize); }

  [[nodiscard]] std::pair<QColor, QColor> colors() const {
    const ColorScheme& s = theme().scheme(this);
    QColor fg = item_.danger ? s.onError : s.onSurface;
    const QColor bg = item_.danger ? s.error : s.surfaceContainer;
    // Only the foreground fades; the row's background stays opaque, in the error colour too.
    if (!isEnabled()) fg.setAlpha(metrics::kPopupDisabledAlpha);
    return {fg, bg};
  }

  // The label as drawn at the row's width: whole wherever it fits, even by a
  // fraction of a pixel; cut with an ellipsis only in a row narrower than it.
  [[nodiscard]] QString shownLabel() const {
    const QFontMetricsF fm(labelFont());
    const double room = width() - textLeft() - metrics::kPopupItemRightPadding;
    if (fm.horizontalAdvance(item_.label) <= room) return item_.label;
    return fm.elidedText(item_.label, Qt::ElideRight, room);
  }

  QSize sizeHint() const override {
    const QFontMetrics fm(labelFont());
    // The label's whole width, its fraction of a pixel rounded up: a row as
    // wide as it asks never cuts it.
    const int label = static_cast<int>(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(item_.label)));
    int w = metrics::kPopupItemPadding + label + metrics::kPopupItemRightPadding;
    if (item_.icon) w += iconSize() + metrics::kPopupIconGap;
    // The taller of text and icon sets the height, so neither is cut when the theme scales them
    // differently.
    const int h = 2 * metrics::kPopupItemPadding + std::max(fm.height(), item_.icon ? iconSize() : 0);
    return {std::max(w, metrics::kPopupItemMinWidth), h};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [fg, bg] = colors();
    // The menu's rounded corners cut the first and last rows.
    clipToRoundedAncestors(painter, this);
    painter.fillRect(rect(), bg);
    // Painted over the background and under the icon and label, which therefore stay at full
    // strength.
    layer_->paint(painter, QRectF(rect()), fg);
    const int x = textLeft();
    if (item_.icon) {
      const int icon = iconSize();
      // Halved as a real number: a 20 px icon in a 43 px row starts at 11.5 rather than being
      // rounded up or down.
      paintIcon(painter, QRectF(metrics::kPopupItemPadding, (height() - icon) / 2.0, icon, icon), *item_.icon, fg);
    }
    painter.setFont(labelFont());
    painter.setPen(fg);
    // Up to the row's end: a label that fits by a fraction is not clipped by its box.
    const QRectF textRect(x, 0, width() - x, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
  }

 private:
  // Used both for drawing and for the room shownLabel() measures, so the ellipsis matches where
  // the text really starts.
  [[nodiscard]] int textLeft() const {
    return metrics::kPopupItemPadding + (item_.icon ? iconSize() + metrics::kPopupIconGap : 0);
  }

  PopupMenuItemData item_;
  StateLayer* layer_;
};

class BackButton final : public QAbstractButton {
 public:
  BackButton() : layer_(StateLayer::track(this)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(metrics::kSubMenuBackSize + 2 * metrics::kSubMenuBackPadding,
                 metrics::kSubMenuBackSize + 2 * metrics::kSubMenuBackPadding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = theme().scheme(this).onSurfaceVariant;
    color.setAlpha(metrics::kAlpha80);
    // The state layer is limited to the circle inscribed in the square button.
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    layer_->paint(painter, circle, color);
    paintIcon(painter, QRectF(rect()).adjusted(metrics::kSubMenuBackPadding, metrics::kSubMenuBackPadding,
                                               -metrics::kSubMenuBackPadding, -metrics::kSubMenuBackPadding),
              Icons::arrowBack, color);
  }

 private:
  StateLayer* layer_;
};

}  // namespace

PopupMenuItems::PopupMenuItems(std::vector<PopupMenuItemData> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
  auto* main = new QWidget();
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const PopupMenuItemData& item = items_[i];
    QPointer<PopupMenuItems> self(this);
    // The handler holds its own copy of the entry, so it does not depend on items_ when it runs.
    auto* row = new PopupMenuRow(item, [self, item] {
      if (!self) return;
      if (item.hasSubItems()) {
        self->showSubMenu(item);
        return;
      }
      // The popup closes first, then the entry's action runs.
      closeSheet(self);
      if (item.onPressed) item.onPressed();
    });
    rows_.push_back(row);
    column->addWidget(row);
    // Dividers go only between rows: three entries get two, a single entry none.
    if (i + 1 < items_.size()) {
      auto* divider = new Divider();
      dividers_.push_back(divider);
      column->addWidget(divider);
    }
  }
  // The second page is an empty placeholder until showSubMenu() replaces it.
  slide_ = new AnimatedCrossSlide(main, new QWidget(), CrossSlideState::showFirst, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slide_);
}

QSize PopupMenuItems::sizeHint() const { return slide_->sizeHint(); }

QString PopupMenuItems::shownLabel(std::size_t index) const {
  // The cast holds because the constructor fills rows_ with PopupMenuRow objects alone; an index
  // past the end gives an empty string.
  return index < rows_.size() ? static_cast<const PopupMenuRow*>(rows_[index])->shownLabel() : QString();
}

// Builds the page afresh on each visit, so subMenu_ and backButton_ refer to the latest one.
void PopupMenuItems::showSubMenu(const PopupMenuItemData& item) {
  subTitle_ = item.label;
  auto* sub = new QWidget();
  auto* column = new QVBoxLayout(sub);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(metrics::kSubMenuLeft, metrics::kSubMenuTop, 0, metrics::kSubMenuBottom);
  header->setSpacing(metrics::kSubMenuGap);
  auto* back = new BackButton();
  connect(back, &QAbstractButton::clicked, this, [this] { hideSubMenu(); });
  backButton_ = back;
  header->addWidget(back);
  if (!item.label.isEmpty()) {
    header->addWidget(new ThemedLabel(item.label, {.role = TextRole::bodySmall,
                                                   .color = &ColorScheme::onSurfaceVariant,
                                                   .alpha = metrics::kAlpha80}),
                      1);
  }
  column->addLayout(header);
  // The nested list is of this same class, so sub-entries may have sub-entries of their own to any
  // depth.
  subMenu_ = new PopupMenuItems(item.subItems);
  column->addWidget(subMenu_);
  // The page is put in place before the state changes, so the slide has the new content to show.
  slide_->setSecond(sub);
  subShown_ = true;
  slide_->setState(CrossSlideState::showSecond);
  updateGeometry();
}

// Only the flag and the slide change; subMenu() and backButton() keep their values, so
// isSubMenuShown() is what tells which list is up.
void PopupMenuItems::hideSubMenu() {
  subShown_ = false;
  slide_->setState(CrossSlideState::showFirst);
  updateGeometry();
}

CommonPopupMenu::CommonPopupMenu(std::vector<PopupMenuItemData> items, QWidget* parent)
    : QWidget(parent), items_(new PopupMenuItems(std::move(items))) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(items_);
  const double r = metrics::kPopupRadius;
  setRoundedClip(this, {r, r, r, r});
  // Only the height follows; the width stays as it was at opening, so sub-menu labels too long for
  // it are drawn with an ellipsis.
  connect(items_->slide()->controller(), &AnimationController::valueChanged, this, [this] {
    // The popup's frame follows the height of the list it shows.
    if (QWidget* host = parentWidget()) host->resize(host->width(), sizeHint().height());
  });
}

QSize CommonPopupMenu::sizeHint() const { return items_->sizeHint(); }


void CommonPopupMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Uses the same radius as the clip set in the constructor, so the card's corners and those of
  // the rows coincide.
  painter.fillPath(roundedRectPath(QRectF(rect()), metrics::kPopupRadius), theme().scheme(this).surfaceContainer);
}
