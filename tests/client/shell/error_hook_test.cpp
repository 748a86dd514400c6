/*
 * Checks the guard around event delivery: an exception thrown by a handler turns into a false
 * result, a logged warning and a notice, while ordinary results pass through. The fixture points
 * the process-wide print sink and message queue at its own members while a test runs. Log lines
 * then land in a vector the tests read back, and notices in a queue whose shown list can be
 * polled.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/error_hook.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "state/global_state.h"
#include "state/message_queue.h"

namespace {

// Throws from its handler of user events, as a faulty slot or handler would.
class ThrowingReceiver final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("boom in a handler");
    return QObject::event(event);
  }
};

class ErrorHook : public ::testing::Test {
 protected:
  void SetUp() override {
    commonPrint().setSink([this](const QString& line, LogLevel level) { lines.emplace_back(line, level); });
    globalState().setMessageQueue(&queue);
  }
  void TearDown() override {
    // Both globals refer to members of this fixture, so they are cleared before those members go;
    // a later print would otherwise write to a destroyed vector.
    commonPrint().setSink({});
    globalState().setMessageQueue(nullptr);
  }

  [[nodiscard]] bool shown(const QString& text) {
    for (const auto& message : queue.shownMessages().value())
      if (message.text == text) return true;
    return false;
  }

  std::vector<std::pair<QString, LogLevel>> lines;
  MessageQueue queue{eventLoopTimers()};
};

// The toolkit's delivery, through the real application object: the exception
// leaves the handler and the toolkit's frames and reaches the hook.
TEST_F(ErrorHook, AnExceptionThatEscapesAHandlerIsLoggedAndShownAndTheProcessGoesOn) {
  ThrowingReceiver receiver;
  receiver.setObjectName(QStringLiteral("thrower"));
  // The same error twice: the log must gain two warnings, the notices just one entry.
  for (int round = 0; round < 2; ++round) {
    QEvent event(QEvent::User);
    const bool handled = deliverGuarded([&] { return QCoreApplication::instance()->notify(&receiver, &event); },
                                        &receiver, &event);
    EXPECT_FALSE(handled);
  }
  std::vector<QString> warnings;
  for (const auto& [line, level] : lines)
    if (level == LogLevel::warning && line.contains(QStringLiteral("exception: "))) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 2U) << "each escape is logged";
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("exception: boom in a handler stack: event User to QObject \"thrower\"")))
      << warnings[0].toStdString();
  // The notice is polled while events run, since it need not be up when delivery returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("boom in a handler")); }, 5000))
      << "the error was not shown as a notice";
  // One more turn of the event loop lets a second notice, had one been queued, print its line
  // before the count.
  QCoreApplication::processEvents();
  int notices = 0;
  for (const auto& [line, level] : lines) notices += line.contains(QStringLiteral("message: boom in a handler")) ? 1 : 0;
  EXPECT_EQ(notices, 1) << "a recurring error is shown once";

  // Other events reach the receiver as before.
  QEvent other(QEvent::DynamicPropertyChange);
  // QObject::event does not handle this type and returns false, so the false here is the
  // receiver's own answer.
  EXPECT_FALSE(deliverGuarded([&] { return QCoreApplication::instance()->notify(&receiver, &other); }, &receiver, &other));
  EXPECT_EQ(warnings.size(), 2U);
}

// The hook lets every other result through unchanged.
TEST_F(ErrorHook, AnEventWithoutErrorGivesItsOwnResult) {
  QObject receiver;
  QEvent event(QEvent::None);
  EXPECT_TRUE(deliverGuarded([] { return true; }, &receiver, &event));
  EXPECT_FALSE(deliverGuarded([] { return false; }, &receiver, &event));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
