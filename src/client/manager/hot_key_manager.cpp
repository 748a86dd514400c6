/*
 * Mirrors the stored bindings into system-wide registrations. The listener set up in the
 * constructor feeds update, which drops all registrations and makes them anew, and a key press
 * comes back through the run hook. The close shortcut is separate: it belongs to the window and is
 * not registered with the system.
 */
#include "manager/hot_key_manager.h"

#include <QKeySequence>
#include <QShortcut>
#include <QUuid>

#include "cells/cell.h"
#include "common/print.h"
#include "controller/hot_keys.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/hotkey/hot_key_view.h"

HotKeyManager::HotKeyManager(platform::HotKeys& keys, Hooks hooks, QWidget* root, QObject* parent)
    : QObject(parent), keys_(keys), hooks_(std::move(hooks)) {
  bool first = true;
  cells::listen(
      this, hotKeyActionsProvider(),
      [this, first](const std::vector<HotKeyAction>& previous, const std::vector<HotKeyAction>& next) mutable {
        // The first call goes through even when both lists are equal, since nothing has been
        // registered yet; later calls with equal lists are skipped.
        if (!first && previous == next) return;
        first = false;
        update(next);
      },
      true);
  if (root) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), root);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (hooks_.close) hooks_.close();
    });
  }
}

void HotKeyManager::update(const std::vector<HotKeyAction>& actions) {
  // A call made while an update runs only leaves its list behind. The running loop picks it up
  // after its own pass, and of several such calls only the last list survives.
  if (updating_) {
    pending_ = actions;
    return;
  }
  updating_ = true;
  std::optional<std::vector<HotKeyAction>> next = actions;
  while (next) {
    const auto current = std::move(*next);
    next.reset();
    ++updates_;
    keys_.unregisterAll();
    std::vector<HotKeyAction> refused;
    for (const auto& action : current) {
      if (!action.key || action.modifiers.empty()) continue;
      platform::HotKeyBinding binding = systemBindingOf(action);
      // Each registration gets a fresh id, so ids are not kept from one pass to the next.
      binding.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      const HotAction hot = action.action;
      // The callback may outlive this manager, so it holds a guarded pointer and does nothing once
      // the manager is gone.
      QPointer<HotKeyManager> self(this);
      const bool taken = keys_.registerHotKey(binding, [self, hot] {
        if (self && self->hooks_.run) self->hooks_.run(hot);
      });
      if (!taken) refused.push_back(action);
    }
    // A binding the system refused (another program holds the combination)
    // stays unregistered and the user is told. It stays stored: the next
    // registration (the next start, or a change of the bindings) tries it
    // again, so it works once the other program lets go.
    if (!refused.empty()) {
      QStringList names;
      for (const auto& action : refused) {
        commonPrint().log(QStringLiteral("hot keys: the system refused ") + action.toString(), LogLevel::warning);
        names << hotActionName(action.action) + QStringLiteral(" (") + hotKeyText(action) + QLatin1Char(')');
      }
      globalState().showNotifier(AppLocalizations::current().hotkeyRefused() + QStringLiteral(": ") +
                                 names.join(QStringLiteral(", ")));
    }
    if (pending_) {
      next = std::move(pending_);
      // A moved-from optional still counts as holding a value; without the reset the loop would go
      // round again with a spent list.
      pending_.reset();
    }
  }
  updating_ = false;
}
