#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "manager/status_manager.h"
#include "providers/app_state_cells.h"
#include "providers/state_fixture.h"
#include "state/message_queue.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/notice/notice_room.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/theme/theme.h"

namespace {

using std::chrono::milliseconds;

class StatusTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    root_ = std::make_unique<QWidget>();
    root_->resize(900, 600);
    // As the window stacks them: the notices' room above the page.
    auto* column = new QVBoxLayout(root_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    room_ = new NoticeRoom(root_.get());
    page_ = new QWidget(root_.get());
    column->addWidget(room_);
    column->addWidget(page_, 1);
    queue_ = std::make_unique<MessageQueue>(clock_);
    status_ = new StatusManager(*queue_, root_.get(), room_, page_);
    // Notices wait until the window is on screen.
    EXPECT_TRUE(queue_->held());
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !queue_->held(); }));
  }
  void TearDown() override {
    root_.reset();
    queue_.reset();
    StateTest::TearDown();
  }
  [[nodiscard]] QString shown() const { return status_->toast() ? status_->toast()->message().text : QString(); }

  std::unique_ptr<QWidget> root_;
  NoticeRoom* room_ = nullptr;
  QWidget* page_ = nullptr;
  std::unique_ptr<MessageQueue> queue_;
  StatusManager* status_ = nullptr;
};

TEST_F(StatusTest, ToastsFollowEachOtherEveryThreeSeconds) {
  queue_->message("first");
  queue_->message("second");
  EXPECT_EQ(shown(), "first");
  clock_.advance(milliseconds(2999));
  EXPECT_EQ(shown(), "first");
  clock_.advance(milliseconds(1));
  EXPECT_EQ(shown(), "second");
  clock_.advance(milliseconds(3000));
  EXPECT_EQ(shown(), "");
}

TEST_F(StatusTest, SwipingAwayShowsTheNextAtOnceAndTheOldTimerNeverFires) {
  queue_->message("first");
  queue_->message("second");
  queue_->message("third");
  clock_.advance(milliseconds(1000));
  auto* toast = status_->toast();
  ASSERT_NE(toast, nullptr);
  const QPoint at(20, toast->height() / 2);
  QTest::mousePress(toast, Qt::LeftButton, {}, at);
  QTest::mouseMove(toast, at + QPoint(40, 0));
  QTest::mouseRelease(toast, Qt::LeftButton, {}, at + QPoint(40, 0));
  EXPECT_EQ(shown(), "first") << "a short drag keeps the toast";
  QTest::mousePress(toast, Qt::LeftButton, {}, at);
  QTest::mouseMove(toast, at + QPoint(200, 0));
  QTest::mouseRelease(toast, Qt::LeftButton, {}, at + QPoint(200, 0));
  EXPECT_EQ(shown(), "second");
  // The first message's timer (due at 3000) is gone: "second" keeps its own 3 s.
  clock_.advance(milliseconds(2500));
  EXPECT_EQ(shown(), "second");
  clock_.advance(milliseconds(500));
  EXPECT_EQ(shown(), "third");
}

TEST_F(StatusTest, ActionRemovesTheToastBeforeItsCallbackRuns) {
  QString seenDuringAction = "unset";
  queue_->message("with action", MessageAction{"Undo", [&] { seenDuringAction = shown(); }});
  queue_->message("next");
  ASSERT_NE(status_->toast(), nullptr);
  auto* button = status_->toast()->actionButton();
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(seenDuringAction, "next");
  EXPECT_EQ(shown(), "next");
  EXPECT_EQ(status_->toast()->actionButton(), nullptr);
}

TEST_F(StatusTest, ToastWidthIsCappedAndFollowsNarrowWindows) {
  root_->show();
  queue_->message(QString("long ").repeated(200));
  auto* toast = status_->toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->width(), 500);
  const int threeLines = toast->height();
  root_->resize(380, 600);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(toast->width(), 380 - 24);
  // A longer text takes more lines, up to the room the window has; only what
  // would not fit in the window at all is cut, with an ellipsis.
  queue_->cancelMessage(toast->message().id);
  queue_->message(QString("long ").repeated(400));
  EXPECT_GT(status_->toast()->sizeFor(500, 600).height(), threeLines);
  EXPECT_LE(status_->toast()->sizeFor(500, 600).height(), 600);
  EXPECT_LE(status_->toast()->sizeFor(500, 200).height(), 200);
  status_->toast()->setFixedSize(status_->toast()->sizeFor(500, 200));
  EXPECT_TRUE(status_->toast()->shownLines().back().endsWith(QChar(0x2026)));
}

// The notices that tell the user what to do are shown whole, wrapped in the
// notice, at the narrowest window and the largest text: Russian and Japanese
// at 380 px, English at 420 px. The last line says what to do; no "…".
TEST_F(StatusTest, NoticesThatSayWhatToDoAreShownWhole) {
  frameClock().setManual(true);
  theme().setTextScale(1.4);
  const struct {
    const char* language;
    int width;
  } windows[] = {{"ru", 380}, {"ja", 380}, {"zh_CN", 380}, {"en", 420}};
  for (const auto& window : windows) {
    SCOPED_TRACE(window.language);
    for (const auto& language : language_sight::languages())
      if (language.name == std::string(window.language)) AppLocalizations::load(language.locale);
    root_->resize(window.width, 600);
    QCoreApplication::sendPostedEvents();
    for (const char* key : {"kernelLost", "systemProxyNotSet"}) {
      SCOPED_TRACE(key);
      const QString text = AppLocalizations::messageForKey(QString::fromLatin1(key));
      const bool withAction = key == std::string("kernelLost");
      const auto id = queue_->message(text, withAction ? std::optional(MessageAction{AppLocalizations::current().start(), [] {}})
                                                       : std::nullopt);
      // The notice's area has grown to it.
      frameClock().pump(150);
      auto* toast = status_->toast();
      ASSERT_NE(toast, nullptr);
      ASSERT_EQ(toast->message().text, text);
      const QStringList lines = toast->shownLines();
      QString joined = lines.join(QString());
      QString whole = text;
      joined.remove(QLatin1Char(' '));
      whole.remove(QLatin1Char(' '));
      EXPECT_EQ(joined, whole) << "cut: " << lines.join(QLatin1Char('|')).toStdString();
      EXPECT_FALSE(lines.join(QString()).contains(QChar(0x2026)));
      // Every line is as wide as it is drawn, clear of the buttons beside
      // it, and the card is inside the window.
      const QFontMetrics metrics(theme().font(TextRole::labelLarge));
      int right = toast->closeButton()->geometry().left();
      if (toast->actionButton() && !toast->actionBelow()) right = toast->actionButton()->geometry().left();
      for (const QString& line : lines)
        EXPECT_LE(theme().apInt(16) + metrics.horizontalAdvance(line), right) << line.toStdString();
      EXPECT_GE(toast->height(), static_cast<int>(lines.size()) * metrics.lineSpacing());
      const QRect inWindow(toast->mapTo(root_.get(), QPoint()), toast->size());
      EXPECT_TRUE(root_->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " " << inWindow.width()
                                                    << "x" << inWindow.height();
      EXPECT_TRUE(status_->toastArea()->isVisible());
      EXPECT_EQ(status_->toastArea()->size(), toast->size()) << "the notice is cut by its area";
      if (toast->actionButton()) {
        EXPECT_TRUE(toast->rect().contains(toast->actionButton()->geometry()));
      }
      queue_->cancelMessage(id);
    }
  }
  frameClock().setManual(false);
}

TEST_F(StatusTest, LoadingCardOnlyInTheMobileView) {
  frameClock().setManual(true);
  root_->show();
  struct Case {
    double width;
    bool loading;
    bool visible;
  };
  for (const auto& c : {Case{500, true, true}, Case{500, false, false}, Case{1200, true, false}}) {
    viewSizeProvider().set(QSizeF(c.width, 700));
    loadingProvider().set(c.loading);
    clock_.advance(milliseconds(2000));
    frameClock().pump(100);
    if (c.visible) {
      // Half-way in from the right edge.
      ASSERT_TRUE(status_->loading() && status_->loading()->isVisible());
      EXPECT_GT(status_->loading()->geometry().right(), root_->width() - 12);
    }
    frameClock().pump(200);
    EXPECT_EQ(status_->loading() && status_->loading()->isVisible(), c.visible) << c.width << " " << c.loading;
    if (c.visible) {
      EXPECT_EQ(status_->loading()->geometry().right(), root_->width() - 12 - 1);
    }
  }
  frameClock().setManual(false);
}

TEST_F(StatusTest, ToastAreaFollowsItsContentsSizeOverATenthOfASecond) {
  frameClock().setManual(true);
  root_->show();
  queue_->message("short");
  queue_->message(QString("long ").repeated(200));
  const QSize small = status_->toast()->size();
  // The first toast grows in from nothing.
  frameClock().advance(50);
  const QSize growing = status_->toastArea()->size();
  EXPECT_GT(growing.width(), 0);
  EXPECT_LT(growing.width(), small.width());
  frameClock().advance(50);
  EXPECT_EQ(status_->toastArea()->size(), small);

  // The next, larger toast: the area moves from the old size to the new one.
  queue_->cancelMessage(status_->toast()->message().id);
  const QSize large = status_->toast()->size();
  ASSERT_GT(large.height(), small.height());
  frameClock().advance(50);
  const QSize between = status_->toastArea()->size();
  EXPECT_GT(between.height(), small.height());
  EXPECT_LT(between.height(), large.height());
  EXPECT_EQ(status_->toastArea()->geometry().right(), root_->width() - 12 - 1) << "aligned to the end edge";
  frameClock().advance(50);
  EXPECT_EQ(status_->toastArea()->size(), large);

  // The last toast goes: the area shrinks away and hides.
  queue_->cancelMessage(status_->toast()->message().id);
  frameClock().advance(100);
  EXPECT_FALSE(status_->toastArea()->isVisible());
  frameClock().setManual(false);
}

// A notice takes its room above the page, which gives that height up while it
// shows and takes it back after: the card lies over no part of the page.
TEST_F(StatusTest, ANoticeTakesRoomAboveThePage) {
  frameClock().setManual(true);
  const auto id = queue_->message(QString("long ").repeated(100), MessageAction{"Start", [] {}},
                                  MessageQueue::Stay::untilDismissed);
  frameClock().pump(150);
  auto* toast = status_->toast();
  ASSERT_NE(toast, nullptr);
  const QRect card(toast->mapTo(root_.get(), QPoint()), toast->size());
  EXPECT_FALSE(card.intersects(page_->geometry())) << "the notice lies over the page";
  EXPECT_EQ(page_->geometry().top(), room_->height());
  EXPECT_EQ(page_->height(), root_->height() - room_->height());
  EXPECT_GE(room_->height(), toast->height());
  const QPointer<Toast> gone(toast);
  queue_->cancelMessage(id);
  frameClock().pump(150);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull()) << "the closed card is kept";
  EXPECT_EQ(room_->height(), 0);
  EXPECT_EQ(page_->geometry(), root_->rect()) << "the page did not get its room back";
  frameClock().setManual(false);
}

// The window narrowed or widened, or the text scale changed, while a notice
// shows: the card takes its new height and the room follows it, so the page
// covers no part of the card (its last lines and its Start) nor the card the page.
TEST_F(StatusTest, ANoticesRoomFollowsTheWindowAndTheTextWhileItShows) {
  frameClock().setManual(true);
  queue_->message(QString("long ").repeated(30), MessageAction{"Start", [] {}},
                  MessageQueue::Stay::untilDismissed);
  frameClock().pump(150);
  struct Step {
    const char* what;
    int width;
    double scale;
  };
  const Step steps[] = {{"narrowed", 380, 1.0},     {"widened", 900, 1.0},
                        {"narrowed again", 380, 1.0}, {"a larger text", 380, 1.4},
                        {"a smaller text", 380, 1.0},  {"widened with a large text", 900, 1.4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    theme().setTextScale(s.scale);
    root_->resize(s.width, 600);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    frameClock().pump(150);
    QCoreApplication::sendPostedEvents();
    Toast* toast = status_->toast();
    ASSERT_NE(toast, nullptr);
    const QRect card(toast->mapTo(root_.get(), QPoint()), toast->size());
    EXPECT_EQ(toast->size(), toast->sizeFor(s.width - 24, 600)) << "the card kept its old size";
    EXPECT_LE(card.bottom(), page_->geometry().top()) << "the page covers the card's foot";
    EXPECT_TRUE(room_->geometry().contains(card)) << "the card is cut by its room";
    const QRect action(toast->actionButton()->mapTo(root_.get(), QPoint()),
                       toast->actionButton()->size());
    EXPECT_TRUE(card.contains(action));
    EXPECT_EQ(page_->geometry().bottom(), root_->rect().bottom());
  }
  theme().setTextScale(1.0);
  frameClock().setManual(false);
}

// Where the keyboard goes when the notice that holds it goes: back to the part
// it came from, else to the page's first stop; after an action that names a
// part that shows it, there.
TEST_F(StatusTest, TheKeyboardLeavesAClosingNoticeForWhereItCameFrom) {
  frameClock().setManual(true);
  root_->activateWindow();
  QApplication::setActiveWindow(root_.get());
  auto* column = new QVBoxLayout(page_);
  auto* first = new QPushButton("first", page_);
  auto* came = new QPushButton("came from", page_);
  auto* target = new QPushButton("shows the start", page_);
  for (QWidget* w : {first, came, target}) {
    column->addWidget(w);
    w->show();
  }
  markActionTarget(target, QStringLiteral("switch"));
  struct Case {
    const char* how;
    bool cameFromGone;
    QString focusAfter;
    std::function<void(Toast*)> end;
    QPushButton* expected;
  };
  const Case cases[] = {
      {"Escape", false, {}, [](Toast* t) { QTest::keyClick(t->closeButton(), Qt::Key_Escape); }, came},
      {"the close control", false, {}, [](Toast* t) { QTest::keyClick(t->closeButton(), Qt::Key_Return); }, came},
      {"an action without a part of its own", false, {},
       [](Toast* t) { QTest::keyClick(t->actionButton(), Qt::Key_Return); }, came},
      {"an action that names the part that shows it", false, QStringLiteral("switch"),
       [](Toast* t) { QTest::keyClick(t->actionButton(), Qt::Key_Return); }, target},
      {"an action whose part is not on the page shown", false, QStringLiteral("switch"),
       [target](Toast* t) {
         target->hide();
         QTest::keyClick(t->actionButton(), Qt::Key_Return);
         target->show();
       },
       came},
      {"its sender taking it back", false, {}, [this](Toast* t) { queue_->cancelMessage(t->message().id); }, came},
      {"the part it came from gone", true, {}, [](Toast* t) { QTest::keyClick(t->closeButton(), Qt::Key_Escape); },
       first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    QPointer<QPushButton> from = c.cameFromGone ? new QPushButton("brief", page_) : came;
    from->show();
    MessageAction action{"Start", [] {}};
    action.focusAfter = c.focusAfter;
    queue_->message("notice", action, MessageQueue::Stay::untilDismissed);
    frameClock().pump(400);
    Toast* toast = status_->toast();
    ASSERT_NE(toast, nullptr);
    from->setFocus(Qt::TabFocusReason);
    toast->actionButton()->setFocus(Qt::TabFocusReason);
    if (c.cameFromGone) delete from.data();
    c.end(toast);
    frameClock().pump(400);
    EXPECT_EQ(status_->toast(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), c.expected)
        << "on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  }
  frameClock().setManual(false);
}

}  // namespace
