#pragma once

// One notice of the client's message queue.

#include <QString>
#include <chrono>
#include <optional>

#include "models/shared_function.h"

struct MessageAction {
  QString label;
  SharedFunction<void()> action;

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
