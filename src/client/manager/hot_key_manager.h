#pragma once

// Keeps the system-wide hot keys in step with the user's bindings and gives the
// window its close shortcut (Ctrl+W).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "enum/enums.h"
#include "models/hot_key_action.h"
#include "platform/hot_keys.h"

class HotKeyManager final : public QObject {
 public:
  struct Hooks {
    // Runs the operation bound to a hot action (not awaited).
    std::function<void(HotAction)> run;
    // The close path (the header's close button does the same).
    std::function<void()> close;
  };

  // Listens to the bindings at once; `root` gets the close shortcut.
  HotKeyManager(platform::HotKeys& keys, Hooks hooks, QWidget* root, QObject* parent = nullptr);

  // Drops every registration, then registers each binding with a key and at
  // least one modifier, in list order. Runs one at a time: a change arriving
  // while an update runs is applied after it, with the newest bindings.
  void update(const std::vector<HotKeyAction>& actions);
  [[nodiscard]] int updateCount() const { return updates_; }

 private:
  platform::HotKeys& keys_;
  Hooks hooks_;
  bool updating_ = false;
  std::optional<std::vector<HotKeyAction>> pending_;
  int updates_ = 0;
};
