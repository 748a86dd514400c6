#pragma once

// The client's queue of short notices: shown one at a time, in the order asked
// for, each for three seconds unless dismissed. The status manager draws the
// shown message from `shownMessages` and passes the user's dismissals back.
// While the window cannot be seen (hidden to the tray, minimised, not yet on
// screen) the status manager holds the queue: notices wait, and their three
// seconds start once the user can see them.

#include <QObject>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cells/cell.h"
#include "common/one_shot_timers.h"
#include "models/common_message.h"

class MessageQueue final : public QObject {
 public:
  // Timers of `timers` remove shown messages; tests pass a manual clock.
  explicit MessageQueue(OneShotTimers& timers, QObject* parent = nullptr);
  ~MessageQueue() override;

  // Queues a notice and shows it when none is shown; returns at once with the
  // notice's id.
  QString message(const QString& text, std::optional<MessageAction> actionState = std::nullopt);
  // Drops a queued notice with the id, or ends it when it is shown (the user
  // swiped it away or pressed its action).
  void cancelMessage(const QString& id);
  // Held: nothing is shown; a notice shown when the hold begins goes back to
  // the front of the queue, to be shown again in full. Releasing shows the next.
  // While held, a notice whose text already waits is not queued twice, and at
  // most kHeldLimit wait (the oldest go first): a window hidden for hours does
  // not come back to a long row of repeated notices.
  static constexpr std::size_t kHeldLimit = 8;
  void setHeld(bool held);
  [[nodiscard]] bool held() const { return held_; }

  // At most one message: the one shown now.
  [[nodiscard]] cells::Value<std::vector<CommonMessage>>& shownMessages() { return shownMessages_; }
  [[nodiscard]] std::size_t queuedCount() const { return queue_.size(); }

 private:
  void processQueue();
  void removeMessage(const QString& id);

  OneShotTimers& timers_;
  cells::Value<std::vector<CommonMessage>> shownMessages_{QStringLiteral("shownMessages")};
  std::deque<CommonMessage> queue_;
  std::map<QString, std::unique_ptr<PendingTimer>> timersById_;
  bool busy_ = false;
  bool held_ = false;
};
