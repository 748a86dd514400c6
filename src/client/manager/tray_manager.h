#pragma once

// The tray: icon, tool tip and context menu rebuilt from one TrayState, and the
// icon's clicks. Where the desktop has no tray, nothing is shown and no error
// is raised.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controller/ui_ports.h"
#include "enum/enums.h"
#include "models/view_models.h"

class QMenu;
class QSystemTrayIcon;

struct TrayMenuItem {
  enum class Type { normal, checkbox, separator, submenu };
  Type type = Type::normal;
  QString label;
  bool checked = false;
  std::vector<TrayMenuItem> submenu;
  std::function<void()> action;
};

struct TrayActions {
  std::function<void()> show;
  std::function<void()> toggleStart;
  // Whether a start may be offered (a signed-out window of the account module
  // runs none, so its menu has no Start); absent: always.
  std::function<bool()> startOffered;
  // Whether the current profile's groups are offered (none while it holds
  // another account's subscription); absent: always.
  std::function<bool()> groupsOffered;
  std::function<void(Mode)> changeMode;
  std::function<void(QString group, QString proxy)> selectProxy;
  std::function<void()> toggleTun;
  std::function<void()> toggleSystemProxy;
  std::function<void()> toggleAutoLaunch;
  std::function<void(QString text)> copy;
  std::function<void()> exit;
  // After every menu action: paint for a while, then pause again if the window is out of sight.
  std::function<void()> renderActive;
  // Before the proxy, mode and selection actions: paint again.
  std::function<void()> renderResume;
  // The group's selection under the current profile ("" or absent for none).
  std::function<std::optional<QString>(const QString& group)> selectedProxy;
};

namespace TrayMenu {
// The PowerShell form: $env:all_proxy="http://127.0.0.1:<port>"
[[nodiscard]] QString envCommand(int port);
// The menu for a state, top to bottom.
[[nodiscard]] std::vector<TrayMenuItem> build(const TrayState& state, const TrayActions& actions);
}  // namespace TrayMenu

// The platform tray behind the controller's port.
class SystemTray final : public QObject, public TrayPort {
 public:
  explicit SystemTray(TrayActions actions, QObject* parent = nullptr);
  ~SystemTray() override;

  [[nodiscard]] bool available() const override;
  QCoro::Task<> update(TrayState state) override;

  [[nodiscard]] QMenu* menu() const { return menu_.get(); }
  [[nodiscard]] int rebuildCount() const { return rebuilds_; }
  // The client's own icon, which the tray shows.
  [[nodiscard]] const QIcon& icon() const { return image_; }

 private:
  void install(const std::vector<TrayMenuItem>& items);
  // Runs a menu item's action; a rebuild that the action asked for follows
  // once the click has returned to the event loop.
  void clicked(const std::function<void()>& run);

  TrayActions actions_;
  QIcon image_;
  std::unique_ptr<QMenu> menu_;
  // Replaced menus waiting for their deletion; the tray deletes any left.
  std::vector<QPointer<QMenu>> retired_;
  QSystemTrayIcon* icon_ = nullptr;
  int rebuilds_ = 0;
  int clicking_ = 0;
  bool rebuildQueued_ = false;
  std::optional<TrayState> pending_;
};
