#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

// Tests run with a real application object so timers, sockets and widgets work,
// and with the English texts loaded.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Let abandoned network replies finish their deferred clean-up before the
  // application object and its network threads go away.
  QElapsedTimer drain;
  drain.start();
  while (drain.elapsed() < 50) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return result;
}
