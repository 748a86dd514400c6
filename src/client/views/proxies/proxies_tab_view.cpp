#include "views/proxies/proxies_tab_view.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "cells/cell.h"
#include "common/color_ext.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/selection.h"
#include "l10n/app_localizations.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/common.h"
#include "views/proxies/page_storage.h"
#include "views/proxies/proxies_metrics.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/paint/text_cache.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/theme.h"

namespace proxies {

namespace {
const QString kChevronRight = QStringLiteral("chevron_right");

QString currentProfileId() {
  const auto profile = cells::read(currentProfileProvider());
  return profile ? profile->id : QString();
}
}  // namespace

// ---- tab bar ----

ProxiesTabBar::ProxiesTabBar(QWidget* parent) : QWidget(parent), more_(new IconButton(Icons::expandMore, this)) {
  more_->hide();
  connect(more_, &QAbstractButton::clicked, this, &ProxiesTabBar::morePressed);
  cells::watch(this, isMobileViewProvider(),
               [this](bool mobile) { more_->setIconName(mobile ? Icons::expandMore : kChevronRight); });
  onThemeChanged(this, [this] { relayout(); });
}

QSize ProxiesTabBar::sizeHint() const { return {kInset * 2, kTabBarHeight}; }

void ProxiesTabBar::setTabs(std::vector<QString> names, int index) {
  names_ = std::move(names);
  index_ = std::clamp(index, 0, std::max(0, static_cast<int>(names_.size()) - 1));
  relayout();
  ensureVisible(index_);
}

void ProxiesTabBar::setIndex(int index) {
  if (index == index_ || index < 0 || index >= static_cast<int>(names_.size())) return;
  index_ = index;
  ensureVisible(index);
  update();
}

void ProxiesTabBar::relayout() {
  const auto font = theme().font(TextRole::titleSmall);
  widths_.clear();
  double total = 0;
  for (const auto& name : names_) {
    widths_.push_back(cachedTextSize(name, font).width() + 2 * kTabPaddingX);
    total += widths_.back();
  }
  overflow_ = kInset + total + kInset > width();
  more_->setVisible(overflow_);
  if (overflow_) {
    const auto hint = more_->sizeHint();
    more_->setGeometry(width() - hint.width() - kTabPaddingX / 2, (height() - hint.height()) / 2, hint.width(),
                       hint.height());
  }
  scroll_ = std::clamp(scroll_, 0.0, maxScrollExtent());
  update();
}

double ProxiesTabBar::maxScrollExtent() const {
  double total = kInset + kInset + (overflow_ ? kTabMoreRoom : 0);
  for (double w : widths_) total += w;
  // The more button covers the end: leave room to scroll the last tab past it.
  if (overflow_) total += kMoreButtonWidth;
  return std::max(0.0, total - width());
}

QRectF ProxiesTabBar::tabRect(int index) const {
  double x = kInset - scroll_;
  for (int i = 0; i < index && i < static_cast<int>(widths_.size()); ++i) x += widths_[static_cast<size_t>(i)];
  const double w = index < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(index)] : 0;
  return {x, 0, w, static_cast<double>(height())};
}

void ProxiesTabBar::ensureVisible(int index) {
  if (index < 0 || index >= static_cast<int>(widths_.size())) return;
  const auto rect = tabRect(index);
  const double right = width() - (overflow_ ? kMoreButtonWidth + kTabMoreRoom : kInset);
  if (rect.left() < kInset) scroll_ += rect.left() - kInset;
  else if (rect.right() > right) scroll_ += rect.right() - right;
  scroll_ = std::clamp(scroll_, 0.0, maxScrollExtent());
  update();
}

void ProxiesTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ProxiesTabBar::wheelEvent(QWheelEvent* event) {
  const auto delta = event->angleDelta();
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  scroll_ = std::clamp(scroll_ - step, 0.0, maxScrollExtent());
  update();
}

void ProxiesTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
    if (tabRect(i).contains(event->position())) {
      Q_EMIT tabPressed(i);
      return;
    }
  }
}

void ProxiesTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const auto font = theme().font(TextRole::titleSmall);
  for (int i = 0; i < static_cast<int>(names_.size()); ++i) {
    const auto rect = tabRect(i);
    if (rect.right() < 0 || rect.left() > width()) continue;
    const bool selected = i == index_;
    painter.setPen(selected ? scheme.primary : scheme.onSurfaceVariant);
    const auto size = cachedTextSize(names_[static_cast<size_t>(i)], font);
    drawCachedText(painter, QPointF(rect.left() + kTabPaddingX, rect.center().y() - size.height() / 2),
                   names_[static_cast<size_t>(i)], font);
    if (selected) {
      painter.fillRect(QRectF(rect.left() + kTabPaddingX, rect.bottom() - kTabIndicator, size.width(), kTabIndicator),
                       scheme.primary);
    }
  }
  if (overflow_) {
    const double boxWidth = 2 * kMoreButtonWidth;
    const QRectF box(width() - boxWidth, 0, boxWidth, height());
    QLinearGradient fade(box.topLeft(), box.topRight());
    fade.setColorAt(0, ColorExtension::opacity10(scheme.surface));
    fade.setColorAt(0.5, scheme.surface);
    painter.fillRect(box, fade);
  }
}

// ---- tab view ----

ProxiesTabView::ProxiesTabView(QWidget* parent) : QWidget(parent), tabBar_(new ProxiesTabBar(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  page_ = new ProxyGroupView({}, 1, ProxyCardType::expand, {}, this);
  empty_ = new NullStatus(emptyProxiesTip(),
                          EmptyIllustration::proxy, this);
  column->addWidget(tabBar_);
  column->addWidget(page_, 1);
  column->addWidget(empty_, 1);
  connect(tabBar_, &ProxiesTabBar::tabPressed, this, [this](int index) { selectTab(index); });
  connect(tabBar_, &ProxiesTabBar::morePressed, this,
          [this] { runDetached(showGroupSheet(), QStringLiteral("Showing the proxy groups")); });

  cells::listen(
      this, proxiesTabControllerStateProvider(),
      [this](const auto&, const auto& next) { onControllerState(next); }, true);
  cells::watch(this, proxiesTabStateProvider(), [this](const ProxiesTabState& state) {
    state_ = state;
    rebuild();
  });
  cells::watch(this, themeSettingProvider(), [this](const ThemeProps&) { rebuild(); });
}

void ProxiesTabView::onControllerState(const VM2<std::vector<QString>, std::optional<QString>>& value) {
  if (index_ && value.a == names_) return;
  names_ = value.a;
  const auto found = value.b ? std::find(names_.begin(), names_.end(), *value.b) : names_.end();
  const int position = found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
  index_.reset();
  updateTabController(static_cast<int>(names_.size()), position);
  rebuild();
}

void ProxiesTabView::updateTabController(int count, int position) {
  if (count == 0) return;
  index_ = position < 0 ? 0 : position;
  report(index_);
}

void ProxiesTabView::report(std::optional<int> index) {
  QPointer<ProxiesTabView> self(this);
  // After the frame: never a state change inside a build.
  QTimer::singleShot(0, this, [self, index] {
    if (!self || !self->index_) return;
    const int i = index.value_or(*self->index_);
    if (i < 0 || i >= static_cast<int>(self->state_.groups.size())) return;
    if (auto* c = controller()) SelectionOperations(*c).updateCurrentGroupName(self->state_.groups[static_cast<size_t>(i)].name);
  });
}

void ProxiesTabView::selectTab(int index) {
  if (!index_ || index < 0 || index >= static_cast<int>(names_.size())) return;
  if (index != *index_) {
    index_ = index;
    rebuild();
  }
  report(std::nullopt);
}

void ProxiesTabView::rebuild() {
  const bool show = index_.has_value() && !state_.groups.empty();
  tabBar_->setVisible(show);
  page_->setVisible(show);
  empty_->setVisible(!show);
  if (!show) return;
  std::vector<QString> names;
  names.reserve(state_.groups.size());
  for (const auto& g : state_.groups) names.push_back(g.name);
  const int index = std::clamp(*index_, 0, static_cast<int>(state_.groups.size()) - 1);
  tabBar_->setTabs(std::move(names), index);
  const auto& group = state_.groups[static_cast<size_t>(index)];
  page_->setGroup(group, state_.columns, state_.proxyCardType, tabPageKey(currentProfileId(), group.name));
}

ProxyGroupView* ProxiesTabView::currentPage() const { return page_->isVisibleTo(this) ? page_ : nullptr; }

void ProxiesTabView::scrollToGroupSelected() {
  auto* c = controller();
  if (!c) return;
  const auto current = SelectionOperations(*c).getCurrentGroupName();
  auto* page = currentPage();
  if (!current || !page || page->group().name != *current) return;
  page->scrollToSelected();
}

QCoro::Task<> ProxiesTabView::delayTestCurrentGroup() {
  std::vector<Proxy> proxies;
  std::optional<QString> url;
  auto* c = controller();
  const auto current = c ? SelectionOperations(*c).getCurrentGroupName() : std::nullopt;
  auto* page = currentPage();
  if (current && page && page->group().name == *current) {
    proxies = page->proxies();
    url = page->testUrl();
  }
  auto test = delayTest(std::move(proxies), std::move(url));
  co_await std::move(test);
}

QCoro::Task<> ProxiesTabView::showGroupSheet() {
  QPointer<ProxiesTabView> self(this);
  const auto names = names_;
  const auto current = cells::read(proxiesTabControllerStateProvider()).b;
  SheetBuilder builder = [self, names, current](SheetType type) -> QWidget* {
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget();
    auto* flow = new FlowLayout(inner, kGap, kGap);
    flow->setContentsMargins(kInset, kInset, kInset, kInset);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      const QString name = names[static_cast<size_t>(i)];
      auto* card = new SettingTextCard(name, current == name, {});
      card->setObjectName(QStringLiteral("groupCard"));
      card->setOnPressed([self, card, i, name] {
        if (self) {
          self->selectTab(i);
          if (auto* c = controller()) SelectionOperations(*c).updateCurrentGroupName(name);
        }
        closeSheet(card);
      });
      flow->addWidget(card);
    }
    scroll->setWidget(inner);
    return new AdaptiveSheetScaffold(type, scroll, AppLocalizations::current().proxyGroup());
  };
  auto shown = showSheet<bool>(this, std::move(builder));
  co_await std::move(shown);
}

void ProxiesTabView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) empty_->label()->setText(emptyProxiesTip());
  QWidget::changeEvent(event);
}

}  // namespace proxies
