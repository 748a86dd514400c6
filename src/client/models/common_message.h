#pragma once

// One notice of the client's message queue.

#include <QString>
#include <chrono>
#include <optional>

#include "models/shared_function.h"

// The name of the controls that show the proxy's state and start it (the
// account home's power button, the dashboard's start button): a notice's
// Start hands the keyboard to the one that shows.
inline constexpr char kProxySwitchTarget[] = "proxySwitch";

struct MessageAction {
  QString label;
  SharedFunction<void()> action;
  // The name of the control that shows what the action did (marked with
  // markActionTarget): when the action was pressed on the keyboard, the
  // keyboard goes there if it shows. Empty: back where it came from.
  QString focusAfter;

  bool operator==(const MessageAction&) const = default;
  [[nodiscard]] QString toString() const;
};

struct CommonMessage {
  static constexpr std::chrono::milliseconds kDefaultDuration{3000};

  // A fresh version-4 UUID given when the message is queued.
  QString id;
  QString text;
  std::chrono::milliseconds duration = kDefaultDuration;
  // When present, the notice shows a button with the label.
  std::optional<MessageAction> actionState;

  bool operator==(const CommonMessage&) const = default;
  [[nodiscard]] QString toString() const;
};
