#pragma once

// The client's queue of short notices: shown one at a time, in the order asked
// for, each for three seconds unless dismissed. The status manager draws the
// shown message from `shownMessages` and passes the user's dismissals back.
// While the window cannot be seen (hidden to the tray, minimised, not yet on
// screen) the status manager holds the queue: notices wait, and their three
// seconds start once the user can see them. While a dialog covers the notice
// shown, its seconds wait too, and start again in full once the dialog has
// closed.
//
// A notice that stays (a reason the user must be able to read, with the
// action that follows from it) is shown until the user dismisses it or
// presses its action, or its sender cancels it; it never keeps the notices
// after it waiting: a newer notice is shown in its place, and it comes back
// once the newer ones have gone.

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <set>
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

  enum class Stay { briefly, untilDismissed };

  // Queues a notice and shows it when none is shown; returns at once with the
  // notice's id.
  QString message(const QString& text, std::optional<MessageAction> actionState = std::nullopt,
                  Stay stay = Stay::briefly);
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
  // Covered: the notice shown lies under a dialog, where the user can neither
  // read it well nor close it. A brief notice's time does not run meanwhile;
  // once uncovered, it is shown for its full time. Notices keep their turn.
  void setCovered(bool covered);
  [[nodiscard]] bool covered() const { return covered_; }

  // At most one message: the one shown now.
  [[nodiscard]] cells::Value<std::vector<CommonMessage>>& shownMessages() { return shownMessages_; }
  [[nodiscard]] std::size_t queuedCount() const { return queue_.size(); }
  // Whether the notice with the id is shown or waits.
  [[nodiscard]] bool holds(const QString& id);

 private:
  void processQueue();
  void removeMessage(const QString& id);
  // Starts the time of the shown notice with the id, unless it stays or is covered.
  void startTime(const QString& id, std::chrono::milliseconds duration);

  OneShotTimers& timers_;
  cells::Value<std::vector<CommonMessage>> shownMessages_{QStringLiteral("shownMessages")};
  std::deque<CommonMessage> queue_;
  std::map<QString, std::unique_ptr<PendingTimer>> timersById_;
  // The notices that stay until dismissed, by id.
  std::set<QString> staying_;
  bool busy_ = false;
  bool held_ = false;
  bool covered_ = false;
};
