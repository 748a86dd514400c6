/*
 * Checks the path of a log line: it gets its [APP] prefix and goes to the console, and with its
 * level to a sink when one is set. The fixture swaps in a message handler that records console
 * lines. It restores the former handler afterwards, because handler and sink outlive a single
 * test.
 */
#include <QtConcurrent>
#include <QTest>
#include <gtest/gtest.h>

#include "common/print.h"

namespace {

struct Captured {
  QString line;
  LogLevel level;
  bool operator==(const Captured&) const = default;
};

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry a
// capture.
QStringList gConsole;

void captureConsole(QtMsgType, const QMessageLogContext&, const QString& message) { gConsole << message; }

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gConsole.clear();
    previous_ = qInstallMessageHandler(captureConsole);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    // The sinks set by the tests capture locals of the test body, so none may stay installed after
    // it.
    commonPrint().setSink({});
  }
  QtMessageHandler previous_ = nullptr;
};

TEST_F(PrintTest, BeforeASinkLinesReachTheConsoleOnly) {
  commonPrint().log("started");
  EXPECT_EQ(gConsole, QStringList{"[APP] started"});
}

TEST_F(PrintTest, SinkGetsThePrefixedLineWithItsLevel) {
  std::vector<Captured> sunk;
  commonPrint().setSink([&](const QString& line, LogLevel level) { sunk.push_back({line, level}); });
  commonPrint().log("plain");
  commonPrint().log("careful", LogLevel::warning);
  const std::vector<Captured> expected{{"[APP] plain", LogLevel::info}, {"[APP] careful", LogLevel::warning}};
  EXPECT_EQ(sunk, expected);
  EXPECT_EQ(gConsole, (QStringList{"[APP] plain", "[APP] careful"}));
}

TEST_F(PrintTest, LinesFromAWorkerThreadReachTheSinkOnTheMainThread) {
  std::vector<Captured> sunk;
  QThread* sinkThread = nullptr;
  commonPrint().setSink([&](const QString& line, LogLevel level) {
    sunk.push_back({line, level});
    sinkThread = QThread::currentThread();
  });
  // The line has been logged once waitForFinished returns, but the sink may get it later, so
  // qWaitFor processes events until it arrives.
  QtConcurrent::run([] { commonPrint().log("from worker", LogLevel::error); }).waitForFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sunk.size() == std::size_t{1}; }, 5000))
      << "sunk.size(): " << sunk.size() << ", awaited " << std::size_t{1};
  EXPECT_EQ(sunk.front(), (Captured{"[APP] from worker", LogLevel::error}));
  EXPECT_EQ(sinkThread, QThread::currentThread());
}

}  // namespace
