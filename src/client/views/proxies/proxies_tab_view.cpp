/*
 * Keeps a tab bar, one group page beneath it and the current group name in step. The controller
 * state supplies the tab names and the starting index, the tab state supplies the groups and the
 * card layout, and both paths end in rebuild(), which refills the same bar and page widgets. A tab
 * press moves the index at once through selectTab(), and report() writes the group name back on a
 * later turn of the event loop. While there is no index or no group, an empty notice replaces the
 * bar and the page.
 */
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
#include "views/proxies/proxy_group_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/paint/text_cache.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/proxies_metrics.h"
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

ProxiesTabBar::ProxiesTabBar(QWidget* parent) : ScrollableTabBar(parent), more_(new IconButton(Icons::expandMore, this)) {
  more_->hide();
  // While the tabs overflow, the more button and 16 more take the right end
  // (the last tab can scroll out from under it).
  setInsets(kInset, kInset, kTabMoreRoom + kMoreButtonWidth);
  connect(more_, &QAbstractButton::clicked, this, &ProxiesTabBar::morePressed);
  connect(this, &ScrollableTabBar::overflowChanged, this, [this] { placeMore(); });
  cells::watch(this, isMobileViewProvider(),
               [this](bool mobile) { more_->setIconName(mobile ? Icons::expandMore : kChevronRight); });
}

// Runs on overflow changes and on resizes, because the position is derived from the bar's current
// size: right end less half a tab padding, centred vertically.
void ProxiesTabBar::placeMore() {
  more_->setVisible(overflow());
  if (!overflow()) return;
  const auto hint = more_->sizeHint();
  more_->setGeometry(width() - hint.width() - metrics::kTabPaddingX / 2, (height() - hint.height()) / 2, hint.width(),
                     hint.height());
}

void ProxiesTabBar::resizeEvent(QResizeEvent* event) {
  ScrollableTabBar::resizeEvent(event);
  placeMore();
}

void ProxiesTabBar::paintEvent(QPaintEvent* event) {
  ScrollableTabBar::paintEvent(event);
  if (!overflow()) return;
  // The last tabs fade under the more button.
  QPainter painter(this);
  const auto& scheme = theme().scheme(this);
  // The fade is twice as wide as the button's room, so it begins to the left of the button. From
  // kMoreFadeStop on it is plain surface colour, which hides the tabs there.
  const double boxWidth = 2 * kMoreButtonWidth;
  const QRectF box(width() - boxWidth, 0, boxWidth, height());
  QLinearGradient fade(box.topLeft(), box.topRight());
  fade.setColorAt(0, ColorExtension::opacity10(scheme.surface));
  fade.setColorAt(kMoreFadeStop, scheme.surface);
  painter.fillRect(box, fade);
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
  // Once an index exists, a change of the current name alone is ignored, so the name that report()
  // writes does not come back and reset the tab. A changed list of names gets through.
  if (index_ && value.a == names_) return;
  names_ = value.a;
  const auto found = value.b ? std::find(names_.begin(), names_.end(), *value.b) : names_.end();
  // With names A, B, C and current name C the position is 2. A missing or unknown name gives -1,
  // which updateTabController() turns into the first tab.
  const int position = found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
  // Cleared first, because updateTabController() returns early for an empty list; the index then
  // stays unset and rebuild() shows the empty notice.
  index_.reset();
  updateTabController(static_cast<int>(names_.size()), position);
  rebuild();
}

void ProxiesTabView::updateTabController(int count, int position) {
  if (count == 0) return;
  index_ = position < 0 ? 0 : position;
  report(index_);
}

// Without an argument the index is read when the timer fires, so the latest selection is the one
// reported. The bounds check also belongs there, since the groups may have changed since the call.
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
  // Reported even when the pressed tab was already selected, so the press sets the current group
  // name again if it had moved elsewhere.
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
  // The index was set against names_, while the groups arrive through another cell and may be
  // fewer for a while. Index 4 with 3 groups becomes 2; the early return above guarantees at least
  // one group, which the clamp needs.
  const int index = std::clamp(*index_, 0, static_cast<int>(state_.groups.size()) - 1);
  tabBar_->setTabs(std::move(names), index);
  const auto& group = state_.groups[static_cast<size_t>(index)];
  // The key is made from the profile and the group, and a changed key is what makes the page treat
  // this as another page.
  page_->setGroup(group, state_.columns, state_.proxyCardType, tabPageKey(currentProfileId(), group.name));
}

// isVisibleTo() ignores whether this view itself is on screen, so a hidden tab view still returns
// its page as long as rebuild() left it shown.
ProxyGroupView* ProxiesTabView::currentPage() const { return page_->isVisibleTo(this) ? page_ : nullptr; }

void ProxiesTabView::scrollToGroupSelected() {
  auto* c = controller();
  if (!c) return;
  const auto current = SelectionOperations(*c).getCurrentGroupName();
  auto* page = currentPage();
  // The page can be ahead of the stored name between a tab press and the queued report; scrolling
  // is skipped until both name the same group.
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
    // Copied before the first suspension, so the page may switch to another group while the test
    // runs. If the page does not match the current group, the test still starts, with an empty
    // list.
    proxies = page->proxies();
    url = page->testUrl();
  }
  auto test = delayTest(std::move(proxies), std::move(url));
  co_await std::move(test);
}

QCoro::Task<> ProxiesTabView::showGroupSheet() {
  QPointer<ProxiesTabView> self(this);
  // The sheet works on its own copy of the names, so its cards keep their order and number if the
  // groups change while it is open.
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
        // The sheet can outlive the view; a press then just closes it.
        if (self) {
          self->selectTab(i);
          // Written by name and at once. The report from selectTab() comes later and looks the
          // name up by index in state_.groups.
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
