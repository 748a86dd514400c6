/*
 * Checks event dispatch through listeners that append a text for each callback to one shared list,
 * so a single comparison covers who was called, with what and in which order. Sent events reach
 * the listeners when drain() runs the Qt event loop, so each test sends, drains and then compares.
 * The cases cover ordering, malformed data, a listener list changed from inside a handler, and a
 * handler that throws.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <functional>

#include "core/event_manager.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

namespace {

// Records every call as "<name>:<handler>:<argument>".
class RecordingListener : public CoreEventListener {
 public:
  // The list is held by reference and shared between listeners, so it must outlive them; the tests
  // declare it first.
  RecordingListener(QString name, QStringList& calls) : name_(std::move(name)), calls_(calls) {}

  void onLog(const Log& log) override { record("log", log.payload); }
  // Name and value are joined without a separator, so "p" with 80 gives "p80"; an absent value
  // reads as 0.
  void onDelay(const Delay& delay) override { record("delay", delay.name + QString::number(delay.value.value_or(0))); }
  void onRequest(const TrackerInfo& info) override { record("request", info.id); }
  void onLoaded(const QString& name) override { record("loaded", name); }
  void onCrash(const QString& message) override {
    // Recorded before the hook runs, so the call stays in the list even when the hook throws.
    record("crash", message);
    if (onCrashHook) onCrashHook();
  }

  std::function<void()> onCrashHook;

 private:
  void record(const char* handler, const QString& argument) {
    calls_ << name_ + QLatin1Char(':') + QLatin1String(handler) + QLatin1Char(':') + argument;
  }
  QString name_;
  QStringList& calls_;
};

void drain() {
  // A pass handles what is pending and does not wait for more, so work posted during one pass gets
  // its turn in a later one.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

const char* kRequest = R"({"id":"c1","start":"2024-05-01T10:00:00Z","metadata":{},"chains":[],"rule":"MATCH","rulePayload":""})";

TEST(CoreEventManager, DispatchesLaterInOrderToListenersInOrder) {
  CoreEventManager manager;
  QStringList calls;
  RecordingListener a(QStringLiteral("A"), calls);
  RecordingListener b(QStringLiteral("B"), calls);

  // Sent before anyone listens: lost, also for listeners added later.
  manager.sendEvent({CoreEventType::loaded, "early"});
  // Dispatches the event while the listener list is still empty; without this it could still be
  // pending when A and B are added.
  drain();
  manager.addListener(&a);
  manager.addListener(&b);

  manager.sendEvent({CoreEventType::log, Json::parse(R"({"LogLevel":"error","Payload":"boom"})")});
  manager.sendEvent({CoreEventType::delay, Json::parse(R"({"name":"p","url":"u","value":80})")});
  manager.sendEvent({CoreEventType::request, Json::parse(kRequest)});
  manager.sendEvent({CoreEventType::crash, "socket done"});
  EXPECT_TRUE(calls.isEmpty()) << "dispatch happens after sendEvent returns";
  drain();
  EXPECT_EQ(calls, (QStringList{"A:log:boom", "B:log:boom", "A:delay:p80", "B:delay:p80", "A:request:c1",
                                "B:request:c1", "A:crash:socket done", "B:crash:socket done"}));
}

TEST(CoreEventManager, BadDataReachesNobodyAndLaterEventsGoOn) {
  CoreEventManager manager;
  QStringList calls;
  RecordingListener a(QStringLiteral("A"), calls);
  manager.addListener(&a);
  // Each entry fails in its own way: a log that is no object, a delay without its name, a number
  // as the loaded name, an object as the crash message.
  const CoreEvent bad[] = {
      {CoreEventType::log, "text instead of an object"},
      {CoreEventType::delay, Json::parse(R"({"url":"u"})")},
      {CoreEventType::loaded, 5},
      {CoreEventType::crash, Json::object()},
  };
  for (const auto& event : bad) manager.sendEvent(event);
  manager.sendEvent({CoreEventType::loaded, "next"});
  drain();
  EXPECT_EQ(calls, QStringList{"A:loaded:next"});
}

TEST(CoreEventManager, ListenersChangedByAHandler) {
  CoreEventManager manager;
  QStringList calls;
  RecordingListener a(QStringLiteral("A"), calls);
  RecordingListener b(QStringLiteral("B"), calls);
  RecordingListener c(QStringLiteral("C"), calls);
  manager.addListener(&a);
  manager.addListener(&b);
  // A removes B (which is not called any more) and adds C (called from the next event on).
  a.onCrashHook = [&] {
    manager.removeListener(&b);
    manager.addListener(&c);
    a.onCrashHook = nullptr;
  };
  manager.sendEvent({CoreEventType::crash, "one"});
  manager.sendEvent({CoreEventType::crash, "two"});
  drain();
  // During "one", A removes B before B's turn, and C, added in the same dispatch, is not called
  // yet. "two" then reaches A and C.
  EXPECT_EQ(calls, (QStringList{"A:crash:one", "A:crash:two", "C:crash:two"}));
}

TEST(CoreEventManager, AFailingHandlerDoesNotStopTheOthers) {
  CoreEventManager manager;
  QStringList calls;
  RecordingListener a(QStringLiteral("A"), calls);
  RecordingListener b(QStringLiteral("B"), calls);
  a.onCrashHook = [] { throw std::runtime_error("handler failed"); };
  manager.addListener(&a);
  manager.addListener(&b);
  manager.sendEvent({CoreEventType::crash, "x"});
  drain();
  EXPECT_EQ(calls, (QStringList{"A:crash:x", "B:crash:x"}));
}

}  // namespace
