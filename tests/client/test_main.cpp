#include <QApplication>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

// Tests run with a real application object so timers, sockets and widgets work,
// and with the English texts loaded.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
