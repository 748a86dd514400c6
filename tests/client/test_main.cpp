#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

namespace {

// Tests of one program share a process (ctest runs each program in a few
// shards): each test ends with the application-wide settings a fresh process has.
class FreshAfterEachTest final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    frameClock().setManual(false);
    theme().setBrightness(Brightness::light);
    theme().setTextScale(1.0);
    theme().setSeed(QColor::fromRgb(Theme::kDefaultSeed));
    theme().setVariant(SchemeVariant::content);
    theme().setPureBlack(false);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
  }
};

}  // namespace

// Tests run with a real application object so timers, sockets and widgets work,
// and with the English texts loaded.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshAfterEachTest);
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
