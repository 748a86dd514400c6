#pragma once

// The profiles page: every profile as a card in a grid; make one current, add,
// update one or all subscriptions, edit, override, preview, copy the link,
// export, delete and sort.

#include <QPointer>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/profile.h"
#include "models/popup_menu_item_data.h"
#include "widgets/sheet/sheets.h"

class AppController;
class CommonCard;
class CommonCircleLoading;
class NullStatus;
class QGridLayout;
class QLabel;
class QScrollArea;
class SelectableCardList;
class SubscriptionInfoView;

namespace ProfilesLayout {
// Grid columns for a content width: one per 280, at least one.
[[nodiscard]] int columns(int width);
}  // namespace ProfilesLayout

// One profile's card.
class ProfileItem final : public QWidget {
  Q_OBJECT
 public:
  ProfileItem(Profile profile, bool selected, std::function<void(const QString&)> onSelected,
              QWidget* parent = nullptr);

  [[nodiscard]] const Profile& profile() const { return profile_; }
  // The menu's entries as they stand for this profile.
  [[nodiscard]] std::vector<PopupMenuItemData> menuItems();

  QCoro::Task<> updateProfile();
  QCoro::Task<> preview();
  QCoro::Task<> editProfile();
  QCoro::Task<> openOverride();
  void copyLink();
  QCoro::Task<> exportFile();
  QCoro::Task<> deleteProfile();

  [[nodiscard]] CommonCard* card() const { return card_; }
  [[nodiscard]] QWidget* menuButton() const { return menu_; }
  [[nodiscard]] CommonCircleLoading* progress() const { return progress_; }
  [[nodiscard]] QLabel* ageLabel() const { return age_; }
  [[nodiscard]] SubscriptionInfoView* usage() const { return usage_; }

 private:
  Profile profile_;
  CommonCard* card_;
  QWidget* menu_;
  CommonCircleLoading* progress_;
  QLabel* age_;
  SubscriptionInfoView* usage_ = nullptr;
};

// Sorts a working copy of the profiles; the check mark stores the new order.
class ReorderableProfilesSheet final : public QWidget {
  Q_OBJECT
 public:
  ReorderableProfilesSheet(std::vector<Profile> profiles, SheetType type, QWidget* parent = nullptr);
  void reorder(int oldIndex, int newIndex);
  void confirm();
  [[nodiscard]] const std::vector<Profile>& profiles() const { return profiles_; }
  [[nodiscard]] SelectableCardList* list() const { return list_; }

 private:
  std::vector<Profile> profiles_;
  SelectableCardList* list_;
};

class ProfilesView final : public QWidget {
  Q_OBJECT
 public:
  explicit ProfilesView(QWidget* parent = nullptr);

  // Updates every subscription profile at once; the failures in one message.
  QCoro::Task<> updateProfiles();
  QCoro::Task<> showSort();
  QCoro::Task<> showAdd();

  [[nodiscard]] std::vector<ProfileItem*> items() const;
  [[nodiscard]] int columnCount() const { return columns_; }
  [[nodiscard]] NullStatus* emptyView() const { return empty_; }
  [[nodiscard]] QWidget* syncButton() const { return sync_; }
  [[nodiscard]] QWidget* sortButton() const { return sort_; }
  [[nodiscard]] QWidget* addButton() const { return add_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  QScrollArea* scroll_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
  NullStatus* empty_;
  QWidget* sync_;
  QWidget* sort_;
  QWidget* add_;
  int columns_ = 1;
};

// The controller the profile screens act through; null while none runs.
[[nodiscard]] AppController* profilesController();

// Makes the page the "profiles" entry of the full page table.
void registerProfilesPage();
