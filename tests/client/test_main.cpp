#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

#include "l10n/app_localizations.h"
#include "widgets/effects/state_layer.h"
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
    StateLayer::forgetLastInput();
  }
};

// A Qt Test check (QVERIFY, QCOMPARE, QTRY_*) outside a Qt Test run fails no
// GoogleTest test: it records its failure where nobody reads it and returns
// from the test. Such a failure fails the program and names the first test
// that made it; the checks to use are GoogleTest's, with QTest::qWaitFor to wait.
class QtTestChecksFail final : public ::testing::EmptyTestEventListener {
 public:
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (failed_ || !QTest::currentTestFailed()) return;
    failed_ = true;
    std::fprintf(
        stderr,
        "[  FAILED  ] %s.%s: a Qt Test check failed (QVERIFY/QCOMPARE/QTRY_* fail no GoogleTest "
        "test; use ASSERT_TRUE(QTest::qWaitFor(...)))\n",
        info.test_suite_name(), info.name());
  }

  bool failed_ = false;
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
  auto* qtTestChecks = new QtTestChecksFail;
  ::testing::UnitTest::GetInstance()->listeners().Append(qtTestChecks);
  int result = RUN_ALL_TESTS();
  if (qtTestChecks->failed()) result = 1;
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
