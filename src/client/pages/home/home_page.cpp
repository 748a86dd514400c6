#include "pages/home/home_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/enum_traits.h"
#include "cells/cell.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "widgets/icons/icon.h"
#include "widgets/paint/shapes.h"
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

void setPage(PageLabel label) { currentPageLabelProvider().set(label); }
}  // namespace

NavigationButton::NavigationButton(QString icon, QString label, Shape shape, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), shape_(shape) {
  setText(std::move(label));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  onThemeChanged(this, [this] { update(); });
}

QSize NavigationButton::sizeHint() const {
  return shape_ == Shape::bar ? QSize(kIndicatorWidth + 2 * kLabelGap, kBarHeight) : QSize(kSideWidth, kSideItemHeight);
}

void NavigationButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = theme().scheme();
  const QFont font = theme().font(TextRole::labelMedium);
  const int labelHeight = QFontMetrics(font).height();
  const int contentHeight = kIndicatorHeight + kLabelGap + labelHeight;
  const int top = (height() - contentHeight) / 2;
  const QRectF indicator((width() - kIndicatorWidth) / 2.0, top, kIndicatorWidth, kIndicatorHeight);
  if (isChecked()) fillRoundedRect(painter, indicator, kIndicatorRadius, scheme.secondaryContainer);
  const QRectF iconRect = QRectF(0, 0, metrics::kIconSize, metrics::kIconSize).translated(
      indicator.center() - QPointF(metrics::kIconSize / 2.0, metrics::kIconSize / 2.0));
  paintIcon(painter, iconRect, icon_, isChecked() ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
  painter.setFont(font);
  painter.setPen(isChecked() ? scheme.onSurface : scheme.onSurfaceVariant);
  painter.drawText(QRect(0, top + kIndicatorHeight + kLabelGap, width(), labelHeight), Qt::AlignCenter, text());
}

QString HomePage::barLabel(PageLabel label) {
  switch (label) {
    case PageLabel::dashboard: return QStringLiteral("仪表盘");
    case PageLabel::proxies: return QStringLiteral("代理");
    case PageLabel::profiles: return QStringLiteral("配置");
    case PageLabel::tools: return QStringLiteral("工具");
    case PageLabel::logs: return QStringLiteral("日志");
    case PageLabel::requests: return QStringLiteral("请求");
    case PageLabel::resources: return QStringLiteral("资源");
    case PageLabel::connections: return QStringLiteral("连接");
    case PageLabel::home: return QStringLiteral("仪表盘");
    case PageLabel::plans: return QStringLiteral("套餐商城");
    case PageLabel::profile: return QStringLiteral("用户中心");
  }
  return {};
}

HomePage::HomePage(QWidget* parent)
    : QWidget(parent), side_(new QWidget(this)), bar_(new QWidget(this)), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("homePage"));
  setAutoFillBackground(false);
  side_->setObjectName(QStringLiteral("sideNavigation"));
  bar_->setObjectName(QStringLiteral("bottomBar"));
  side_->setFixedWidth(kSideWidth);
  for (auto* holder : {side_, bar_}) holder->setAutoFillBackground(true);
  auto paintHolders = [this] {
    for (auto* holder : {side_, bar_}) {
      QPalette p = holder->palette();
      p.setColor(QPalette::Window, theme().scheme().surfaceContainer);
      holder->setPalette(p);
    }
  };
  onThemeChanged(this, paintHolders);
  bar_->setFixedHeight(kBarHeight);
  new QVBoxLayout(side_);
  new QHBoxLayout(bar_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(side_);
  row->addWidget(stack_, 1);
  column->addLayout(row, 1);
  column->addWidget(bar_);
  cells::watch(this, navigationStateProvider(), [this](const NavigationState& state) { apply(state); });
}

QWidget* HomePage::shownPage() const { return stack_->currentWidget(); }

std::vector<NavigationButton*> HomePage::buttons() const {
  auto* holder = side_->isVisible() || bar_->isHidden() ? side_ : bar_;
  const auto list = holder->findChildren<NavigationButton*>(QString(), Qt::FindDirectChildrenOnly);
  return {list.begin(), list.end()};
}

void HomePage::apply(const NavigationState& state) {
  const bool itemsChanged = !last_ || last_->navigationItems != state.navigationItems ||
                            last_->viewMode != state.viewMode || last_->locale != state.locale;
  if (itemsChanged) rebuildNavigation(state);
  showPage(state);
  last_ = state;
}

void HomePage::rebuildNavigation(const NavigationState& state) {
  const bool mobile = state.viewMode == ViewMode::mobile;
  for (auto* holder : {side_, bar_}) {
    for (auto* button : holder->findChildren<NavigationButton*>(QString(), Qt::FindDirectChildrenOnly))
      delete button;
  }
  auto* sideLayout = static_cast<QBoxLayout*>(side_->layout());
  auto* barLayout = static_cast<QBoxLayout*>(bar_->layout());
  while (sideLayout->count() > 0) delete sideLayout->takeAt(0);
  while (barLayout->count() > 0) delete barLayout->takeAt(0);
  sideLayout->setContentsMargins(0, metrics::kHeaderHeight / 2, 0, 0);
  barLayout->setContentsMargins(0, 0, 0, 0);
  for (const auto& item : state.navigationItems) {
    const PageLabel label = item.label;
    const QString name = QString::fromLatin1(enumName(label).data(), static_cast<qsizetype>(enumName(label).size()));
    auto* button = mobile ? new NavigationButton(item.icon, barLabel(label), NavigationButton::Shape::bar, bar_)
                          : new NavigationButton(item.icon, barLabel(label), NavigationButton::Shape::side, side_);
    button->setObjectName(QStringLiteral("nav_") + name);
    connect(button, &QAbstractButton::clicked, this, [label] { setPage(label); });
    (mobile ? barLayout : sideLayout)->addWidget(button, mobile ? 1 : 0);
  }
  if (!mobile) sideLayout->addStretch(1);
  side_->setVisible(!mobile);
  bar_->setVisible(mobile);
}

void HomePage::showPage(const NavigationState& state) {
  const auto& items = state.navigationItems;
  if (items.empty()) return;
  // A label that no entry has leaves the shown page as it is (the first page at start).
  auto has = [&](PageLabel label) {
    return std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.label == label; });
  };
  auto target = has(state.pageLabel);
  if (target == items.end()) target = stack_->count() > 0 ? has(shown_) : items.end();
  if (target == items.end()) target = items.begin();
  const auto& item = *target;
  // Pages that are not kept go when another is shown.
  for (auto it = pages_.begin(); it != pages_.end();) {
    const auto entry = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.label == it->first; });
    const bool keep = entry != items.end() && entry->keep;
    if (it->first != item.label && !keep) {
      stack_->removeWidget(it->second);
      it->second->deleteLater();
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  auto& page = pages_[item.label];
  if (!page) {
    page = item.builder ? item.builder(stack_) : new QWidget(stack_);
    stack_->addWidget(page);
  }
  stack_->setCurrentWidget(page);
  shown_ = item.label;
  int index = 0;
  for (auto* button : buttons()) button->setChecked(items[static_cast<size_t>(index++)].label == shown_);
}
