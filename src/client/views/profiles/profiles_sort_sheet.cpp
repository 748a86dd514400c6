/*
 * Lets the user drag profiles into a new order and stores that order on confirmation. The sheet
 * owns a working copy, which the list reads through callbacks; a drag changes just this copy, and
 * the stored profiles stay untouched until the check mark runs confirm. There the copy supplies
 * the order alone, while the profile data is taken from the store, so edits made while the sheet
 * was open survive.
 */
#include "views/profiles/profiles_sort_sheet.h"

#include "base/collection_ext.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/profiles/profiles_view.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/layout/builder.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/screen_metrics.h"

// With sorted C, A, X and stored A, B, C, the first loop gives C, A and drops X, then the second
// appends B.
std::vector<Profile> orderProfilesLike(const std::vector<Profile>& sorted, const std::vector<Profile>& stored) {
  std::vector<Profile> ordered;
  for (const Profile& profile : sorted) {
    if (auto current = ProfilesExt::getProfile(stored, profile.id)) ordered.push_back(*current);
  }
  for (const Profile& profile : stored) {
    // Searches the result built so far, so an id already placed is not added again.
    if (!ProfilesExt::getProfile(ordered, profile.id)) ordered.push_back(profile);
  }
  return ordered;
}

ReorderableProfilesSheet::ReorderableProfilesSheet(std::vector<Profile> profiles, SheetType type, QWidget* parent)
    : QWidget(parent), profiles_(std::move(profiles)) {
  list_ = new SelectableCardList(
      {.count = [this] { return static_cast<int>(profiles_.size()); },
       .text = [this](int index) { return profiles_[static_cast<std::size_t>(index)].name(); },
       .selected = [](int) { return false; }},
      {.onReorder = [this](int from, int to) { reorder(from, to); }},
      {.paddingTop = screens::kProfilesSortListPadding,
       .paddingBottom = screens::kProfilesSortListPadding,
       .trailingIcon = QStringLiteral("drag_handle")});
  auto* check = new FilledIconButton(QStringLiteral("check"));
  check->setCompact(type == SheetType::bottomSheet);
  connect(check, &QAbstractButton::clicked, this, [this] { confirm(); });
  auto* scaffold = new AdaptiveSheetScaffold(type, new CommonScrollView(list_), AppLocalizations::current().profilesSort(),
                                             {check});
  Column{Margins{0}, scaffold}.attachTo(this);
}

void ReorderableProfilesSheet::reorder(int oldIndex, int newIndex) {
  // The list's callbacks read profiles_, so it must hold the new order before the list is told.
  ListExt::reorder(profiles_, oldIndex, newIndex);
  list_->modelChanged();
}

void ReorderableProfilesSheet::confirm() {
  // Stored as the working copy orders them, with every profile as stored now.
  std::vector<Profile> ordered = orderProfilesLike(profiles_, profilesProvider().value());
  // Without a controller the order goes straight into the cell.
  if (AppController* controller = profilesController()) {
    ProfileOperations(*controller).setProfiles(std::move(ordered));
  } else {
    profilesProvider().set(std::move(ordered));
  }
  closeSheet(this);
}
