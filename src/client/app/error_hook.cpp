#include "app/error_hook.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <exception>

#include "base/outside_text.h"
#include "common/print.h"
#include "state/global_state.h"

namespace {

// Where the error escaped: the event and its receiver (the thrower's own frames
// are gone once the exception has left them).
QString whereOf(QObject* receiver, QEvent* event) {
  QString where = QStringLiteral("event ");
  if (event) {
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    where += name ? QString::fromLatin1(name) : QString::number(static_cast<int>(event->type()));
  }
  where += QStringLiteral(" to ");
  if (receiver) {
    where += QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty()) where += QStringLiteral(" \"") + receiver->objectName() + QStringLiteral("\"");
  } else {
    where += QStringLiteral("nothing");
  }
  return where;
}

void report(const QString& error, QObject* receiver, QEvent* event) {
  commonPrint().log(QStringLiteral("exception: ") + error + QStringLiteral(" stack: ") + whereOf(receiver, event),
                    LogLevel::warning);
  // Shown once per text: an error that recurs with every frame would otherwise
  // fill the notices. Shown from the event loop, never inside the delivery
  // (which may be a paint).
  static QSet<QString> shown;
  if (shown.contains(error)) return;
  shown.insert(error);
  // The log line above holds it whole; the notice quotes its opening.
  QTimer::singleShot(0, [shown = outside_text::cut(error)] { globalState().showNotifier(shown); });
}

}  // namespace

bool deliverGuarded(const std::function<bool()>& deliver, QObject* receiver, QEvent* event) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    report(QString::fromUtf8(e.what()), receiver, event);
  } catch (...) {
    report(QStringLiteral("unknown exception"), receiver, event);
  }
  return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded([&] { return QApplication::notify(receiver, event); }, receiver, event);
}
