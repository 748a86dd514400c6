// A notice whose text came from outside (a script's or the kernel's reason, an
// error page) of any length, in a window built as the client builds it (a
// header, the notice room, the page below): the card lays out only the lines
// it shows, ends the last one with "…", and takes a part of the window at
// most, so that the page keeps most of it.

#include <QApplication>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "models/common_message.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/notice/notice_room.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/theme.h"

namespace {

class LongNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(kHeader);
    room_ = new NoticeRoom(&window_);
    page_ = new QWidget;
    column->addWidget(header);
    column->addWidget(room_);
    column->addWidget(page_, 1);
  }
  void TearDown() override {
    theme().setTextScale(1.0);
    frameClock().setManual(false);
  }

  // Shows `text` in a window `width` by `height`, its resizing run to its end.
  Toast* show(const QString& text, int width, int height) {
    window_.resize(width, height);
    window_.show();
    CommonMessage message;
    message.id = QStringLiteral("long");
    message.text = text;
    auto* card = new Toast(message);
    room_->setCard(card);
    for (int i = 0; i < 6; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
    return card;
  }

  static constexpr int kHeader = 40;
  QWidget window_;
  NoticeRoom* room_ = nullptr;
  QWidget* page_ = nullptr;
};

// Texts of every size and kind, in a wide and a narrow window, at both text
// scales: the card shows at most what its part of the window holds, its last
// line cut with "…", and the page keeps the rest. Faults: a card as high as the
// window (the page, its power button and side bar, pushed out of view); a card
// that lays the whole text out (the window stops answering).
TEST_F(LongNotice, ATextOfAnyLengthTakesAPartOfTheWindowAndEndsWithAnEllipsis) {
  struct Text {
    const char* what;
    QString text;
  };
  const Text texts[] = {
      {"3,000 letters without a blank", QString(3000, QLatin1Char('y'))},
      {"a page of words", QStringLiteral("the server answered with an error page ").repeated(80)},
      {"an error page of many lines", QStringLiteral("<p>502 Bad Gateway</p>\n").repeated(200)},
      {"100,000 letters", QString(100000, QLatin1Char('y'))},
      {"100,000 ideographs", QString(100000, QChar(0x9519))},
      {"10,000,000 letters", QString(10000000, QLatin1Char('y'))},
  };
  struct Look {
    int width;
    int height;
    double scale;
  };
  for (const Look look : {Look{1024, 720, 1.0}, Look{380, 400, 1.4}}) {
    theme().setTextScale(look.scale);
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(t.what) + ", " + std::to_string(look.width) + " by " + std::to_string(look.height));
      Toast* card = show(t.text, look.width, look.height);
      const QRect inWindow(card->mapTo(&window_, QPoint()), card->size());
      EXPECT_TRUE(window_.rect().contains(inWindow));
      // A part of the window: the page keeps the larger part.
      EXPECT_LE(room_->height(), look.height / 2) << "the notice takes " << room_->height() << " of " << look.height;
      EXPECT_GE(page_->height(), look.height / 2 - kHeader);
      const QStringList lines = card->shownLines();
      ASSERT_FALSE(lines.isEmpty());
      const QFontMetrics font(theme().font(TextRole::labelLarge));
      EXPECT_LE(static_cast<int>(lines.size()) * font.lineSpacing(), card->height());
      EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
      for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << "a line holds a line break";
        EXPECT_LE(font.horizontalAdvance(line), card->width()) << line.toStdString();
      }
    }
  }
}

// A short text stays whole, on as many lines as it needs.
TEST_F(LongNotice, AShortTextStaysWhole) {
  const QString text = QStringLiteral("The profile could not be applied; the next start tries it again.");
  Toast* card = show(text, 380, 720);
  const QStringList lines = card->shownLines();
  EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
  EXPECT_FALSE(lines.back().endsWith(QChar(0x2026)));
}

}  // namespace
