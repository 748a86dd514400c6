/*
 * Shows one page at a time from the navigation table and switches pages as the navigation state
 * changes. Choosing an entry only writes the current page label; the watched state then reaches
 * apply, which rebuilds the buttons if the table, view mode or locale changed and after that shows
 * the page. Each page is built on its first showing inside its own navigator and is dropped when
 * another page shows, unless its entry asks to keep it. A slide paints pictures of the two pages
 * over the stack, which has already switched underneath, and holds back the deletion of a leaving
 * page until it ends.
 */
#include "pages/home/home_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "account/navigation/accel_navigation.h"
#include "account_widgets/sidebar.h"
#include "base/enum_traits.h"
#include "cells/cell.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "widgets/effects/state_layer.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_focus.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/snapshot.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {
constexpr int kBarHeight = 80;
constexpr int kSideWidth = 88;
constexpr int kSideItemHeight = 64;
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 32;
constexpr int kIndicatorRadius = 16;
constexpr int kLabelGap = 4;

// Touches no widget: the page is switched when apply receives a navigation state carrying the
// label.
void setPage(PageLabel label) { currentPageLabelProvider().set(label); }

// The account module's stand-in pages, drawn in the theme's colours.
void drawStandInPages() {
  AccelNavigation::setStandInBuilder([](const QString& title, QWidget* parent) -> QWidget* {
    return new NullStatus(title, EmptyIllustration::data, parent);
  });
}

// The guard's answer is always "stay": the home page never pops.
QCoro::Task<bool> homeBackGuard(QPointer<HomePage> home) {
  if (home) home->back();
  co_return false;
}
}  // namespace

PageSlide::PageSlide(QWidget* parent) : QWidget(parent), controller_(new AnimationController(this, kDuration)) {
  setObjectName(QStringLiteral("pageSlide"));
  // Hidden means idle: isRunning() is simply visibility, so the overlay has to start out hidden.
  hide();
  connect(controller_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(controller_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    if (status == AnimationController::Status::completed) finish();
  });
  // Pictures do not follow a theme change by themselves, so a running slide takes them again; an
  // idle one has nothing to refresh.
  retakeOnThemeChange(this, [this] {
    if (!isRunning()) return;
    takePictures();
    update();
  });
}

// Does not end an earlier slide or clear its released pages; showPage calls finish() first, then
// releaseWhenDone() for a page that is not kept, then this. Calling finish() after
// releaseWhenDone() would delete that page before it is pictured.
void PageSlide::start(QWidget* from, QWidget* to, QSize size, bool forward) {
  fromPage_ = from;
  toPage_ = to;
  size_ = size;
  // Needs the two pages and the size, so it follows their assignment.
  takePictures();
  forward_ = forward;
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  // The controller still stands where the last slide left it, so it goes back to 0 before running
  // to 1.
  controller_->setValue(0);
  controller_->animateTo(1, kDuration, Curves::easeOut);
}

// Reached when the animation completes, on a resize and before each page change, often with no
// slide running; it then finds nothing to release. Pictures are dropped here so that they take no
// memory between slides.
void PageSlide::finish() {
  controller_->stop();
  hide();
  from_ = {};
  to_ = {};
  fromPage_ = nullptr;
  toPage_ = nullptr;
  // The list holds guarded pointers, since a page may be destroyed earlier, for instance together
  // with its parent.
  for (const auto& page : released_) {
    if (page) page->deleteLater();
  }
  released_.clear();
}

void PageSlide::releaseWhenDone(QWidget* page) { released_.emplace_back(page); }

// A page destroyed during the slide is skipped and keeps its last picture, so the slide can still
// run to its end.
void PageSlide::takePictures() {
  const QColor ground = theme().scheme().surface;
  if (fromPage_) from_ = snapshot(fromPage_, size_, ground);
  if (toPage_) to_ = snapshot(toPage_, size_, ground);
}

// An idle slide counts as complete, whatever value the controller holds.
double PageSlide::progress() const { return isRunning() ? controller_->value() : 1.0; }

// Both pictures move by the same distance and stay one width apart. With a width of 400 and a
// value of 0.25, a forward slide draws the leaving page at -100 and the coming one at 300; a
// backward slide draws them at 100 and -300.
void PageSlide::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double shift = controller_->value() * width();
  const double dir = forward_ ? -1 : 1;
  painter.drawPixmap(QPointF(dir * shift, 0), from_);
  painter.drawPixmap(QPointF(dir * shift - dir * width(), 0), to_);
}

NavigationButton::NavigationButton(QString icon, QString label, Shape shape, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), shape_(shape), layer_(StateLayer::track(this)) {
  // The label is kept as the base button's text, which paintEvent reads back through text().
  setText(std::move(label));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Return and Enter choose the page as Space does.
  pressOnKeys(this, [this] { click(); });
  onThemeChanged(this, [this] { update(); });
}

QSize NavigationButton::sizeHint() const {
  // A bar button asks for 56 + 2 * 4 = 64 by 80 pixels, a side one for 88 by 64. In the bar the
  // layout's equal stretch then shares out the full width.
  return shape_ == Shape::bar ? QSize(kIndicatorWidth + 2 * kLabelGap, kBarHeight) : QSize(kSideWidth, kSideItemHeight);
}

void NavigationButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const QFont font = theme().font(TextRole::labelMedium);
  const int labelHeight = QFontMetrics(font).height();
  const int contentHeight = kIndicatorHeight + kLabelGap + labelHeight;
  // Pill, gap and label are centred as one block. With a label 16 high in a button of 80, the
  // block is 32 + 4 + 16 = 52, the pill starts at 14 and the label at 50.
  const int top = (height() - contentHeight) / 2;
  const QRectF indicator((width() - kIndicatorWidth) / 2.0, top, kIndicatorWidth, kIndicatorHeight);
  if (isChecked()) fillRoundedRect(painter, indicator, kIndicatorRadius, scheme.secondaryContainer);
  QPainterPath pill;
  pill.addRoundedRect(indicator, kIndicatorRadius, kIndicatorRadius);
  // Painted after the checked fill and before the icon and label, so the state colour tints the
  // pill without covering them.
  layer_->paint(painter, pill, isChecked() ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
  const QRectF iconRect = QRectF(0, 0, metrics::kIconSize, metrics::kIconSize).translated(
      indicator.center() - QPointF(metrics::kIconSize / 2.0, metrics::kIconSize / 2.0));
  paintIcon(painter, iconRect, icon_, isChecked() ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
  painter.setFont(font);
  painter.setPen(isChecked() ? scheme.onSurface : scheme.onSurfaceVariant);
  painter.drawText(QRect(0, top + kIndicatorHeight + kLabelGap, width(), labelHeight), Qt::AlignCenter, text());
}

QString HomePage::barLabel(PageLabel label) { return AccelNavigation::label(label); }

// The slide is a child of the stack but not added as one of its pages, so it overlays them and
// does not count in stack_->count(). It is built from stack_, which therefore has to be declared
// before slide_ in the class.
HomePage::HomePage(std::function<void()> backOrExit, QWidget* parent)
    : QWidget(parent),
      backOrExit_(std::move(backOrExit)),
      side_(new AccelSidebar),
      bar_(new QWidget),
      stack_(new QStackedWidget),
      slide_(new PageSlide(stack_)) {
  setObjectName(QStringLiteral("homePage"));
  setAutoFillBackground(false);
  drawStandInPages();
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new CommonPopScope(content, [self = QPointer<HomePage>(this)] { return homeBackGuard(self); }));
  side_->setObjectName(QStringLiteral("sideNavigation"));
  bar_->setObjectName(QStringLiteral("bottomBar"));
  bar_->setAutoFillBackground(true);
  onThemeChanged(this, [this] {
    // The bar fills its own background from the palette's Window role, so a theme change only has
    // to replace that colour.
    QPalette p = bar_->palette();
    p.setColor(QPalette::Window, theme().scheme().surfaceContainer);
    bar_->setPalette(p);
  });
  connect(side_, &AccelSidebar::pageRequested, this, [](PageLabel label) { setPage(label); });
  bar_->setFixedHeight(kBarHeight);
  // The layout installs itself on the bar; rebuildNavigation fetches it again and casts it to
  // QBoxLayout, so another layout type would break that cast.
  new QHBoxLayout(bar_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(side_);
  row->addWidget(stack_, 1);
  column->addLayout(row, 1);
  column->addWidget(bar_);
  // Comes last because apply uses the side bar, the bar's layout, the stack and the slide, which
  // are all in place by now.
  cells::watch(this, navigationStateProvider(), [this](const NavigationState& state) { apply(state); });
}

QWidget* HomePage::sideNavigation() const { return side_; }

// Null before the first page is shown, and also when the content was destroyed while its navigator
// lives on.
QWidget* HomePage::shownPage() const {
  const auto it = pages_.find(shown_);
  return it == pages_.end() ? nullptr : it->second.content.data();
}

Navigator* HomePage::pageNavigator(PageLabel label) const {
  const auto it = pages_.find(label);
  return it == pages_.end() ? nullptr : it->second.navigator;
}

void HomePage::back() {
  // The page is found by the current label; without one the close path runs.
  Navigator* navigator = pageNavigator(cells::read(currentPageLabelProvider()));
  if (navigator && navigator->canPop()) {
    navigator->pop();
    return;
  }
  if (backOrExit_) backOrExit_();
}

// Escape is accepted even when there is no route to close, so it does not travel on to the parent
// widget.
void HomePage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (Navigator* navigator = pageNavigator(shown_); navigator && navigator->canPop()) navigator->handleBack();
  event->accept();
}

// Focus moves to the page's first stop, or to its navigator if it has none, with the original
// reason passed on. With no visible page it stays here.
void HomePage::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  QWidget* page = pageNavigator(shown_);
  if (!page || !page->isVisible()) return;
  QWidget* start = focusStartOf(page);
  (start ? start : page)->setFocus(event->reason());
}

void HomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The pictures were taken at the old size, so a running slide is ended rather than stretched.
  slide_->finish();
  // After the frame, the rest of the client learns how much room the side bar takes.
  QMetaObject::invokeMethod(
      this, [this] { sideWidthProvider().set(side_->isVisible() ? double(side_->width()) : 0.0); },
      Qt::QueuedConnection);
}

std::vector<QAbstractButton*> HomePage::buttons() const {
  // isVisible() is false for the side bar while the window itself is not shown, but isHidden()
  // tells whether the bar was hidden explicitly, so the desktop view gives its rows even then.
  if (side_->isVisible() || bar_->isHidden()) return side_->rows();
  const auto list = bar_->findChildren<NavigationButton*>(QString(), Qt::FindDirectChildrenOnly);
  return {list.begin(), list.end()};
}

// The first state has no predecessor: it builds the navigation and shows its page without a slide.
// The navigation is rebuilt before showPage, which matches buttons to entries by position, and
// last_ is replaced only after the comparisons with it.
void HomePage::apply(const NavigationState& state) {
  const bool itemsChanged = !last_ || last_->navigationItems != state.navigationItems ||
                            last_->viewMode != state.viewMode || last_->locale != state.locale;
  if (itemsChanged) rebuildNavigation(state);
  // Only a change of the page label slides; a new count of entries jumps.
  const bool labelChanged = last_ && last_->pageLabel != state.pageLabel &&
                            last_->navigationItems.size() == state.navigationItems.size();
  const bool animate = labelChanged && state.viewMode == ViewMode::mobile &&
                       cells::read(appSettingProvider()).isAnimateToPage && isVisible();
  showPage(state, animate);
  last_ = state;
}

void HomePage::rebuildNavigation(const NavigationState& state) {
  const bool mobile = state.viewMode == ViewMode::mobile;
  // Deleted at once, not with deleteLater: showPage looks up the bar's buttons right after this,
  // and old ones still there would shift the pairing with the entries.
  for (auto* button : bar_->findChildren<NavigationButton*>(QString(), Qt::FindDirectChildrenOnly)) delete button;
  auto* barLayout = static_cast<QBoxLayout*>(bar_->layout());
  while (barLayout->count() > 0) delete barLayout->takeAt(0);
  barLayout->setContentsMargins(0, 0, 0, 0);
  // The desktop navigates from the account side bar, the mobile view from the bottom bar.
  side_->setItems(mobile ? std::vector<NavigationItem>{} : state.navigationItems);
  for (const auto& item : state.navigationItems) {
    if (!mobile) break;
    const PageLabel label = item.label;
    const QString name = QString::fromLatin1(enumName(label).data(), static_cast<qsizetype>(enumName(label).size()));
    auto* button = new NavigationButton(item.icon, barLabel(label), NavigationButton::Shape::bar, bar_);
    button->setObjectName(QStringLiteral("nav_") + name);
    connect(button, &QAbstractButton::clicked, this, [label] { setPage(label); });
    barLayout->addWidget(button, 1);
  }
  side_->setVisible(!mobile);
  bar_->setVisible(mobile);
}

void HomePage::showPage(const NavigationState& state, bool animate) {
  const auto& items = state.navigationItems;
  // An empty table changes nothing: the shown page, its label and the built pages stay.
  if (items.empty()) return;
  // A label that no entry has leaves the shown page as it is (the first page at start).
  auto has = [&](PageLabel label) {
    return std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.label == label; });
  };
  auto target = has(state.pageLabel);
  // shown_ starts as dashboard before any page exists, so it counts as the shown page only once
  // the stack holds one.
  if (target == items.end()) target = stack_->count() > 0 ? has(shown_) : items.end();
  if (target == items.end()) target = items.begin();
  const auto& item = *target;
  const auto indexOf = [&](PageLabel label) {
    return std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.label == label; }) - items.begin();
  };
  QWidget* leaving = stack_->currentWidget();
  const bool slides = animate && leaving && item.label != shown_;
  // A label without an entry gets the index past the end, so leaving a removed entry slides
  // backward. With three entries, going from index 2 to 0 is backward and from 0 to 2 forward.
  const bool forward = indexOf(item.label) >= indexOf(shown_);
  // Finished before the pages change: a slide still running lets its pages go.
  slide_->finish();
  // Pages that are not kept go when another is shown (the leaving one once its slide ends).
  for (auto it = pages_.begin(); it != pages_.end();) {
    const auto entry = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.label == it->first; });
    // A page whose entry has left the table goes too, even if that entry had asked to be kept.
    const bool keep = entry != items.end() && entry->keep;
    if (it->first != item.label && !keep) {
      // removeWidget neither deletes nor hides the navigator, which remains a child of the stack,
      // so both are done here.
      stack_->removeWidget(it->second.navigator);
      it->second.navigator->hide();
      if (slides && it->second.navigator == leaving) {
        slide_->releaseWhenDone(it->second.navigator);
      } else {
        it->second.navigator->deleteLater();
      }
      // erase returns the following entry; advancing the erased iterator would be invalid.
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  // Creates an empty record for a page not built yet, told by its null navigator. A kept page is
  // found with its navigator and the routes open in it.
  auto& page = pages_[item.label];
  if (!page.navigator) {
    // Routes the page pushes stay inside its own navigator.
    page.navigator = new Navigator(stack_);
    page.content = item.builder ? item.builder(page.navigator) : new QWidget(page.navigator);
    page.navigator->setRoot(page.content);
    stack_->addWidget(page.navigator);
  }
  // Starts before the stack switches, so the overlay already covers the swap. The stack's size is
  // passed because a page just built may not have been laid out yet.
  if (slides) slide_->start(leaving, page.navigator, stack_->size(), forward);
  stack_->setCurrentWidget(page.navigator);
  shown_ = item.label;
  side_->setCurrent(shown_);
  // Buttons were created in table order, one for each entry, so the running index pairs them. In
  // the desktop view the bar has none and the loop does nothing.
  int index = 0;
  for (auto* button : bar_->findChildren<NavigationButton*>(QString(), Qt::FindDirectChildrenOnly))
    button->setChecked(items[static_cast<size_t>(index++)].label == shown_);
}
