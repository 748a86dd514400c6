/*
 * Shows secondary content as a bottom sheet, a side sheet or a pushed page, picked from the
 * navigator's width when it opens. The show functions build the content, push it on the Navigator
 * as a route and wait for that route's result, which closeSheet() delivers from within the
 * content. The two option functions pair a placement, which records the sheet's size, with a
 * transform that slides the sheet by that size. SheetSurface measures, paints and drags what
 * stands in the modal layer, and AdaptiveSheetScaffold gives the content a header that suits the
 * presentation.
 */
#include "widgets/sheet/sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "models/app_state.h"
#include "widgets/card/shape.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/motion/snapshot_host.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/sheet_metrics.h"
#include "widgets/theme/theme.h"

// Pops the very route that holds `inside`, not just the topmost one. A widget outside a navigator
// or route is ignored and the result is dropped.
void closeSheet(QWidget* inside, std::any result) {
  Navigator* navigator = Navigator::of(inside);
  Route* route = Navigator::routeOf(inside);
  if (navigator && route) navigator->popRoute(route, std::move(result));
}

ModalOptions sideSheetOptions(int maxWidth, bool blur) {
  // Shared by the two lambdas below: placement writes the width it settled on and transform slides
  // by it. It lives as long as any copy of the options, and stays 0, so no slide, until placement
  // has run.
  auto width = std::make_shared<double>(0);
  ModalOptions options;
  options.barrierColor = QColor(0, 0, 0, metrics::kSideSheetBarrierAlpha);
  options.barrierDismissible = true;
  options.blur = blur;
  options.inDuration = metrics::kSideSheetIn;
  options.outDuration = metrics::kSideSheetOut;
  options.placement = [width, maxWidth](const QRect& area, const QSize& hint) {
    const int w = std::min({hint.width(), maxWidth, area.width()});
    *width = w;
    // QRect::right() is the last column inside the rect, hence the + 1: an area 1000 wide from x 0
    // has right() 999, so a sheet 360 wide starts at 640 and ends flush at 999.
    return QRect(area.right() - w + 1, area.top(), w, area.height());
  };
  options.transform = [width](double t, bool) {
    // Starts one sheet width to the right and reaches its place as the curve goes from 0 to 1; at
    // a curve value of 0.75 a 360 wide sheet is still 90 px out.
    return SnapshotTransform{.offset = {*width * (1 - Curves::standardDecelerate.transform(t)), 0}};
  };
  return options;
}

namespace {

// A bottom sheet's width in a layer `areaWidth` wide.
int bottomSheetWidth(int areaWidth) { return std::min(areaWidth, metrics::kBottomSheetMaxWidth); }

}  // namespace

ModalOptions bottomSheetOptions(bool isScrollControlled) {
  // Carries the placed height from placement to transform, as the width does for a side sheet.
  auto height = std::make_shared<double>(0);
  ModalOptions options;
  options.blur = false;
  options.inDuration = metrics::kBottomSheetIn;
  options.outDuration = metrics::kBottomSheetOut;
  options.placement = [height, isScrollControlled](const QRect& area, const QSize& hint) {
    const int w = bottomSheetWidth(area.width());
    // Without scroll control the sheet may take only a share of the area, so some of the page
    // stays visible above it: a ratio of 9/16 in an area 800 high caps it at 450. Shorter content
    // keeps its own height.
    const int cap = isScrollControlled ? area.height() : qRound(area.height() * metrics::kBottomSheetHeightRatio);
    const int h = std::min(hint.height(), cap);
    *height = h;
    // Centred across and standing on the area's last row: 640 wide in an area of 1000 leaves 180
    // on each side.
    return QRect(area.left() + (area.width() - w) / 2, area.bottom() - h + 1, w, h);
  };
  options.transform = [height](double t, bool) {
    return SnapshotTransform{.offset = {0, *height * (1 - Curves::fastOutSlowIn.transform(t))}};
  };
  return options;
}

namespace {

// The bar at the top of a bottom sheet.
class DragHandle final : public QWidget {
 public:
  DragHandle() { setFixedSize(metrics::kDragHandleWidth, metrics::kDragHandleHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(QRectF(rect()), metrics::kDragHandleHeight / 2.0), theme().scheme(this).onSurfaceVariant);
  }
};

}  // namespace

// Takes the content into its layout, which makes the surface its parent. Only a bottom sheet gets
// a scroll view; `scroll_` stays null on a side sheet, and sizeHint() relies on that.
SheetSurface::SheetSurface(QWidget* content, bool bottom, QWidget* parent)
    : QWidget(parent), content_(content), bottom_(bottom) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (bottom_) {
    // The content is laid out at the sheet's width, as in a plain column,
    // however wide its widest part would be (a wrap of chips gives a chip
    // wider than the sheet the sheet's width): it scrolls along, never across.
    QSizePolicy across = content_->sizePolicy();
    across.setHorizontalPolicy(QSizePolicy::Ignored);
    content_->setSizePolicy(across);
    // The handle stays in place while the content scrolls under it.
    scroll_ = new CommonScrollView(content_);
    layout->addWidget(scroll_);
  } else {
    layout->addWidget(content_);
  }
}

QSize SheetSurface::sizeHint() const {
  QSize hint = layout()->sizeHint();
  if (!scroll_) return hint;
  // The whole content, as tall as it is at the width the sheet takes (not at
  // its natural width, where wrapped content, a row of chips, counts one
  // line), within its own bounds; the scrolling box holds what the room lacks.
  int height = content_->sizeHint().height();
  // The view size is invalid until setViewSize() is called; until then, or for content whose
  // height doesn't depend on its width, the plain size hint counts. The width passed on is the one
  // placement will choose, less the margins and the scroll view's gutter, so that measuring and
  // layout agree on the line breaks.
  if (viewSize_.isValid() && content_->hasHeightForWidth()) {
    const QMargins around = layout()->contentsMargins();
    height = content_->heightForWidth(bottomSheetWidth(viewSize_.width()) - around.left() - around.right() -
                                      scroll_->gutter());
  }
  // The minimum hint may raise the height, but explicit minimum and maximum heights are applied
  // last and win over both hints.
  height = std::clamp(std::max(height, content_->minimumSizeHint().height()), content_->minimumHeight(),
                      content_->maximumHeight());
  // Swaps the scroll view's own hint for the content's height and keeps all the rest, such as the
  // drag handle and its margin. If the layout asks for 130, of which the scroll view 100, content
  // 400 high gives 430.
  hint.setHeight(hint.height() - scroll_->sizeHint().height() + height);
  return hint;
}

// A new view size can change the sheet's width and so the wrapped height; updateGeometry()
// announces that sizeHint() may now differ. An unchanged size starts no new layout.
void SheetSurface::setViewSize(const QSize& size) {
  if (size == viewSize_) return;
  viewSize_ = size;
  updateGeometry();
}

void SheetSurface::setColor(std::function<QColor()> color) {
  color_ = std::move(color);
  update();
}

void SheetSurface::setEdge(std::function<QColor()> color) {
  edge_ = std::move(color);
  update();
}

// A second call does nothing. The handle goes in at index 0, above the scroll view, so it isn't
// part of what scrolls.
void SheetSurface::addDragHandle() {
  if (handle_) return;
  handle_ = new DragHandle();
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->setContentsMargins(0, metrics::kDragHandleTop, 0, 0);
  column->insertWidget(0, handle_, 0, Qt::AlignHCenter);
}

// The sheet moves with the layer host that holds it, so the closing slide
// starts where the drag left it.
void SheetSurface::setOffset(int offset) {
  // A sheet can't be pulled above its place.
  offset = std::max(offset, 0);
  if (offset == offset_) return;
  // Moves the host by the difference only, so its position remains the placed one plus the offset:
  // going from 10 to 25 moves it by 15. `offset_` must still hold the old value here, which is why
  // it is assigned last.
  if (auto* host = qobject_cast<SnapshotHost*>(parentWidget())) host->move(host->x(), host->y() + offset - offset_);
  offset_ = offset;
}

void SheetSurface::mousePressEvent(QMouseEvent* event) {
  auto* host = qobject_cast<SnapshotHost*>(parentWidget());
  // Only an open sheet at rest is dragged (not while it slides in or out).
  if (!bottom_ || event->button() != Qt::LeftButton || !host || host->isShowingSnapshot()) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  // A press may catch the sheet while it springs back; left running, the animation would go on
  // setting offsets against the pointer.
  if (settle_) settle_->stop();
  dragging_ = true;
  // Taking off the current offset lets the drag resume without a jump: a press at 500 with the
  // sheet 30 down stores 470, and a move to 510 then gives an offset of 40.
  pressY_ = event->globalPosition().y() - offset_;
  lastY_ = event->globalPosition().y();
  lastAt_ = frameClock().now();
  velocity_ = 0;
}

// Velocity comes from the latest two positions alone, turned from px per millisecond into px per
// second: 12 px in 8 ms is 1500. Two moves at the same clock time would divide by zero, so the
// former velocity is kept.
void SheetSurface::dragTo(double globalY) {
  const double now = frameClock().now();
  if (now > lastAt_) {
    velocity_ = (globalY - lastY_) / (now - lastAt_) * 1000;
    lastAt_ = now;
  }
  lastY_ = globalY;
  setOffset(qRound(globalY - pressY_));
}

void SheetSurface::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  dragTo(event->globalPosition().y());
}

void SheetSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  dragging_ = false;
  // The release can land where no move was reported. At an unchanged position dragTo() is skipped,
  // as a zero distance would wipe out the velocity of a fling.
  if (event->globalPosition().y() != lastY_) dragTo(event->globalPosition().y());
  // A pointer that rested longer than the window before letting go no longer counts as a fling,
  // however fast it moved earlier.
  const double velocity =
      frameClock().now() - lastAt_ > static_cast<double>(metrics::kSheetVelocityWindow.count()) ? 0 : velocity_;
  // The sheet must be off its place for either rule to close it; a quick movement that ends at
  // offset 0 leaves it open. With a share of one half, a sheet 600 high closes by distance from
  // 301 px on.
  if (offset_ > 0 && (offset_ > height() * metrics::kSheetCloseShare || velocity >= metrics::kSheetFlingVelocity)) {
    closeSheet(this);
    return;
  }
  if (offset_ == 0) return;
  if (!settle_) {
    // Made on the first spring back and reused after that. The slot reads `settleFrom_` at each
    // tick, so one connection serves every later start.
    settle_ = new AnimationController(this, metrics::kBottomSheetIn);
    connect(settle_, &AnimationController::valueChanged, this,
            [this](double t) { setOffset(qRound(settleFrom_ * (1 - Curves::fastOutSlowIn.transform(t)))); });
  }
  // Must be set before forward(), whose ticks scale it down to 0: from 80, a curve value of 0.25
  // leaves 60.
  settleFrom_ = offset_;
  settle_->forward(0);
}

void SheetSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme().scheme(this);
  if (bottom_) {
    painter.fillPath(roundedRectPath(QRectF(rect()), metrics::kBottomSheetRadius, metrics::kBottomSheetRadius, 0, 0),
                     color_ ? color_() : s.surfaceContainerLow);
  } else {
    painter.fillRect(rect(), color_ ? color_() : s.surface);
  }
  if (!edge_) return;
  // Along every side that borders the page below it: a bottom sheet's rounded
  // top, and its sides where it is narrower than the page; a side sheet's
  // left side. A side that lies on the layer's own edge borders nothing.
  const Qt::Edges sides = pageSides();
  // A pen is centred on its path, so the outline is inset by half its width; otherwise the outer
  // half would be clipped at the widget's edge.
  const double half = metrics::kSheetEdgeWidth / 2.0;
  painter.setPen(QPen(edge_(), metrics::kSheetEdgeWidth));
  painter.setBrush(Qt::NoBrush);
  const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
  QPainterPath edge;
  if (bottom_) {
    const double r = metrics::kBottomSheetRadius;
    // Where the left side borders the page the line climbs from the bottom; otherwise the outline
    // begins at the corner's arc.
    if (sides & Qt::LeftEdge) {
      edge.moveTo(box.left(), box.bottom());
      edge.lineTo(box.left(), box.top() + r);
    } else {
      edge.moveTo(box.left(), box.top() + r);
    }
    // Qt counts angles anticlockwise from three o'clock, so this runs from 180 (left) to 90 (top),
    // and the right corner from 90 to 0. The path is one unbroken stroke from left to right.
    edge.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    edge.lineTo(box.right() - r, box.top());
    edge.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    if (sides & Qt::RightEdge) edge.lineTo(box.right(), box.bottom());
  } else {
    if (sides & Qt::TopEdge) {
      edge.moveTo(box.right(), box.top());
      edge.lineTo(box.left(), box.top());
    } else {
      // With nothing of the page above, the line starts at the widget's real edge rather than the
      // inset one, leaving no gap at the top; the foot is treated likewise with height().
      edge.moveTo(box.left(), 0);
    }
    edge.lineTo(box.left(), (sides & Qt::BottomEdge) ? box.bottom() : height());
    if (sides & Qt::BottomEdge) edge.lineTo(box.right(), box.bottom());
  }
  painter.drawPath(edge);
}

Qt::Edges SheetSurface::pageSides() const {
  // The layer the sheet stands in spans the page; the sheet's host moves within it.
  const QWidget* host = parentWidget();
  const QWidget* layer = host ? host->parentWidget() : nullptr;
  // The side facing the page is always included, even with no layer to compare with. In a layer
  // 1000 wide a centred bottom sheet of 640 adds left and right; in one of 360 that it fills, only
  // the top remains.
  Qt::Edges sides = bottom_ ? Qt::TopEdge : Qt::LeftEdge;
  if (!layer) return sides;
  const QRect area = layer->rect();
  const QRect box(mapTo(layer, QPoint()), size());
  if (box.left() > area.left()) sides |= Qt::LeftEdge;
  if (box.right() < area.right()) sides |= Qt::RightEdge;
  if (box.top() > area.top()) sides |= Qt::TopEdge;
  // A bottom sheet dragged down still stands on the layer's bottom edge.
  if (!bottom_ && box.bottom() < area.bottom()) sides |= Qt::BottomEdge;
  return sides;
}

QCoro::Task<std::any> showModalSideSheetAny(QWidget* context, QWidget* content, int maxWidth, bool blur,
                                            bool /*isScrollControlled: the side sheet is always full height*/) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    // The function owns the content from the call on; with no navigator to take it, it is deleted
    // here and the caller gets an empty result.
    delete content;
    co_return std::any();
  }
  Route* route = navigator->showModalRoute(new SheetSurface(content, false), sideSheetOptions(maxWidth, blur));
  co_return co_await route->result();
}

// The builder runs only once a navigator is found, and is told which presentation it builds for.
// That choice is made once, at opening. `context` isn't used again after the wait begins.
QCoro::Task<std::any> showSheetAny(QWidget* context, SheetBuilder builder, SheetProps props) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::any();
  if (AppStateExt::viewMode(navigator->width()) == ViewMode::mobile) {
    Route* route = navigator->showModalRoute(new SheetSurface(builder(SheetType::bottomSheet), true),
                                             bottomSheetOptions(props.isScrollControlled));
    co_return co_await route->result();
  }
  co_return co_await showModalSideSheetAny(context, builder(SheetType::sideSheet), metrics::kSideSheetMaxWidth, true,
                                           props.isScrollControlled);
}

QCoro::Task<std::any> showExtendAny(QWidget* context, SheetCloseBuilder builder, ExtendProps props) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::any();
  // The content closes the route that holds it; it learns its widget once built.
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto close = [holder](std::any result) {
    if (*holder) closeSheet(*holder, std::move(result));
  };
  const ViewMode mode = AppStateExt::viewMode(navigator->width());
  if (mode == ViewMode::mobile || props.forceFull) {
    QWidget* page = builder(SheetType::page, close);
    *holder = page;
    Route* route = navigator->pushRoute(page, pageTransitionFor(mode));
    co_return co_await route->result();
  }
  QWidget* content = builder(SheetType::sideSheet, close);
  *holder = content;
  co_return co_await showModalSideSheetAny(context, content, props.maxWidth.value_or(metrics::kSideSheetMaxWidth),
                                           props.blur);
}

namespace {

QLabel* titleLabel(const QString& text) { return new ThemedLabel(text, {.role = TextRole::titleLarge}); }

// The side sheet's and page's app bar: surface background, title not centred.
class SheetBar final : public QWidget {
 public:
  SheetBar() { setFixedHeight(metrics::kAppBarHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), theme().scheme(this).surface);
  }
};

}  // namespace

AdaptiveSheetScaffold::AdaptiveSheetScaffold(SheetType type, QWidget* body, QString title,
                                             std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), type_(type), title_(std::move(title)), actions_(std::move(actions)) {
  // The body and the actions are placed in layouts here, so they end up as descendants of the
  // scaffold and go with it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (type_ == SheetType::bottomSheet) {
    column->addSpacing(metrics::kDragHandleTop);
    dragHandle_ = new DragHandle();
    column->addWidget(dragHandle_, 0, Qt::AlignHCenter);
    auto* bar = new QWidget();
    bar->setFixedHeight(metrics::kAppBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(metrics::kSheetBarPadding + metrics::kAppBarTitleLeft, 0, metrics::kSheetBarPadding, 0);
    row->setSpacing(0);
    // With actions present the title stays at the left and takes the spare width, which pushes the
    // actions to the right end.
    titleCentered_ = actions_.empty();
    if (titleCentered_) {
      row->addWidget(titleLabel(title_), 1, Qt::AlignCenter);
    } else {
      row->addWidget(titleLabel(title_), 1);
      fillActions(row, actions_);
    }
    column->addWidget(bar);
    if (body) column->addWidget(body, 1);
    return;
  }
  // Exactly one of the two buttons is shown: close on a side sheet without actions, back on a side
  // sheet with actions and on every page.
  const bool close = type_ == SheetType::sideSheet && actions_.empty();
  QWidget* bar = buildBar(!close, close);
  // The scaffold paints the theme's surface when it paints (its default background).
  column->addWidget(new CommonScaffold({.body = body, .appBar = bar}));
}

QSize AdaptiveSheetScaffold::sizeHint() const {
  QSize hint = layout()->sizeHint();
  // sideSheetOptions() takes the smallest of hint, cap and area, so a narrow body would make a
  // narrow sheet. With a side sheet maximum of 360, a body asking for 200 still reports 360.
  if (type_ == SheetType::sideSheet) hint.setWidth(std::max(hint.width(), metrics::kSideSheetMaxWidth));
  return hint;
}

QWidget* AdaptiveSheetScaffold::buildBar(bool leading, bool close) {
  auto* bar = new SheetBar();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (leading) {
    auto* back = new IconButton(Icons::arrowBack);
    connect(back, &QAbstractButton::clicked, this, [this] {
      // Looked up on each click, because the scaffold is built before it is placed in a navigator.
      if (Navigator* n = Navigator::of(this)) n->handleBack();
    });
    backButton_ = back;
    row->addSpacing(metrics::kActionSpace);
    row->addWidget(back);
    row->addSpacing(metrics::kActionSpace);
  } else {
    row->addSpacing(metrics::kAppBarTitleLeft);
  }
  row->addWidget(titleLabel(title_), 1);
  // A copy, so that the close button added in front doesn't become one of the scaffold's own
  // actions.
  std::vector<QWidget*> actions = actions_;
  if (close) {
    auto* button = new IconButton(Icons::close);
    connect(button, &QAbstractButton::clicked, this, [this] { closeSheet(this); });
    closeButton_ = button;
    actions.insert(actions.begin(), button);
  }
  fillActions(row, actions);
  return bar;
}
