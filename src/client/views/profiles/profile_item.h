#pragma once

// One profile's card on the profiles page: its name, usage and age, the
// update progress or the menu, and the menu's actions (update, preview, edit,
// override, copy the link, export, delete).

#include <QWidget>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/popup_menu_item_data.h"
#include "models/profile.h"

class CommonCard;
class CommonCircleLoading;
class QLabel;
class SubscriptionInfoView;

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
