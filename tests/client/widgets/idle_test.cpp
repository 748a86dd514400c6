// A window at rest does no work: once a dialog has opened and its animation
// has ended, rounds of processed events lay nothing out and paint nothing.
// Counted in events, not in time.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <map>
#include <memory>
#include <optional>

#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/pop_scope.h"

namespace {

// Counts layout requests and paints of a widget and everything inside it.
class WorkCounter final : public QObject {
 public:
  explicit WorkCounter(QWidget* top) {
    top->installEventFilter(this);
    for (auto* child : top->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  int layoutRequests = 0;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++layoutRequests;
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One round of the event loop, as the running client turns it: posted events, then paints.
void turnEventLoop() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

struct DialogCase {
  const char* name;
  // Builds the dialog's content widget (shown through showCommonDialog).
  std::function<QWidget*()> build;
};

void PrintTo(const DialogCase& dialog, std::ostream* out) { *out << dialog.name; }

class DialogAtRestTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  void SetUp() override { frameClock().setManual(true); }
  void TearDown() override {
    navigator.reset();
    frameClock().pump(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  std::unique_ptr<Navigator> navigator;
};

QCoro::Task<> open(QWidget* context, QWidget* dialog) { co_await showCommonDialog<bool>(context, dialog); }

TEST_P(DialogAtRestTest, LaysOutAndPaintsNothingOnceOpen) {
  navigator = std::make_unique<Navigator>();
  navigator->resize(800, 600);
  auto* root = new QLabel(QStringLiteral("root"));
  navigator->setRoot(root);
  navigator->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));

  QWidget* dialog = GetParam().build();
  open(root, dialog);
  // The opening animation runs to its end, and the frame settles.
  frameClock().pump(500);
  for (int round = 0; round < 20; ++round) turnEventLoop();
  ASSERT_TRUE(Navigator::routeOf(dialog));
  QWidget* frame = Navigator::routeOf(dialog)->frame();
  ASSERT_TRUE(frame && frame->isVisible());

  WorkCounter counter(frame);
  for (int round = 0; round < 50; ++round) turnEventLoop();
  // A layout that asks for itself again shows as one request (and one paint) per round.
  EXPECT_EQ(counter.layoutRequests, 0) << GetParam().name;
  EXPECT_EQ(counter.paints, 0) << GetParam().name;

  // A real change still reaches the frame: a window of another size places the dialog anew.
  const QRect before = dialog->parentWidget()->geometry();
  navigator->resize(400, 300);
  for (int round = 0; round < 5; ++round) turnEventLoop();
  EXPECT_NE(dialog->parentWidget()->geometry(), before) << GetParam().name;
  EXPECT_GT(counter.paints, 0) << GetParam().name;
}

const DialogCase kDialogs[] = {
    // The frame every message uses (the start-up notice, the reset confirmation).
    {"common dialog",
     [] {
       auto* message = new QLabel(QStringLiteral("A notice long enough to wrap over a few lines of the dialog's box."));
       message->setWordWrap(true);
       return new CommonDialog(QStringLiteral("Notice"), message, {new TextButton(QStringLiteral("OK"))});
     }},
    // A dialog that a back request cannot close (the damaged-store question).
    {"dialog in a pop scope",
     [] {
       auto* dialog = new CommonDialog(QStringLiteral("Question"), new QLabel(QStringLiteral("Clear it?")),
                                       {new TextButton(QStringLiteral("No")), new TextButton(QStringLiteral("Yes"))});
       return new CommonPopScope(dialog, [] { return []() -> QCoro::Task<bool> { co_return false; }(); });
     }},
    // The dialogs that take input.
    {"input dialog", [] { return new InputDialog({.title = QStringLiteral("Name"), .value = QStringLiteral("x")}); }},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogAtRestTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
