/*
 * Exercises the coroutine helpers: retrying, time limits, completers, detached tasks, waiting for
 * a signal and fetching a worker's result. Small tasks that return, sleep or throw serve as input,
 * and the tests drive the event loop through QCoro::waitFor, awaitTask or QTest waits. Between
 * those calls no timer can fire, which lets a test look at a task while it is still suspended.
 * Tests that outlast a time limit share the counter gLateFinished and reset it before they start
 * their task.
 */
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <stdexcept>

#include "await_task.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/print.h"
#include "common/retry.h"
#include "common/with_timeout.h"
#include "common/worker_result.h"

namespace {

using namespace std::chrono_literals;

QCoro::Task<int> valueNow(int value) { co_return value; }

// Late tasks still run after a time limit gave up on them; tests wait for them
// so that nothing is left running at exit.
int gLateFinished = 0;

// The counter goes up after the sleep, so a test can tell whether the task has already come to its
// end.
QCoro::Task<int> valueLater(int value, std::chrono::milliseconds after) {
  co_await QCoro::sleepFor(after);
  ++gLateFinished;
  co_return value;
}

QCoro::Task<> sleepLater(std::chrono::milliseconds after) {
  co_await QCoro::sleepFor(after);
  ++gLateFinished;
}

// The error is thrown after a suspension, so it has to travel through the task to whoever awaits
// it.
QCoro::Task<int> failLater(std::chrono::milliseconds after) {
  co_await QCoro::sleepFor(after);
  throw std::runtime_error("broken");
}

TEST(RetryTest, RetriesAtMostThreeTimes) {
  struct Case {
    const char* name;
    std::vector<int> results;  // what the task yields on each try
    int expected;
    int tries;
  };
  // In the first case the three tries use up the three zeros. The last zero is returned although
  // the condition still holds, and the 5 is never read.
  const Case cases[] = {
      {"condition stays true: third result", {0, 0, 0, 5}, 0, 3},
      {"second try succeeds", {0, 7, 9}, 7, 2},
      {"first try succeeds", {3}, 3, 1},
  };
  for (const auto& c : cases) {
    int tries = 0;
    // tries is both the index of the next result and the count of calls, so it ends as the number
    // of tries made.
    auto task = retry([](const int& value) { return value == 0; },
                      [&]() -> QCoro::Task<int> { return valueNow(c.results[tries++]); }, 1ms);
    EXPECT_EQ(QCoro::waitFor(task), c.expected) << c.name;
    EXPECT_EQ(tries, c.tries) << c.name;
  }
}

TEST(RetryTest, NoWaitWhenTheFirstResultIsGood) {
  // A task that completes at once leaves nothing to wait for.
  auto task = retry([](const int&) { return false; }, [] { return valueNow(1); }, 10s);
  // Nothing has run the event loop yet, so the task can be ready only if retry skipped the 10 s
  // delay.
  EXPECT_TRUE(task.isReady());
  // A retried one waits between tries.
  int tries = 0;
  auto waiting = retry([](const int&) { return true; }, [&] { ++tries; return valueNow(1); }, 1ms);
  // The first try has already run inside the call to retry, and the task now sits in its 1 ms
  // delay. The other two tries need the event loop, which waitFor runs below.
  EXPECT_FALSE(waiting.isReady());
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(QCoro::waitFor(waiting), 1);
  EXPECT_EQ(tries, 3);
}

TEST(RetryTest, ErrorsReachTheCaller) {
  int tries = 0;
  // The condition would ask for another try whatever the value, yet a thrown error ends the
  // retrying after a single try.
  auto task = retry([](const int&) { return true; }, [&] { ++tries; return failLater(1ms); }, 1ms);
  EXPECT_TRUE(failsWith<std::runtime_error>(std::move(task)));
  EXPECT_EQ(tries, 1);
}

TEST(WithTimeoutTest, AResultInTimeWinsAndTheCleanupStillRuns) {
  int cleanups = 0;
  // The result is due after 5 ms, well under the 40 ms limit, so the fallback of -1 stays unused.
  // The cleanup has not run when the result arrives; it follows later on the event loop.
  auto task = withTimeout(valueLater(42, 5ms), TimeLimit<int>{.onTimeout = [] { return -1; },
                                                               .onCleanup = [&] { ++cleanups; },
                                                               .limit = 40ms,
                                                               .cleanupDelay = 10ms});
  EXPECT_EQ(QCoro::waitFor(task), 42);
  EXPECT_EQ(cleanups, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cleanups == 1; }, 5000))
      << "cleanups: " << cleanups << ", awaited " << 1;
}

TEST(WithTimeoutTest, ALateResultGivesTheFallback) {
  int cleanups = 0;
  gLateFinished = 0;
  // The limit of 5 ms passes long before the task's 50 ms, so the fallback supplies the value.
  auto task = withTimeout(valueLater(42, 50ms), TimeLimit<int>{.onTimeout = [] { return -1; },
                                                                .onCleanup = [&] { ++cleanups; },
                                                                .limit = 5ms,
                                                                .cleanupDelay = 10ms});
  EXPECT_EQ(QCoro::waitFor(task), -1);
  // A count of zero shows that the fallback arrived without waiting for the slow task to finish.
  EXPECT_EQ(gLateFinished, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cleanups == 1; }, 5000))
      << "cleanups: " << cleanups << ", awaited " << 1;
  // The late result is dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gLateFinished == 1; }, 5000))
      << "gLateFinished: " << gLateFinished << ", awaited " << 1;
}

TEST(WithTimeoutTest, WithoutAFallbackTheTimeoutIsAnError) {
  gLateFinished = 0;
  // With no onTimeout there is no value to give, so the caller gets a TimeoutError instead.
  auto task = withTimeout(valueLater(1, 50ms), TimeLimit<int>{.limit = 5ms});
  EXPECT_TRUE(failsWith<TimeoutError>(std::move(task)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gLateFinished == 1; }, 5000))
      << "gLateFinished: " << gLateFinished << ", awaited " << 1;
}

TEST(WithTimeoutTest, AnErrorInTimeReachesTheCaller) {
  // The failure comes after 1 ms with a limit of 1 s. The fallback must not hide it behind a 0.
  auto task = withTimeout(failLater(1ms), TimeLimit<int>{.onTimeout = [] { return 0; }, .limit = 1s});
  EXPECT_TRUE(failsWith<std::runtime_error>(std::move(task)));
}

TEST(WithTimeoutTest, VoidTasks) {
  bool fellBack = false;
  gLateFinished = 0;
  // A void task has no value to compare, so the fallback leaves its mark in a flag.
  auto task = withTimeout(sleepLater(50ms), TimeLimit<void>{.onTimeout = [&] { fellBack = true; }, .limit = 5ms});
  QCoro::waitFor(task);
  EXPECT_TRUE(fellBack);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gLateFinished == 1; }, 5000))
      << "gLateFinished: " << gLateFinished << ", awaited " << 1;
}

TEST(CompleterTest, FirstCompletionWins) {
  Completer<QString> completer;
  // This future is taken before completion and another one after it; both must give the first
  // value.
  auto waiting = completer.future();
  EXPECT_FALSE(completer.isCompleted());
  EXPECT_TRUE(completer.complete("first"));
  EXPECT_FALSE(completer.complete("second"));
  // safeComplete follows the same rule as complete: it reports false and changes nothing once a
  // result is set.
  EXPECT_FALSE(completer.safeComplete());
  EXPECT_EQ(QCoro::waitFor(waiting), "first");
  EXPECT_EQ(QCoro::waitFor(completer.future()), "first");  // after completion too
}

TEST(CompleterTest, SafeCompleteGivesTheEmptyValue) {
  Completer<QString> completer;
  const auto copy = completer;  // copies share the result
  EXPECT_TRUE(completer.safeComplete());
  EXPECT_TRUE(copy.isCompleted());
  EXPECT_EQ(QCoro::waitFor(copy.future()), QString());
}

TEST(CompleterTest, ErrorsAndVoid) {
  Completer<int> failing;
  failing.completeError(std::make_exception_ptr(std::runtime_error("no")));
  EXPECT_TRUE(failsWith<std::runtime_error>(failing.future()));

  Completer<void> done;
  auto waiting = done.future();
  done.complete();
  QCoro::waitFor(waiting);
  EXPECT_TRUE(done.isCompleted());
}

// A task nobody awaits still reports how it failed.
TEST(RunDetachedTest, AnErrorOfATaskNobodyAwaitsIsLogged) {
  std::vector<std::pair<QString, LogLevel>> lines;
  // The sink writes into a local vector, so it must be taken out again before the test returns.
  commonPrint().setSink([&](const QString& line, LogLevel level) { lines.emplace_back(line, level); });
  Completer<int> gate;
  bool finished = false;
  // The completer is passed as a parameter and not captured. A coroutine keeps its parameters in
  // its own frame, while captures live in the lambda object, which is gone by the time the task
  // resumes.
  runDetached([](Completer<int> g) -> QCoro::Task<int> {
    const int value = co_await g.future();
    throw std::runtime_error("kernel missing " + std::to_string(value));
  }(gate), QStringLiteral("The kernel session"));
  runDetached([](Completer<int> g, bool& done) -> QCoro::Task<> {
    co_await g.future();
    done = true;
  }(gate, finished), QStringLiteral("Quiet"));
  // Both tasks are suspended on the gate until now. The 7 passes through it into the error text,
  // and the wait of 0 ms gives the event loop a chance to run what is pending.
  gate.complete(7);
  QTest::qWait(0);
  commonPrint().setSink({});
  EXPECT_TRUE(finished);
  // One line for two tasks: the one that ended well logs nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, QStringLiteral("[APP] The kernel session failed: kernel missing 7"));
  EXPECT_EQ(lines[0].second, LogLevel::error);
}

TEST(WaitForSignalTest, TheSignalTheLimitOrTheEndOfTheSender) {
  QObject sender;
  // The wait is set up before the name changes, since a signal sent earlier would be missed. The
  // result is true for the signal and false for the limit or the end of the sender.
  auto inTime = waitForSignal(&sender, &QObject::objectNameChanged, 10s);
  sender.setObjectName(QStringLiteral("a"));
  EXPECT_TRUE(awaitTask(inTime));
  EXPECT_FALSE(awaitTask(waitForSignal(&sender, &QObject::objectNameChanged, 1ms)));
  auto doomed = std::make_unique<QObject>();
  auto ended = waitForSignal(doomed.get(), &QObject::objectNameChanged, 10s);
  doomed.reset();
  EXPECT_FALSE(awaitTask(ended));
}

// The signal and the limit fall due in one pass of the event loop (the loop
// is held until both are due): the wait takes the signal, and neither the
// late limit nor a later signal reaches the wait that has ended.
TEST(WaitForSignalTest, ASignalRightBeforeTheLimitReachesNoWaitThatHasEnded) {
  QObject sender;
  auto wait = waitForSignal(&sender, &QObject::objectNameChanged, 50ms);
  QTimer::singleShot(10ms, &sender, [&sender] { sender.setObjectName(QStringLiteral("just in time")); });
  // Blocking the thread keeps both timers from firing. After 100 ms the 10 ms rename and the 50 ms
  // limit are both overdue when the loop runs next.
  QThread::msleep(100);
  EXPECT_TRUE(awaitTask(wait));
  sender.setObjectName(QStringLiteral("after the wait"));
  QTest::qWait(0);
}

// A worker's large result reaches the awaiting thread without a copy, and a
// worker's exception reaches the caller.
struct Counted {
  // Counts the copies on the way from the first object to this one. Moves carry the count along
  // unchanged, so 0 at the end proves that the value was only moved.
  int copies = 0;
  Counted() = default;
  Counted(const Counted& other) : copies(other.copies + 1) {}
  Counted(Counted&&) noexcept = default;
  // Assignment continues the source's count, not its own: assigning from an object with 1 copy
  // gives 2.
  Counted& operator=(const Counted& other) {
    copies = other.copies + 1;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
};

TEST(WorkerResultTest, TheResultIsTakenNotCopiedAndAnExceptionArrives) {
  auto taking = takeWorkerResult(QtConcurrent::run([] { return Counted(); }));
  EXPECT_EQ(awaitTask(taking).copies, 0);
  // The return type is spelled out because a body that only throws would be deduced as void. The
  // check asks for some exception, not for a particular type.
  auto failing = takeWorkerResult(QtConcurrent::run([]() -> int { throw std::runtime_error("no"); }));
  EXPECT_ANY_THROW(awaitTask(failing));
}

}  // namespace
