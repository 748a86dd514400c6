#pragma once

// The sheet that sorts the profiles: a working copy reordered by dragging;
// the check mark stores the new order.

#include <QWidget>
#include <vector>

#include "models/profile.h"
#include "widgets/sheet/sheets.h"

class SelectableCardList;

// The stored profiles in the order of `sorted` (each as stored now), then the
// stored ones that `sorted` lacks in their stored order; profiles no longer
// stored are left out.
[[nodiscard]] std::vector<Profile> orderProfilesLike(const std::vector<Profile>& sorted,
                                                     const std::vector<Profile>& stored);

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
