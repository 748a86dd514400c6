/*
 * Shows the stored profiles as a grid of cards, or an empty notice when there are none, with
 * actions to sync, sort and add. The profiles cell and the current-id cell drive the page: a
 * change in either leads to rebuild, which throws the cards away and makes new ones. Choosing a
 * card just writes the current-id cell, and the new selection comes back through that watcher. The
 * button actions are coroutines started detached, so the page can go away while one is suspended.
 */
#include "views/profiles/profiles_view.h"

#include <QGridLayout>
#include <QScrollArea>

#include "common/detached.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/profiles/add_profile_view.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/page_table.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"

namespace {

QString addProfileTitle() {
  const auto l10n = AppLocalizations::current();
  return l10n.add() + l10n.profile();
}

}  // namespace

// The cast gives null both when no controller is set and when the object is of another type, so
// callers must check the result.
AppController* profilesController() { return qobject_cast<AppController*>(globalState().appController()); }

int ProfilesLayout::columns(int width) {
  // Integer division drops the remainder: at 280 per column, 900 gives 3. A width of 200 gives 0,
  // which max raises to 1, so the divisions by the column count in rebuild stay valid.
  return std::max(1, width / screens::kCardGridColumnWidth);
}

ProfilesView::ProfilesView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  auto* sync = new IconButton(QStringLiteral("sync"));
  auto* sort = new IconButton(QStringLiteral("sort"));
  sort->setFixedSize(sort->sizeHint().expandedTo(
      QSize(screens::kProfilesSortIconSize, screens::kProfilesSortIconSize)));
  connect(sync, &QAbstractButton::clicked, this, [this] { runDetached(updateProfiles(), QStringLiteral("sync")); });
  connect(sort, &QAbstractButton::clicked, this, [this] { runDetached(showSort(), QStringLiteral("sort")); });
  sync_ = sync;
  sort_ = sort;
  // The scaffold shows its actions whenever it lays out its bar: their own
  // visibility lives inside a holder.
  auto* actions = new QWidget();
  Row{Margins{0}, sync, sort}.attachTo(actions);
  auto* holder = new QWidget();
  Row{Margins{0}, actions}.attachTo(holder);
  auto* fab = new FloatingActionButton(Icons::add);
  connect(fab, &FloatingActionButton::clicked, this, [this] { runDetached(showAdd(), QStringLiteral("add")); });
  add_ = fab;

  grid_ = new QWidget();
  gridLayout_ = new QGridLayout(grid_);
  // The bottom margin differs from the other three to leave room for the floating button over the
  // last row.
  gridLayout_->setContentsMargins(screens::kCardGridPadding, screens::kCardGridPadding,
                                  screens::kCardGridPadding, screens::kCardGridFabRoom);
  // The gaps between cards follow the text scale.
  onThemeChanged(grid_, [layout = gridLayout_] {
    const int spacing = theme().apInt(screens::kCardGridSpacing);
    layout->setHorizontalSpacing(spacing);
    layout->setVerticalSpacing(spacing);
  });
  scroll_ = new CommonScrollView(grid_);
  empty_ = new NullStatus(l10n.nullProfileDesc(), EmptyIllustration::profile);
  auto* body = new QWidget();
  Column{Margins{0}, Item{scroll_, 1}, Item{empty_, 1}}.attachTo(body);
  auto* scaffold = new CommonScaffold({.title = l10n.profiles(), .body = body, .actions = {holder},
                                       .floatingButton = fab});
  Column{Margins{0}, scaffold}.attachTo(this);

  // Hides the inner widget and not the holder, because the scaffold would show the holder again.
  // With no profiles there is nothing to sync or sort.
  cells::watch(this, profilesProvider(), [this, actions](const std::vector<Profile>& profiles) {
    actions->setVisible(!profiles.empty());
    rebuild();
  });
  cells::watch(this, currentProfileIdProvider(), [this](const std::optional<QString>&) { rebuild(); });
}

// Reads the layout rather than the children of grid_, since cards replaced by rebuild stay
// children until their deferred deletion runs. The result follows the order in which rebuild added
// the cards.
std::vector<ProfileItem*> ProfilesView::items() const {
  std::vector<ProfileItem*> found;
  for (int i = 0; i < gridLayout_->count(); ++i) {
    if (auto* item = qobject_cast<ProfileItem*>(gridLayout_->itemAt(i)->widget())) found.push_back(item);
  }
  return found;
}

void ProfilesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = ProfilesLayout::columns(width());
  // Cards are remade only when the column count changes; within the same count the layout
  // stretches the existing ones.
  if (columns != columns_) {
    columns_ = columns;
    rebuild();
  }
}

void ProfilesView::rebuild() {
  // takeAt hands over the layout item but leaves its widget alive, so both are released here. The
  // widget goes through deleteLater because a rebuild can start from a card's own selection
  // callback, and that card must outlive the call.
  while (QLayoutItem* item = gridLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto& profiles = profilesProvider().value();
  scroll_->setVisible(!profiles.empty());
  empty_->setVisible(profiles.empty());
  const auto current = currentProfileIdProvider().value();
  int index = 0;
  for (const Profile& profile : profiles) {
    // With no current id the optional compares unequal to every profile id, so no card is
    // selected.
    auto* item = new ProfileItem(profile, current == profile.id, [](const QString& id) {
      currentProfileIdProvider().set(id);
    });
    // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
    gridLayout_->addWidget(item, index / columns_, index % columns_, Qt::AlignTop);
    ++index;
  }
  for (int c = 0; c < columns_; ++c) gridLayout_->setColumnStretch(c, 1);
  gridLayout_->setRowStretch(gridLayout_->rowCount(), 1);
}

QCoro::Task<> ProfilesView::updateProfiles() {
  AppController* controller = profilesController();
  if (!controller) co_return;
  // The page may be destroyed while the sync is awaited. The guard is therefore tested before
  // anything touches this again, and a null guard ends the coroutine without a message.
  QPointer<ProfilesView> self(this);
  auto awaited10 = ProfileOperations(*controller).syncProfiles(globalState().config.profiles);
  const auto failures = co_await std::move(awaited10);
  if (!self || failures.isEmpty()) co_return;
  auto awaited11 = showMessageDialog(this, failures.join(QString()), AppLocalizations::current().tip(), true,
                             TextRole::titleMedium);
  co_await std::move(awaited11);
}

QCoro::Task<> ProfilesView::showSort() {
  // Takes a copy, which the builder captures in turn, so the sheet starts from the profiles as
  // they were when it was opened. Later changes to the store are merged in when the sheet
  // confirms.
  const auto profiles = profilesProvider().value();
  auto awaited12 = showSheet<bool>(this, [profiles](SheetType type) -> QWidget* {
    return new ReorderableProfilesSheet(profiles, type);
  });
  co_await std::move(awaited12);
}

QCoro::Task<> ProfilesView::showAdd() {
  auto awaited13 = showExtend<bool>(this, [](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new AddProfileView(), addProfileTitle());
  });
  co_await std::move(awaited13);
}

void registerProfilesPage() {
  // Registering only stores a factory; a page is built when the factory is called, with the parent
  // passed to it.
  Navigation::registerPage(PageLabel::profiles, [](QWidget* parent) -> QWidget* { return new ProfilesView(parent); });
}
