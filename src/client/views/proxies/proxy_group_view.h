#pragma once

// One group's proxies as a grid of cards (a page of the tab layout), painted
// row by row for the rows on screen only.

#include <QString>
#include <optional>
#include <vector>

#include "models/group.h"
#include "views/proxies/canvas.h"

namespace proxies {

// Where a grid cell lies in content coordinates (insets included).
struct GridGeometry {
  double width = 0;
  int columns = 1;
  double itemHeight = 0;

  [[nodiscard]] double cellWidth() const;
  [[nodiscard]] QRectF cellRect(int index) const;
  [[nodiscard]] double contentHeight(int count) const;
  // The first and one past the last cell index that meet [top, bottom).
  [[nodiscard]] std::pair<int, int> visibleRange(double top, double bottom, int count) const;
};

class ProxyGroupView final : public CardCanvas {
  Q_OBJECT
 public:
  // `storageKey` names the page-storage slot that keeps the scroll position.
  ProxyGroupView(Group group, int columns, ProxyCardType cardType, QString storageKey, QWidget* parent = nullptr);

  void setGroup(Group group, int columns, ProxyCardType cardType, QString storageKey);
  [[nodiscard]] const Group& group() const { return group_; }
  [[nodiscard]] const std::vector<Proxy>& proxies() const { return group_.all.items(); }
  [[nodiscard]] const std::optional<QString>& testUrl() const { return group_.testUrl; }
  [[nodiscard]] GridGeometry geometry() const;

  // Animates the selected proxy's row to 8 px below the top; nothing when the
  // grid does not scroll.
  void scrollToSelected();

 protected:
  // The keyboard walks the cards; it starts on the selected proxy, and a
  // press picks the card's proxy.
  [[nodiscard]] int keyItemCount() const override { return static_cast<int>(group_.all.size()); }
  [[nodiscard]] QRectF keyItemRect(int index) const override;
  [[nodiscard]] QString keyItemKey(int index) const override;
  void pressKeyItem(int index) override;
  [[nodiscard]] int keyItemStart() const override;
  void syncVisible() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  Group group_;
  int columns_;
  ProxyCardType cardType_;
  QString storageKey_;
  bool restoring_ = false;
};

}  // namespace proxies
