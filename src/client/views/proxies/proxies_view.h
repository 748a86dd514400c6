#pragma once

// The proxies page: the groups of the running kernel in the tab or the list
// layout (by the proxies style), with search, the layout settings and
// providers sheets, a locate action and, in the tab layout, a floating
// delay-test button.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/popup_menu_item_data.h"
#include "views/proxies/proxies_list_view.h"
#include "widgets/icons/floating_button.h"
#include "views/proxies/proxies_tab_view.h"

class AnimationController;
class CommonScaffold;
class IconButton;

namespace proxies {

// The floating button: shrinks and fades out while its action runs, then
// comes back; presses while it is hidden or moving are ignored.
class DelayTestButton final : public FloatingActionButton {
  Q_OBJECT
 public:
  explicit DelayTestButton(std::function<QCoro::Task<>()> action, QWidget* parent = nullptr);

  // The press: runs the action once at a time.
  QCoro::Task<> healthcheck();
  // 1 at rest, 0 while hidden.
  [[nodiscard]] double visibleValue() const;

 private:
  std::function<QCoro::Task<>()> action_;
  AnimationController* animation_;
};

class ProxiesView final : public QWidget {
  Q_OBJECT
 public:
  explicit ProxiesView(QWidget* parent = nullptr);
  ~ProxiesView() override;

  [[nodiscard]] CommonScaffold* scaffold() const { return scaffold_; }
  [[nodiscard]] ProxiesTabView* tabView() const { return tabView_; }
  [[nodiscard]] ProxiesListView* listView() const { return listView_; }
  [[nodiscard]] IconButton* locateButton() const { return locate_; }
  [[nodiscard]] DelayTestButton* delayTestButton() const { return fab_; }
  [[nodiscard]] bool hasProviders() const { return hasProviders_; }
  // The entries of the "more" menu as they are now.
  [[nodiscard]] std::vector<PopupMenuItemData> menuItems();

  QCoro::Task<> openSettings();
  QCoro::Task<> openProviders();

 private:
  void setTab(bool isTab);

  bool hasProviders_ = false;
  bool isTab_ = false;
  CommonScaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  IconButton* locate_ = nullptr;
  DelayTestButton* fab_ = nullptr;
  QPointer<ProxiesTabView> tabView_;
  QPointer<ProxiesListView> listView_;
};

}  // namespace proxies

// Puts the proxies page into the client's page table (once, at start-up).
void registerProxiesPage();
