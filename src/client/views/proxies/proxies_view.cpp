/*
 * Builds the proxies page around one scaffold whose body holds either the tab layout or the list
 * layout. The scaffold, its actions and the floating button are created once in the constructor,
 * while setTab() replaces the layout when the style setting changes type. The actions reach the
 * layout through guarded pointers, so they do nothing when it is absent. Settings and providers
 * open as sheets from the popup menu, and search text goes to the query cell of the proxies tag.
 */
#include "views/proxies/proxies_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "cells/cell.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/popup_menu_item_data.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/proxies/providers_view.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_setting.h"
#include "views/proxies/proxies_tab_view.h"
#include "widgets/icons/icon.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/navigation/page_table.h"
#include "widgets/paint/shapes.h"
#include "widgets/popup/common_popup.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/theme.h"

namespace proxies {

namespace {
const QString kProxiesViewLocate = QStringLiteral("adjust");
const QString kProxiesViewPing = QStringLiteral("network_ping");
const QString kTune = QStringLiteral("tune");
const QString kPoll = QStringLiteral("poll");
}  // namespace

// ---- floating button ----

DelayTestButton::DelayTestButton(std::function<QCoro::Task<>()> action, QWidget* parent)
    : FloatingActionButton(kProxiesViewPing, parent), action_(std::move(action)), animation_(new AnimationController(this, kDelayButton)) {
  connect(animation_, &AnimationController::valueChanged, this, [this] {
    const double v = visibleValue();
    // The easing curve overshoots at both ends, so v can briefly fall below 0 or rise above 1. The
    // first argument keeps that overshoot, the second is held within 0 to 1.
    setAppearance(v, std::clamp(v, 0.0, 1.0));
  });
  connect(this, &FloatingActionButton::clicked, this,
          [this] { runDetached(healthcheck(), QStringLiteral("Testing the group's delays")); });
}

// Turns the controller's run around: value 0 at rest gives 1 - 0 = 1, and value 1 at the end of
// the forward run gives 0.
double DelayTestButton::visibleValue() const { return 1.0 - Curves::easeInOutBack.transform(animation_->value()); }

QCoro::Task<> DelayTestButton::healthcheck() {
  // While the action runs the forward animation may already have ended, so isAnimating() alone
  // would let a second press in. isDismissed() holds again only after the reverse run has
  // finished.
  if (animation_->isAnimating() || !animation_->isDismissed()) co_return;
  QPointer<DelayTestButton> self(this);
  animation_->forward();
  if (action_) {
    auto run = action_();
    co_await std::move(run);
  }
  // The button may have been deleted while the action was awaited.
  if (self) self->animation_->reverse();
}

// ---- page ----

ProxiesView::ProxiesView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  body_ = new QWidget();
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);

  locate_ = new IconButton(kProxiesViewLocate);
  locate_->setObjectName(QStringLiteral("locateButton"));
  QPointer<ProxiesView> self(this);
  connect(locate_, &QAbstractButton::clicked, this, [this] {
    // Null in the list layout, where there is no tab page to scroll.
    if (tabView_) tabView_->scrollToGroupSelected();
  });
  auto* more = new CommonPopupBox(
      [](CommonPopupBox::Open open) -> QWidget* {
        auto* button = new IconButton(Icons::more);
        button->setObjectName(QStringLiteral("moreButton"));
        QObject::connect(button, &QAbstractButton::clicked, [open] {
          open(QPoint(0, cells::read(isMobileViewProvider()) ? kMobileMenuShift : kDesktopMenuShift));
        });
        return button;
      },
      [self]() -> QWidget* { return new CommonPopupMenu(self ? self->menuItems() : std::vector<PopupMenuItemData>{}); });
  fab_ = new DelayTestButton([self]() -> QCoro::Task<> {
    // The action checks the page and the tab layout at the press, because setTab() can replace the
    // layout during the button's life.
    if (!self || !self->tabView_) co_return;
    auto test = self->tabView_->delayTestCurrentGroup();
    co_await std::move(test);
  });
  fab_->setObjectName(QStringLiteral("delayTestButton"));

  AppBarSearchState search{
      .onSearch = [](const QString& text) { queryProvider(QueryTag::proxies).set(text); },
      .autoAddSearch = true,
  };
  // The scaffold shows and hides its actions itself (search mode): the locate
  // button comes and goes inside a box of its own.
  auto* locateBox = new QWidget();
  auto* locateLayout = new QHBoxLayout(locateBox);
  locateLayout->setContentsMargins(0, 0, 0, 0);
  locateLayout->addWidget(locate_);
  scaffold_ = new CommonScaffold({.title = l10n.proxies(),
                                  .body = body_,
                                  .actions = {locateBox, more},
                                  .floatingButton = fab_,
                                  .searchState = search,
                                  .resizeToAvoidBottomInset = false},
                                 this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scaffold_);

  cells::watch(this, providersProvider(), [this](const std::vector<ExternalProvider>& providers) {
    // Only the flag is kept; menuItems() reads it the next time the menu is built.
    hasProviders_ = !providers.empty();
  });
  cells::listen(
      this, proxiesStyleSettingProvider(),
      [this](const ProxiesStyle&, const ProxiesStyle& next) { setTab(next.type == ProxiesType::tab); }, true);
  cells::listen(this, currentPageLabelProvider(), [this](PageLabel previous, PageLabel next) {
    // Search mode ends when the user leaves this page; changes between two other pages do nothing.
    if (previous == PageLabel::proxies && next != PageLabel::proxies) scaffold_->handleExitSearching();
  });
}

// Clears the page's cell scope while its members still exist. They are destroyed after this body,
// and the child widgets later still, in the QWidget destructor.
ProxiesView::~ProxiesView() { cells::scopeOf(this).clear(); }

void ProxiesView::setTab(bool isTab) {
  // isTab_ starts as false, so comparing it alone would take a first setTab(false) for no change
  // and leave the body empty. The absence of both layouts marks the first call.
  const bool first = !tabView_ && !listView_;
  if (!first && isTab == isTab_) return;
  isTab_ = isTab;
  // Deleting clears the QPointers, so at most one of the two is set afterwards. The old layout
  // goes before the new one is built, and the body never holds both.
  delete tabView_.data();
  delete listView_.data();
  if (isTab) {
    tabView_ = new ProxiesTabView(body_);
    body_->layout()->addWidget(tabView_);
  } else {
    listView_ = new ProxiesListView(body_);
    body_->layout()->addWidget(listView_);
  }
  // Locating and delay testing act on the tab layout's current page, so both buttons hide with it.
  locate_->setVisible(isTab);
  fab_->setVisible(isTab);
}

std::vector<PopupMenuItemData> ProxiesView::menuItems() {
  const auto l10n = AppLocalizations::current();
  // Menu entries hold a guarded pointer, since one may be pressed after the page has gone.
  QPointer<ProxiesView> self(this);
  std::vector<PopupMenuItemData> items;
  items.push_back({.label = l10n.settings(),
                   .onPressed =
                       [self] {
                         if (self) runDetached(self->openSettings(), QStringLiteral("Showing the proxies settings"));
                       },
                   .icon = kTune});
  if (hasProviders_) {
    items.push_back({.label = l10n.providers(),
                     .onPressed =
                         [self] {
                           if (self) runDetached(self->openProviders(), QStringLiteral("Showing the providers"));
                         },
                     .icon = kPoll});
  }
  return items;
}

QCoro::Task<> ProxiesView::openSettings() {
  // The builder captures nothing from the page, so the sheet's content does not depend on the page
  // staying alive.
  SheetBuilder builder = [](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new ProxiesSetting(), AppLocalizations::current().settings());
  };
  const SheetProps props{.isScrollControlled = true};
  auto shown = showSheet<bool>(this, std::move(builder), props);
  co_await std::move(shown);
}

QCoro::Task<> ProxiesView::openProviders() {
  // ProvidersView takes the sheet type itself, so it gets no scaffold here, unlike the settings.
  SheetBuilder builder = [](SheetType type) -> QWidget* { return new ProvidersView(type); };
  auto shown = showExtend<bool>(this, std::move(builder));
  co_await std::move(shown);
}

}  // namespace proxies

// Registers a factory; the page itself is constructed when that factory is called.
void registerProxiesPage() {
  Navigation::registerPage(PageLabel::proxies, [](QWidget* parent) -> QWidget* { return new proxies::ProxiesView(parent); });
}
