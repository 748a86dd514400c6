/*
 * Turns one tray state into a list of menu items, then into a live context menu whose clicks run
 * the caller's actions. The item list is built without touching the desktop, and installing it
 * replaces the whole menu each time, so ticks and labels change only by a rebuild. A state that
 * arrives while a click is running is parked, and the newest parked one is built from the event
 * loop after the click has returned. Replaced menus are deleted late, as one may still be handling
 * an event.
 */
#include "manager/tray_manager.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "manager/app_icon.h"

namespace {

QString text(const char* key) { return AppLocalizations::messageForKey(QString::fromLatin1(key)); }

TrayMenuItem separator() { return {TrayMenuItem::Type::separator, {}, false, {}, {}}; }

// Actions are optional: calling an empty std::function would throw, so an absent one is skipped
// here and the menu code needs no checks of its own.
template <class F, class... A>
void call(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

}  // namespace

QString TrayMenu::envCommand(int port) {
  return QStringLiteral("$env:all_proxy=\"http://127.0.0.1:") + QString::number(port) + QStringLiteral("\"");
}

// Each item's closure holds its own copy of the actions, so the list stays valid after the
// arguments have gone. The result depends on the state and on what the offering and selection
// callbacks answer at this moment; a later change there shows only after another build.
std::vector<TrayMenuItem> TrayMenu::build(const TrayState& state, const TrayActions& a) {
  using Type = TrayMenuItem::Type;
  std::vector<TrayMenuItem> items;
  items.push_back({Type::normal, text("show"), false, {}, [a] { call(a.show); }});
  // Stop stays while the proxy runs; Start only where a start may run.
  if (state.isStart || !a.startOffered || a.startOffered())
    items.push_back({Type::checkbox, text(state.isStart ? "stop" : "start"), state.isStart, {}, [a] {
                       call(a.renderResume);
                       call(a.toggleStart);
                     }});
  items.push_back(separator());
  for (const Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
    const QString key = mode == Mode::rule ? QStringLiteral("rule")
                        : mode == Mode::global ? QStringLiteral("global")
                                               : QStringLiteral("direct");
    items.push_back({Type::checkbox, AppLocalizations::messageForKey(key), state.mode == mode, {}, [a, mode] {
                       call(a.renderResume);
                       call(a.changeMode, mode);
                     }});
  }
  items.push_back(separator());
  // Static, so that both arms of the choice below are lvalues of one type and the groups are
  // walked without a copy.
  static const std::vector<Group> kNoGroups;
  const bool groups = !a.groupsOffered || a.groupsOffered();
  for (const auto& group : groups ? state.groups : kNoGroups) {
    TrayMenuItem sub{Type::submenu, group.name, false, {}, {}};
    // Without the callback, or without a selection, no proxy in the group is ticked.
    const auto selected = a.selectedProxy ? a.selectedProxy(group.name) : std::nullopt;
    for (const auto& proxy : group.all) {
      const QString groupName = group.name;
      const QString proxyName = proxy.name;
      sub.submenu.push_back({Type::checkbox, proxy.name, selected && *selected == proxy.name, {}, [a, groupName, proxyName] {
                               call(a.renderResume);
                               call(a.selectProxy, groupName, proxyName);
                             }});
    }
    items.push_back(std::move(sub));
  }
  // Only after groups: with none, the separator below the modes already divides the menu, and a
  // second would stand right next to it.
  if (groups && !state.groups.empty()) items.push_back(separator());
  if (state.isStart) {
    items.push_back({Type::checkbox, text("tun"), state.tunEnable, {}, [a] { call(a.toggleTun); }});
    items.push_back({Type::checkbox, text("systemProxy"), state.systemProxy, {}, [a] { call(a.toggleSystemProxy); }});
    items.push_back(separator());
  }
  items.push_back({Type::checkbox, text("autoLaunch"), state.autoLaunch, {}, [a] { call(a.toggleAutoLaunch); }});
  // The port is fixed when the menu is built: after a change from 7890 to 7891, the item copies
  // 7891 only once the menu has been rebuilt.
  const int port = state.port;
  items.push_back({Type::normal, text("copyEnvVar"), false, {}, [a, port] { call(a.copy, TrayMenu::envCommand(port)); }});
  items.push_back(separator());
  items.push_back({Type::normal, text("exit"), false, {}, [a] { call(a.exit); }});
  return items;
}

SystemTray::SystemTray(TrayActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), image_(appIcon()) {
  // With no tray the icon stays null, which is what available() reports; menus are still built,
  // just not attached.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // The client's own icon from the first moment, so a window hidden to the
  // tray can always be brought back.
  icon_ = new QSystemTrayIcon(image_, this);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a plain click shows the window; other activation reasons are ignored here.
    if (reason == QSystemTrayIcon::Trigger) call(actions_.show);
  });
}

SystemTray::~SystemTray() {
  // The icon is a child object, deleted by the base destructor after the members, so it must let
  // go of the menu before the menu is destroyed.
  if (icon_) icon_->setContextMenu(nullptr);
  for (const auto& menu : retired_) delete menu.data();
}

bool SystemTray::available() const { return icon_ != nullptr; }

QCoro::Task<> SystemTray::update(TrayState state) {
  if (clicking_ > 0) {
    // A menu item's action changed what the tray shows: the menu being
    // clicked is replaced once the click has returned, never inside it.
    pending_ = std::move(state);
    co_return;
  }
  // A newer state than one waiting for its rebuild.
  pending_.reset();
  install(TrayMenu::build(state, actions_));
}

void SystemTray::clicked(const std::function<void()>& run) {
  // A count and not a flag, since an action may run a nested event loop in which another item is
  // clicked. It still stands while renderActive runs, so an update from there is parked too.
  ++clicking_;
  call(run);
  call(actions_.renderActive);
  --clicking_;
  // Only the outermost click queues a rebuild, and one queued call is enough: it takes whatever
  // state is parked when it runs.
  if (clicking_ > 0 || !pending_ || rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    // A direct update in the meantime has installed a newer state and cleared the parked one.
    if (!pending_) return;
    const TrayState state = std::move(*pending_);
    pending_.reset();
    install(TrayMenu::build(state, actions_));
  });
}

void SystemTray::install(const std::vector<TrayMenuItem>& items) {
  auto menu = std::make_unique<QMenu>();
  std::function<void(QMenu*, const std::vector<TrayMenuItem>&)> fill = [&](QMenu* target,
                                                                           const std::vector<TrayMenuItem>& list) {
    for (const auto& item : list) {
      switch (item.type) {
        case TrayMenuItem::Type::separator:
          target->addSeparator();
          break;
        case TrayMenuItem::Type::submenu:
          fill(target->addMenu(item.label), item.submenu);
          break;
        case TrayMenuItem::Type::normal:
        case TrayMenuItem::Type::checkbox: {
          auto* action = target->addAction(item.label);
          if (item.type == TrayMenuItem::Type::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
          }
          // Copied, because the item list is gone by the time the user clicks.
          auto run = item.action;
          const bool checked = item.checked;
          QPointer<QAction> self(action);
          connect(action, &QAction::triggered, this, [this, run, checked, self] {
            // The mark shows the state, not the click: the rebuild after the
            // state changes moves it.
            if (self && self->isCheckable()) self->setChecked(checked);
            clicked(run);
          });
          break;
        }
      }
    }
  };
  fill(menu.get(), items);
  ++rebuilds_;
  if (icon_) {
    icon_->setToolTip(QStringLiteral("lumvik"));
    icon_->setContextMenu(menu.get());
    icon_->show();
  }
  // The old menu may still be finishing an event of its own (a rebuild from a
  // nested event loop, or while it is open): it goes once that has returned.
  if (menu_) {
    // Menus already deleted have left null pointers here; dropping them keeps the list from
    // growing with each rebuild.
    retired_.erase(std::remove(retired_.begin(), retired_.end(), nullptr), retired_.end());
    retired_.emplace_back(menu_.get());
    menu_.release()->deleteLater();
  }
  menu_ = std::move(menu);
}
