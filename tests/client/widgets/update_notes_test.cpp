// The update dialog's release notes as the eye sees them at rest: notes longer
// than their box end on a whole line at the box's lower edge, never on a line
// cut through, and the box shows its scroll bar before anything scrolls.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_sight.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

// The rows of `content` that hold ink, run by run: each run a line of text
// (first and last row).
std::vector<std::pair<int, int>> inkRuns(QWidget* content) {
  QImage image(content->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    content->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixelColor(x, y) != QColor(Qt::white);
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == y - 1) {
      runs.back().second = y;
    } else {
      runs.emplace_back(y, y);
    }
  }
  return runs;
}

TEST(UpdateNotes, LongNotesEndOnAWholeLineShowTheirScrollBarAtRestAndLeaveTheButtonsWhole) {
  frameClock().setManual(true);
  QString notes;
  for (int i = 1; i <= 6; ++i) {
    notes += QStringLiteral("- change number %1 of this release, told at length\n").arg(i);
    notes += QStringLiteral("- 修复了第%1个问题，并改进了连接的稳定性\n").arg(i);
  }
  for (const int height : {800, 600, 420}) {
    for (const double scale : {1.0, 1.2, 1.4}) {
      SCOPED_TRACE(std::to_string(height) + " " + std::to_string(scale));
      theme().setTextScale(scale);
      auto navigator = std::make_unique<Navigator>();
      auto* root = new QWidget;
      navigator->setRoot(root);
      navigator->resize(380, height);
      navigator->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
      auto answer = showUpdateDialog(root, {.title = QStringLiteral("New version"),
                                            .version = QStringLiteral("v1.3.0"),
                                            .notes = notes,
                                            .cancel = QStringLiteral("Cancel"),
                                            .download = QStringLiteral("Download")});
      // Opened, laid out, and at rest: every fade over.
      for (int i = 0; i < 40; ++i) {
        frameClock().pump(100);
        QCoreApplication::processEvents();
      }
      auto* dialog = navigator->findChild<UpdateDialog*>();
      ASSERT_NE(dialog, nullptr);
      auto* notesBox = dialog->findChild<QWidget*>(QStringLiteral("updateNotes"));
      ASSERT_NE(notesBox, nullptr);
      auto* scroll = notesBox->findChild<CommonScrollView*>();
      ASSERT_NE(scroll, nullptr);
      const int shown = scroll->viewport()->height();
      const int whole = scroll->widget()->height();
      ASSERT_GT(whole, shown) << "the notes fit: nothing to see here";
      for (const auto& [top, bottom] : inkRuns(scroll->widget())) {
        EXPECT_FALSE(top < shown && bottom >= shown)
            << "a line cut at the box's edge: rows " << top << " to " << bottom << ", the box " << shown << " high";
      }
      CommonScrollBar* bar = scroll->bar();
      EXPECT_TRUE(bar->isVisible());
      EXPECT_DOUBLE_EQ(bar->visibility(), 1.0) << "no scroll bar shows at rest";
      EXPECT_GT(paintedPixels(bar, theme().scheme(scroll).surfaceContainerHighest), 0) << "the bar paints nothing";
      EXPECT_TRUE(rectInWindow(scroll).contains(rectInWindow(bar))) << "the bar lies outside the notes";
      // The dialog ends under its buttons: both whole inside it and inside the window.
      for (QWidget* button :
           {static_cast<QWidget*>(dialog->downloadButton()), static_cast<QWidget*>(dialog->cancelButton())}) {
        EXPECT_TRUE(rectInWindow(dialog).contains(rectInWindow(button))) << "a button cut by the dialog's edge";
        EXPECT_TRUE(navigator->rect().contains(rectInWindow(button))) << "a button outside the window";
      }
      // The keys reach the notes: Tab round the dialog stops at them, a ring
      // shows along the box, the page keys scroll them to their end, and Home
      // and End take them to their start and their end.
      dialog->downloadButton()->setFocus(Qt::TabFocusReason);
      bool reached = false;
      for (int i = 0; i < 6 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == scroll;
      }
      ASSERT_TRUE(reached) << "Tab never reaches the notes";
      const QImage ringed = pictureOf(notesBox);
      scroll->clearFocus();
      QCoreApplication::processEvents();
      const QImage plain = pictureOf(notesBox);
      scroll->setFocus(Qt::TabFocusReason);
      QCoreApplication::processEvents();
      EXPECT_TRUE(markShows(ringed, plain)) << "the notes take the keys with no ring";
      for (int i = 0; i < 20; ++i) QTest::keyClick(scroll, Qt::Key_PageDown);
      EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum())
          << "the page keys do not reach the notes' end";
      QTest::keyClick(scroll, Qt::Key_Home);
      EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "Home does not take the notes to their start";
      QTest::keyClick(scroll, Qt::Key_End);
      EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum())
          << "End does not take the notes to their end";
      dialog->cancelButton()->click();
      EXPECT_EQ(QCoro::waitFor(std::move(answer)), std::optional<bool>(false));
    }
  }
  theme().setTextScale(1.0);
  frameClock().setManual(false);
}

}  // namespace
