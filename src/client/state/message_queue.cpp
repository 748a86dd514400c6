/*
 * Moves notices from queue_ into the shown cell one at a time. message() queues and calls
 * processQueue(), which shows the next notice unless held_ or busy_ forbids it; startTime() arms a
 * timer whose expiry runs removeMessage(), and that calls processQueue() again. busy_ stands for a
 * notice being shown, so code that empties the cell must clear it too. staying_ marks notices
 * without a time limit, whether waiting or shown.
 */
#include "state/message_queue.h"

#include <algorithm>

#include "common/print.h"
#include "common/utils.h"

MessageQueue::MessageQueue(OneShotTimers& timers, QObject* parent) : QObject(parent), timers_(timers) {}

MessageQueue::~MessageQueue() {
  timersById_.clear();
  queue_.clear();
}

QString MessageQueue::message(const QString& text, std::optional<MessageAction> actionState, Stay stay) {
  CommonMessage message;
  message.id = Utils::uuidV4();
  message.text = text;
  message.duration = CommonMessage::kDefaultDuration;
  message.actionState = std::move(actionState);
  auto id = message.id;
  commonPrint().log(QStringLiteral("message: ") + text);
  if (held_) {
    const auto same = [&text](const CommonMessage& m) { return m.text == text; };
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), same);
    // The sender gets the waiting notice's id, so both senders share one notice; the new action is
    // dropped.
    if (waiting != queue_.end()) return waiting->id;
    // Trims to seven, so the push below makes eight. It is a loop because more may have been
    // waiting when the hold began.
    while (queue_.size() >= kHeldLimit) {
      staying_.erase(queue_.front().id);
      queue_.pop_front();
    }
  }
  if (stay == Stay::untilDismissed) staying_.insert(id);
  queue_.push_back(std::move(message));
  // A notice that stays gives way to the newer one and comes back after it.
  if (!held_ && busy_) {
    auto shown = shownMessages_.value();
    const auto stays = [this](const CommonMessage& m) { return staying_.count(m.id) != 0; };
    if (!shown.empty() && std::all_of(shown.begin(), shown.end(), stays)) {
      // Put behind the new notice: if A stays and brief B arrives, the queue is B, A; B is shown
      // and A returns when B's time ends.
      for (auto& m : shown) queue_.push_back(std::move(m));
      shownMessages_.set({});
      busy_ = false;
    }
  }
  processQueue();
  return id;
}

void MessageQueue::processQueue() {
  if (held_ || busy_ || queue_.empty()) return;
  busy_ = true;
  // Notices that stay wait behind the brief ones.
  auto next = std::find_if(queue_.begin(), queue_.end(), [this](const CommonMessage& m) { return staying_.count(m.id) == 0; });
  if (next == queue_.end()) next = queue_.begin();
  auto message = std::move(*next);
  queue_.erase(next);
  const auto id = message.id;
  const auto duration = message.duration;
  auto shown = shownMessages_.value();
  shown.push_back(std::move(message));
  shownMessages_.set(std::move(shown));
  startTime(id, duration);
}

void MessageQueue::startTime(const QString& id, std::chrono::milliseconds duration) {
  if (covered_ || staying_.count(id) != 0) return;
  timersById_[id] = timers_.start(duration, [this, id] { removeMessage(id); });
}

void MessageQueue::setCovered(bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  const auto shown = shownMessages_.value();
  for (const auto& message : shown) {
    if (covered_) {
      // Dropping the timer forgets the time already run: a notice covered after two of its three
      // seconds later gets all three again.
      timersById_.erase(message.id);
    } else {
      startTime(message.id, message.duration);
    }
  }
}

void MessageQueue::removeMessage(const QString& id) {
  // Taken out before it is dropped: this may run inside the timer's own expiry.
  if (auto it = timersById_.find(id); it != timersById_.end()) {
    auto timer = std::move(it->second);
    timersById_.erase(it);
    timer.reset();
  }
  staying_.erase(id);
  auto shown = shownMessages_.value();
  std::erase_if(shown, [&id](const CommonMessage& m) { return m.id == id; });
  shownMessages_.set(std::move(shown));
  busy_ = false;
  processQueue();
}

void MessageQueue::cancelMessage(const QString& id) {
  std::erase_if(queue_, [&id](const CommonMessage& m) { return m.id == id; });
  const auto& shown = shownMessages_.get();
  // Only a shown notice may go through removeMessage(), which clears busy_; for a waiting one that
  // would put a second notice beside the one shown.
  if (std::any_of(shown.begin(), shown.end(), [&id](const CommonMessage& m) { return m.id == id; })) {
    removeMessage(id);
  } else {
    staying_.erase(id);
  }
}

bool MessageQueue::holds(const QString& id) {
  const auto same = [&id](const CommonMessage& m) { return m.id == id; };
  const auto& shown = shownMessages_.get();
  return std::any_of(queue_.begin(), queue_.end(), same) || std::any_of(shown.begin(), shown.end(), same);
}

void MessageQueue::setHeld(bool held) {
  if (held == held_) return;
  held_ = held;
  if (!held_) {
    processQueue();
    return;
  }
  auto shown = shownMessages_.value();
  if (shown.empty()) return;
  for (const auto& message : shown) timersById_.erase(message.id);
  // Walking backwards while pushing to the front keeps the order: A, B before a waiting C gives A,
  // B, C. Marks in staying_ are kept for the next showing.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) queue_.push_front(std::move(*it));
  shownMessages_.set({});
  busy_ = false;
}
