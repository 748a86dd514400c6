#pragma once

// The one application object of the benchmark program: a widgets application
// (offscreen unless a platform is set) with the client's fonts and the stepped
// frame clock, made on first use and kept for the whole run.

#include <QApplication>

#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace bench {

inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "norvale_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole run
  Theme::registerFonts();
  frameClock().setManual(true);
}

}  // namespace bench
