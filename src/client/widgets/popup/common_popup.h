#pragma once

// Anchored popups: the box wraps the button that opens the popup; the popup
// opens next to it, stays inside the window and follows the button while open.
//
//   auto* more = new CommonPopupBox(
//       [](CommonPopupBox::Open open) {
//         auto* button = new IconButton(Icons::more);
//         QObject::connect(button, &QAbstractButton::clicked, [open] { open(QPoint(0, 20)); });
//         return button;
//       },
//       [entries] { return new CommonPopupMenu(entries); });
//   co_await more->open();   // or through the button; completes when the popup closes

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/popup_menu_item_data.h"

class Route;
class AnimatedCrossSlide;

// Where a popup of `popup` size goes in an area of `area` size, aimed with its
// top-right corner at `point`: x = point.x − width, y = point.y, kept 16 from
// the right and bottom edges and never past the left or top edge (a popup
// larger than the room left starts at 0 on that axis).
[[nodiscard]] QPoint overflowAwarePosition(const QPoint& point, const QSize& popup, const QSize& area);

class CommonPopupBox final : public QWidget {
  Q_OBJECT
 public:
  using Open = std::function<void(QPoint offset)>;

  CommonPopupBox(std::function<QWidget*(Open open)> targetBuilder, std::function<QWidget*()> popupBuilder,
                 QWidget* parent = nullptr);

  // Opens the popup; completes when it has closed (by any means).
  QCoro::Task<> open(QPoint offset = {});
  [[nodiscard]] bool isOpen() const { return isOpen_; }
  // The point the popup's top-right corner aims at, in navigator coordinates:
  // the box's anchor corner plus the offset given at opening, then 48 right and 8 up.
  [[nodiscard]] QPoint anchorPoint() const;
  // The corner of the box the offset counts from (top-left unless set): a box
  // whose size follows the theme keeps its popup at the same corner.
  void setAnchorCorner(Qt::Corner corner);
  [[nodiscard]] QWidget* target() const { return target_; }
  [[nodiscard]] QWidget* popup() const { return popup_; }
  // Places the open popup again (after the window or the page moved the box).
  void updateOffset();

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchAncestors();

  std::function<QWidget*()> popupBuilder_;
  QWidget* target_;
  QPointer<QWidget> popup_;
  QPointer<Route> route_;
  QPoint offset_;
  Qt::Corner anchorCorner_ = Qt::TopLeftCorner;
  bool isOpen_ = false;
  bool queued_ = false;
};

// A card of entries; destructive entries in the error colours; an entry with
// sub-entries slides over to its sub-menu with a back button.
class CommonPopupMenu final : public QWidget {
  Q_OBJECT
 public:
  explicit CommonPopupMenu(std::vector<PopupMenuItemData> items, QWidget* parent = nullptr);

  [[nodiscard]] class PopupMenuItems* items() const { return items_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class PopupMenuItems* items_;
};

// The main list of a popup menu and, slid over it, the sub-menu of the last
// entry with sub-entries.
class PopupMenuItems final : public QWidget {
  Q_OBJECT
 public:
  explicit PopupMenuItems(std::vector<PopupMenuItemData> items, QWidget* parent = nullptr);

  [[nodiscard]] bool isSubMenuShown() const { return subShown_; }
  [[nodiscard]] const QString& subTitle() const { return subTitle_; }
  [[nodiscard]] const std::vector<QWidget*>& rows() const { return rows_; }
  // The label of the entry at `index` as its row draws it now.
  [[nodiscard]] QString shownLabel(std::size_t index) const;
  [[nodiscard]] const std::vector<QWidget*>& dividers() const { return dividers_; }
  [[nodiscard]] PopupMenuItems* subMenu() const { return subMenu_; }
  [[nodiscard]] AnimatedCrossSlide* slide() const { return slide_; }
  [[nodiscard]] QWidget* backButton() const { return backButton_; }
  void showSubMenu(const PopupMenuItemData& item);
  void hideSubMenu();

  QSize sizeHint() const override;

 private:
  std::vector<PopupMenuItemData> items_;
  std::vector<QWidget*> rows_;
  std::vector<QWidget*> dividers_;
  AnimatedCrossSlide* slide_;
  PopupMenuItems* subMenu_ = nullptr;
  QWidget* backButton_ = nullptr;
  QString subTitle_;
  bool subShown_ = false;
};
