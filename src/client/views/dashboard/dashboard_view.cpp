/*
 * Shows the dashboard's cards in a plain grid, or in a reorderable one while editing, from the
 * card list and content width in the dashboard state. Changes of that state or of the theme lead
 * to rebuild(), which keeps the present grid while it still fits and builds new cards otherwise.
 * Edits go the other way: handleSave() reads the keys of the edit grid and writes them to the app
 * settings. The add sheet offers the supported cards that are not shown, and refreshes itself on
 * addableChanged. Coroutines hold the view through a QPointer, since it can be destroyed while
 * they wait.
 */
#include "views/dashboard/dashboard_view.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/enum_text.h"
#include "cells/cell.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "models/setting_props.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/dashboard/dashboard_cards.h"
#include "views/dashboard/start_button.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/back_block.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/pop_scope.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/sheet/sheets.h"
#include "widgets/staggered/grid.h"
#include "widgets/theme/dashboard_metrics.h"
#include "widgets/theme/material_colors.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/screen_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/transition_boxes.h"

namespace {

constexpr int kColumnsPerStep = 4;
constexpr int kMinColumns = 8;
constexpr int kSheetColumns = 8;

// One card of the add sheet: the live card made inert, with a plus button at
// its top-right corner that sticks out of it.
class AddedContainer final : public QWidget {
 public:
  AddedContainer(QWidget* card, std::function<void()> onAdd, QWidget* parent = nullptr) : QWidget(parent) {
    auto* inert = new ActivateBox(card, false);
    auto* column = new QVBoxLayout(this);
    // The empty strip above and to the right of the card is what the plus button sticks out into.
    column->setContentsMargins(0, metrics::kDashboardPlusOverhang, metrics::kDashboardPlusOverhang,
                               0);
    column->addWidget(inert);
    plus_ = new FilledIconButton(Icons::add, this);
    plus_->setCompact(true);
    plus_->setFixedSize(metrics::kDashboardPlusBox, metrics::kDashboardPlusBox);
    connect(plus_, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] { onAdd(); });
  }
  [[nodiscard]] QAbstractButton* plus() const { return plus_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The button is in no layout, so each resize has to put it back in the corner; raising it
    // keeps it above the card, which covers part of the same area.
    plus_->move(width() - metrics::kDashboardPlusBox, 0);
    plus_->raise();
  }

 private:
  FilledIconButton* plus_;
};

// The add sheet's body: the addable cards, rebuilt whenever that list changes.
class AddDashboardWidgetModal final : public QWidget {
 public:
  explicit AddDashboardWidgetModal(DashboardView* view, QWidget* parent = nullptr) : QWidget(parent), view_(view) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(view, &DashboardView::addableChanged, this, [this] { rebuild(); });
    rebuild();
  }

 private:
  void rebuild() {
    // The sheet does not own the view and may still be open when the view is gone.
    if (!view_) return;
    // Deletion waits for the event loop, so a plus button inside the old content is not destroyed
    // while its own click is still being handled.
    if (scroll_) scroll_->deleteLater();
    auto* grid =
        new Grid(kSheetColumns, metrics::kDashboardSheetSpacing, metrics::kDashboardSheetSpacing);
    QPointer<DashboardView> view = view_;
    for (DashboardWidget widget : view_->addable()) {
      QWidget* card = dashboard::buildCard(widget);
      if (!card) continue;
      const auto& cell = DashboardWidgetExt::card(widget);
      auto* added = new AddedContainer(card, [view, widget] {
        if (view) view->addCard(widget);
      });
      grid->addItem(new GridItem(added, cell.crossAxisCellCount));
    }
    scroll_ = new CommonScrollView(
        Column{Margins{metrics::kDashboardSheetSpacing}, grid, Stretch{}}.widget());
    layout_->addWidget(scroll_);
  }

  QPointer<DashboardView> view_;
  QVBoxLayout* layout_;
  QPointer<QWidget> scroll_;
};

}  // namespace

namespace dashboard {

int columnsFor(double contentWidth) {
  const int steps =
      static_cast<int>(std::ceil(std::max(0.0, contentWidth) / screens::kCardGridColumnWidth));
  return std::max(kColumnsPerStep * steps, kMinColumns);
}

// Keeps the stored order and leaves out cards that this platform does not support.
std::vector<DashboardWidget> shownCards(const std::vector<DashboardWidget>& stored) {
  std::vector<DashboardWidget> shown;
  for (DashboardWidget widget : stored)
    if (DashboardWidgetExt::isSupported(widget)) shown.push_back(widget);
  return shown;
}

// The result follows the order of the enum, not that of the dashboard, so a card taken off the
// dashboard returns to its usual place in the sheet.
std::vector<DashboardWidget> addableCards(const std::vector<DashboardWidget>& shown) {
  std::vector<DashboardWidget> addable;
  for (const DashboardWidget widget : enumValues<DashboardWidget>()) {
    if (!DashboardWidgetExt::isSupported(widget)) continue;
    if (std::find(shown.begin(), shown.end(), widget) == shown.end()) addable.push_back(widget);
  }
  return addable;
}

}  // namespace dashboard

DashboardView::DashboardView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  body_ = new QWidget();
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  chipBox_ = new FadeScaleBox();
  editBox_ = new FadeRotationScaleBox();
  addButton_ = new IconButton(QStringLiteral("add_circle"));
  connect(static_cast<IconButton*>(addButton_), &IconButton::clicked, this,
          [this] { runDetached(showAddWidgetsModal(), QStringLiteral("Adding dashboard cards")); });
  QWidget* actions = Row{Spacing{metrics::kActionSpace}, chipBox_, addButton_, editBox_}.widget();
  startButton_ = new StartButton();
  scaffold_ = new CommonScaffold({.title = l10n.dashboard(), .body = body_, .actions = {actions},
                                  .floatingButton = startButton_});
  Column{scaffold_}.attachTo(this);
  rebuildActions();
  cells::watch(this, coreStatusProvider(), [this](CoreStatus status) { updateStatusChip(status); });
  cells::watch(this, dashboardStateProvider(), [this](const DashboardState&) { rebuild(); });
  // The gaps between cards follow the text scale.
  onThemeChanged(this, [this] { rebuild(); });
}

QWidget* DashboardView::statusChip() const { return chipBox_->child(); }

// An unchanged list stops here, so the sheet does not rebuild its cards on every state change. The
// new list is stored before the signal goes out, because the sheet reads addable() while handling
// it.
void DashboardView::setAddable(std::vector<DashboardWidget> addable) {
  if (addable == addable_) return;
  addable_ = std::move(addable);
  rebuildActions();
  Q_EMIT addableChanged();
}

void DashboardView::rebuild() {
  const DashboardState state = cells::read(dashboardStateProvider());
  const std::vector<DashboardWidget> shown = dashboard::shownCards(state.dashboardWidgets);
  const int columns = dashboard::columnsFor(state.contentWidth);
  const double spacing = theme().ap(screens::kCardGridSpacing);
  // The edit grid already shows what it saved: keep it (and its animations).
  const bool keep = content_ &&
                    (isEdit_ ? superGrid_ && superGrid_->crossCount() == columns && editSpacing_ == spacing
                             : grid_ != nullptr) &&
                    shown == shown_;
  // The plain grid takes new columns and spacing through its setters, so there only a different
  // card list forces new cards: going from 8 to 12 columns keeps them. The edit grid gets both
  // values at construction and is rebuilt when either differs. A null content_, as after a mode
  // switch, forces a rebuild too.
  if (!keep) {
    shown_ = shown;
    if (content_) content_->deleteLater();
    QWidget* inner = nullptr;
    if (isEdit_) {
      std::vector<SuperGridItem> items;
      for (DashboardWidget widget : shown_) {
        QWidget* card = dashboard::buildCard(widget);
        if (!card) continue;
        // The key is the enum's JSON text, which handleSave() parses back into the card.
        items.push_back({.key = enumJsonText(widget),
                         .crossAxisCellCount = DashboardWidgetExt::card(widget).crossAxisCellCount,
                         .child = card});
      }
      QPointer<DashboardView> self(this);
      superGrid_ = new SuperGrid(std::move(items), {.columns = columns, .mainAxisSpacing = spacing,
                                                    .crossAxisSpacing = spacing},
                                 [self] {
                                   if (self) runDetached(self->handleSave(), QStringLiteral("Saving the dashboard"));
                                 });
      editSpacing_ = spacing;
      // Only the grid of the current mode is set. The setter branch below tests grid_, while
      // addCard() and handleSave() take a null superGrid_ to mean that nothing is being edited.
      grid_ = nullptr;
      inner = superGrid_;
    } else {
      grid_ = new Grid(columns, spacing, spacing);
      for (DashboardWidget widget : shown_) {
        QWidget* card = dashboard::buildCard(widget);
        if (card) grid_->addItem(new GridItem(card, DashboardWidgetExt::card(widget).crossAxisCellCount));
      }
      superGrid_ = nullptr;
      inner = grid_;
    }
    QWidget* scroll = new CommonScrollView(Column{
        Margins{screens::kCardGridPadding, screens::kCardGridPadding, screens::kCardGridPadding,
                screens::kCardGridFabRoom},
        inner, Stretch{}}.widget());
    if (isEdit_) {
      QPointer<DashboardView> self(this);
      // A back request in edit mode saves and leaves edit mode instead of leaving the page.
      scroll = new CommonPopScope(new SystemBackBlock(scroll), [self]() -> QCoro::Task<bool> {
        if (self) runDetached(self->handleUpdateIsEdit(), QStringLiteral("Leaving the dashboard's edit mode"));
        // The answer is given at once, without waiting for the save; the detached handler leaves
        // edit mode when it is done.
        co_return false;
      });
    }
    content_ = scroll;
    bodyLayout_->addWidget(content_);
  } else if (grid_) {
    grid_->setCrossAxisCount(columns);
    grid_->setMainAxisSpacing(spacing);
    grid_->setCrossAxisSpacing(spacing);
  }
  setAddable(dashboard::addableCards(shown_));
}

// Runs on mode switches and on changes of the addable list. The add button's visibility depends on
// both, but the edit button is replaced only when the mode differs from the key it was stored
// under, so a new list alone does not swap it. On the first call there is no button yet, whatever
// the key says.
void DashboardView::rebuildActions() {
  addButton_->setVisible(isEdit_ && !addable_.empty());
  if (editButton_ && editBox_->key().toBool() == isEdit_) return;
  auto* button = new IconButton(isEdit_ ? QStringLiteral("save") : QStringLiteral("edit"));
  connect(button, &IconButton::clicked, this,
          [this] { runDetached(handleUpdateIsEdit(), QStringLiteral("Switching the dashboard's edit mode")); });
  editButton_ = button;
  editBox_->setChild(button, isEdit_);
  chipBox_->setVisible(!isEdit_);
}

// Each status gets a new chip, keyed by the status text. The colours are passed as functions, so
// they are looked up when called and not fixed at the theme of this moment.
void DashboardView::updateStatusChip(CoreStatus status) {
  const auto l10n = AppLocalizations::current();
  StatusButton::Look look;
  switch (status) {
    case CoreStatus::connected:
      look = {.iconName = QStringLiteral("check"),
              .background = [] { return materialColors().good; },
              .foreground = [] { return theme().scheme().onPrimary; }};
      break;
    case CoreStatus::connecting:
      look = {.label = l10n.connecting(), .busy = true,
              .background = [] { return theme().scheme().primary; },
              .foreground = [] { return theme().scheme().onPrimary; }};
      break;
    case CoreStatus::disconnected:
      look = {.label = l10n.disconnected(), .iconName = QStringLiteral("restart_alt"),
              .background = [] { return theme().scheme().error; },
              .foreground = [] { return theme().scheme().onError; }};
      break;
  }
  auto* chip = new StatusButton(std::move(look));
  chip->setToolTip(l10n.coreStatus());
  connect(chip, &QAbstractButton::clicked, this,
          [this] { runDetached(handleConnection(), QStringLiteral("Restarting the kernel")); });
  chipBox_->setChild(chip, enumJsonText(status));
}

QCoro::Task<> DashboardView::handleConnection() {
  const CoreStatus status = coreStatusProvider().value();
  // A start already under way is left alone, without a question.
  if (status == CoreStatus::connecting) co_return;
  const auto l10n = AppLocalizations::current();
  QPointer<DashboardView> self(this);
  auto ask = showMessageDialog(this, status == CoreStatus::connected ? l10n.forceRestartCoreTip() : l10n.restartCoreTip());
  const std::optional<bool> answer = co_await std::move(ask);
  // An empty answer counts as a refusal: both nullopt and false differ from true. The view may
  // have been destroyed while the dialog was open.
  if (!self || answer != true) co_return;
  if (AppController* c = dashboard::controller()) runDetached(c->restartCore(), QStringLiteral("Restarting the kernel"));
}

// The order matters: the save needs the edit grid, so it comes before the mode flips, and the flip
// comes before rebuild(), which picks the grid by isEdit_.
QCoro::Task<> DashboardView::handleUpdateIsEdit() {
  QPointer<DashboardView> self(this);
  if (isEdit_) {
    co_await handleSave();
    if (!self) co_return;
  }
  isEdit_ = !isEdit_;
  rebuildActions();
  content_->deleteLater();
  // Clearing the pointer makes rebuild() create new content and keeps it from handling the old one
  // again.
  content_ = nullptr;
  rebuild();
}

// Does nothing outside edit mode, where there is no edit grid to read.
QCoro::Task<> DashboardView::handleSave() {
  QPointer<DashboardView> self(this);
  QPointer<SuperGrid> grid = superGrid_;
  if (!grid) co_return;
  co_await grid->isTransformCompleter();
  // The view or the grid can be deleted during the wait, so both are checked again before the keys
  // are read.
  if (!self || !grid) co_return;
  std::vector<DashboardWidget> widgets;
  for (const QString& key : grid->currentKeys()) {
    // A key that names no known card is left out of the saved list.
    if (auto widget = enumFromJson<DashboardWidget>(key.toStdString())) widgets.push_back(*widget);
  }
  // Only the card list is replaced; the other settings pass through as they were.
  appSettingProvider().updateState([&widgets](AppSettingProps props) {
    props.dashboardWidgets = widgets;
    return props;
  });
}

// Has an effect only in edit mode. The card goes into the grid under the same kind of key as in
// rebuild(), so that a save can read it back; the settings are not written here.
void DashboardView::addCard(DashboardWidget widget) {
  if (!superGrid_) return;
  QWidget* card = dashboard::buildCard(widget);
  if (!card) return;
  superGrid_->handleAdd({.key = enumJsonText(widget),
                         .crossAxisCellCount = DashboardWidgetExt::card(widget).crossAxisCellCount,
                         .child = card});
}

// The sheet's body calls addCard() on the view directly, so the sheet's own result is not used.
QCoro::Task<> DashboardView::showAddWidgetsModal() {
  QPointer<DashboardView> self(this);
  const QString title = AppLocalizations::current().add();
  SheetBuilder builder = [self, title](SheetType type) -> QWidget* {
    return new AdaptiveSheetScaffold(type, new AddDashboardWidgetModal(self), title);
  };
  co_await showSheet<bool>(this, std::move(builder));
}
