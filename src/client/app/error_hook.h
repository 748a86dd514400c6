#pragma once

// The error hook: an exception that escapes the receiver of an event (a slot
// of a queued call, a timer, an event handler, a paint) is logged at warning
// level as "exception: <error> stack: <where>" and shown as a notice, and the
// process goes on instead of ending.

#include <QApplication>
#include <functional>

class QEvent;
class QObject;

// Runs `deliver` (the toolkit's own delivery of `event` to `receiver`); an
// exception that escapes it is reported as above and the event counts as not
// handled.
bool deliverGuarded(const std::function<bool()>& deliver, QObject* receiver, QEvent* event);

// The client's application object, with the error hook around every delivery.
class GuardedApplication final : public QApplication {
  Q_OBJECT

 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
