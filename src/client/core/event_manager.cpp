/*
 * Queues kernel events and hands them to the registered listeners from the event loop. sendEvent
 * appends to queue_ and arms a zero-delay timer; dispatchQueued takes the front event off, arms
 * the timer again if more wait, and passes the event to dispatch, which parses it and calls the
 * listeners. Nothing here locks, so the queue and the listener list rely on use from one thread.
 */
#include "core/event_manager.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>

#include "common/print.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

namespace {

QString typeText(CoreEventType type) { return QString::fromStdString(enumText(type)); }

}  // namespace

CoreEventManager::CoreEventManager() = default;
CoreEventManager::~CoreEventManager() = default;

CoreEventManager& coreEventManager() {
  static CoreEventManager instance;
  return instance;
}

void CoreEventManager::sendEvent(CoreEvent event) {
  queue_.push_back(std::move(event));
  scheduleDispatch();
}

// Duplicates are kept: a listener added twice is called twice for an event.
void CoreEventManager::addListener(CoreEventListener* listener) { listeners_.push_back(listener); }

void CoreEventManager::removeListener(CoreEventListener* listener) {
  const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void CoreEventManager::scheduleDispatch() {
  // Three events sent in a row start one timer; dispatchQueued then starts the next one for the
  // two left.
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] { dispatchQueued(); });
}

void CoreEventManager::dispatchQueued() {
  // Cleared first, so that the call below or a handler that sends an event can arm a new timer.
  scheduled_ = false;
  // One event per turn of the event loop, so handlers' own work interleaves.
  if (queue_.empty()) return;
  const CoreEvent event = std::move(queue_.front());
  queue_.pop_front();
  // Armed before the handlers run, so the waiting events do not depend on how dispatch ends.
  if (!queue_.empty()) scheduleDispatch();
  dispatch(event);
}

void CoreEventManager::dispatch(const CoreEvent& event) {
  // Read the data once by the event's type; each listener gets its own copy.
  std::function<void(CoreEventListener*)> deliver;
  try {
    switch (event.type) {
      case CoreEventType::log:
        deliver = [log = Log::fromJson(event.data)](auto* l) { l->onLog(log); };
        break;
      case CoreEventType::delay:
        deliver = [delay = Delay::fromJson(event.data)](auto* l) { l->onDelay(delay); };
        break;
      case CoreEventType::request:
        deliver = [info = TrackerInfo::fromJson(event.data)](auto* l) { l->onRequest(info); };
        break;
      case CoreEventType::loaded:
        deliver = [name = jsonio::read<QString>(event.data)](auto* l) { l->onLoaded(name); };
        break;
      case CoreEventType::crash:
        deliver = [text = jsonio::read<QString>(event.data)](auto* l) { l->onCrash(text); };
        break;
    }
  } catch (const JsonReadError& e) {
    // Data of the wrong shape reaches no listener; later events go on.
    commonPrint().log(QStringLiteral("Dropped kernel event %1: %2")
                          .arg(typeText(event.type), QString::fromUtf8(e.what())),
                      LogLevel::warning);
    // deliver is still empty here; calling it would throw std::bad_function_call.
    return;
  }

  // Listeners added by a handler get the next event; removed ones are skipped.
  const auto listeners = listeners_;
  for (auto* listener : listeners) {
    // Looked up in the live list before the call, because an earlier handler may have removed and
    // destroyed this listener, which leaves a dangling pointer in the copy.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    // Caught per listener, so one failing handler does not keep the event from the next.
    try {
      deliver(listener);
    } catch (const std::exception& e) {
      commonPrint().log(QStringLiteral("Kernel event handler failed on %1: %2")
                            .arg(typeText(event.type), QString::fromUtf8(e.what())),
                        LogLevel::warning);
    }
  }
}
