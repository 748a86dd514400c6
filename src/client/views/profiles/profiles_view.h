#pragma once

// The profiles page: every profile as a card in a grid; make one current, add,
// update one or all subscriptions, edit, override, preview, copy the link,
// export, delete and sort.

#include <QPointer>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/profile.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_sort_sheet.h"

class AppController;
class NullStatus;
class QGridLayout;
class QScrollArea;

namespace ProfilesLayout {
// Grid columns for a content width: one per 280, at least one.
[[nodiscard]] int columns(int width);
}  // namespace ProfilesLayout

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
