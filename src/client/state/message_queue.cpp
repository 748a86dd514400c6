#include "state/message_queue.h"

#include "common/print.h"
#include "common/utils.h"

MessageQueue::MessageQueue(OneShotTimers& timers, QObject* parent) : QObject(parent), timers_(timers) {}

MessageQueue::~MessageQueue() {
  timersById_.clear();
  queue_.clear();
}

QString MessageQueue::message(const QString& text, std::optional<MessageAction> actionState) {
  CommonMessage message;
  message.id = Utils::uuidV4();
  message.text = text;
  message.duration = CommonMessage::kDefaultDuration;
  message.actionState = std::move(actionState);
  auto id = message.id;
  queue_.push_back(std::move(message));
  commonPrint().log(QStringLiteral("message: ") + text);
  processQueue();
  return id;
}

void MessageQueue::processQueue() {
  if (busy_ || queue_.empty()) return;
  busy_ = true;
  auto message = std::move(queue_.front());
  queue_.pop_front();
  const auto id = message.id;
  const auto duration = message.duration;
  auto shown = shownMessages_.value();
  shown.push_back(std::move(message));
  shownMessages_.set(std::move(shown));
  timersById_[id] = timers_.start(duration, [this, id] { removeMessage(id); });
}

void MessageQueue::removeMessage(const QString& id) {
  // Taken out before it is dropped: this may run inside the timer's own expiry.
  if (auto it = timersById_.find(id); it != timersById_.end()) {
    auto timer = std::move(it->second);
    timersById_.erase(it);
    timer.reset();
  }
  auto shown = shownMessages_.value();
  std::erase_if(shown, [&id](const CommonMessage& m) { return m.id == id; });
  shownMessages_.set(std::move(shown));
  busy_ = false;
  processQueue();
}

void MessageQueue::cancelMessage(const QString& id) {
  std::erase_if(queue_, [&id](const CommonMessage& m) { return m.id == id; });
  if (timersById_.count(id) != 0) removeMessage(id);
}
