#pragma once

// The one fan-out of kernel events: every event the kernel pushes, and the
// "socket done" crash event the bridge raises when the connection ends, reach
// the registered listeners through `coreEventManager()`.

#include <QObject>
#include <QString>
#include <deque>
#include <vector>

#include "models/core/action.h"

struct Delay;
struct Log;
struct TrackerInfo;

class CoreEventListener {
 public:
  virtual ~CoreEventListener() = default;
  virtual void onLog(const Log& log) = 0;
  virtual void onDelay(const Delay& delay) = 0;
  virtual void onRequest(const TrackerInfo& connection) = 0;
  virtual void onLoaded(const QString& providerName) = 0;
  virtual void onCrash(const QString& message) = 0;
};

class CoreEventManager : public QObject {
  Q_OBJECT

 public:
  // Tests make their own; the client uses `coreEventManager()`.
  CoreEventManager();
  ~CoreEventManager() override;

  // Queues the event; listeners get it from the event loop, one event at a time
  // and in the order sent, after this call has returned.
  void sendEvent(CoreEvent event);

  // Appends a listener (not owned). It must be removed before it is destroyed.
  void addListener(CoreEventListener* listener);
  // Removes one occurrence. A listener removed while an event is being
  // dispatched is not called for it any more.
  void removeListener(CoreEventListener* listener);

 private:
  void scheduleDispatch();
  void dispatchQueued();
  void dispatch(const CoreEvent& event);

  std::deque<CoreEvent> queue_;
  std::vector<CoreEventListener*> listeners_;
  bool scheduled_ = false;
};

CoreEventManager& coreEventManager();
