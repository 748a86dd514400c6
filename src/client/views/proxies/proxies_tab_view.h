#pragma once

// The tab layout of the proxies page: one tab per shown group and, under the
// tab bar, the current tab's group as a grid of cards. The selected tab
// follows, and sets, the current profile's current group.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/view_models.h"
#include "widgets/segmented/scrollable_tab_bar.h"

class IconButton;
class NullStatus;

namespace proxies {

class ProxyGroupView;

// The library's scrollable tab bar; while it overflows a "more" button lies
// over its right end on a fading gradient.
class ProxiesTabBar final : public ScrollableTabBar {
  Q_OBJECT
 public:
  explicit ProxiesTabBar(QWidget* parent = nullptr);

  [[nodiscard]] IconButton* moreButton() const { return more_; }

 Q_SIGNALS:
  void morePressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeMore();

  IconButton* more_;
};

class ProxiesTabView final : public QWidget {
  Q_OBJECT
 public:
  explicit ProxiesTabView(QWidget* parent = nullptr);

  // Scrolls the current group's page to its selected proxy.
  void scrollToGroupSelected();
  // Delay-tests the proxies of the current group's page (only the sort counter
  // rises when that page is not built).
  QCoro::Task<> delayTestCurrentGroup();
  // The sheet of group names (the "more" button).
  QCoro::Task<> showGroupSheet();

  [[nodiscard]] ProxiesTabBar* tabBar() const { return tabBar_; }
  // The built page, or null (no groups).
  [[nodiscard]] ProxyGroupView* currentPage() const;
  [[nodiscard]] bool hasController() const { return index_.has_value(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void onControllerState(const VM2<std::vector<QString>, std::optional<QString>>& value);
  void updateTabController(int count, int position);
  void report(std::optional<int> index);
  void selectTab(int index);
  void rebuild();

  std::vector<QString> names_;
  std::optional<int> index_;
  ProxiesTabState state_;
  ProxiesTabBar* tabBar_;
  ProxyGroupView* page_ = nullptr;
  NullStatus* empty_ = nullptr;
};

}  // namespace proxies
