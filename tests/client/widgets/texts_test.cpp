#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "widgets/icons/indicators.h"
#include "widgets/popup/common_popup.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/icons/texts.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/theme.h"

#include "models/date_time_ext.h"

namespace {

TEST(EmojiTextTest, SpansSplitTextAndEmoji) {
  struct Case {
    QString text;
    std::vector<TextSpan> spans;
  };
  const std::vector<Case> cases{
      {"Tokyo 01", {{"Tokyo 01", false}}},
      {"东京节点", {{"东京节点", false}}},
      {"😀", {{"😀", true}}},
      {"a😀b", {{"a", false}, {"😀", true}, {"b", false}}},
      {"🇯🇵 JP", {{"🇯🇵", true}, {" JP", false}}},                        // flag
      {"👨‍👩‍👧", {{"👨‍👩‍👧", true}}},                                    // ZWJ sequence
      {"👍🏽!", {{"👍🏽", true}, {"!", false}}},                          // skin tone
      {"1️⃣2", {{"1️⃣", true}, {"2", false}}},                          // keycap; a bare digit is text
      {"✈️✈️", {{"✈️", true}, {"✈️", true}}},                            // two emoji
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buildTextSpans(c.text), c.spans) << c.text.toStdString();
  }
}

// Laid out as EmojiText lays it out: the glyphs of the emoji font and the line's height.
struct Laid {
  int emojiGlyphs = 0;
  int otherGlyphs = 0;
  double lineHeight = 0;
  double width = 0;
};

Laid layOut(const QString& text, const QFont& font) {
  const ShownText shown = shownText(buildTextSpans(text));
  QTextLayout layout(shown.text, font);
  layout.setFormats(shown.emoji);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(10000);
  layout.endLayout();
  Laid laid{.lineHeight = line.height(), .width = line.naturalTextWidth()};
  for (const auto& run : layout.glyphRuns()) {
    (run.rawFont().familyName() == Theme::emojiFamily() ? laid.emojiGlyphs : laid.otherGlyphs) +=
        static_cast<int>(run.glyphIndexes().size());
  }
  return laid;
}

// A keycap is one picture (it broke into a digit and an empty key), and an
// emoji takes about the room of a letter of its line.
TEST(EmojiTextTest, EachEmojiIsOneGlyphSizedToItsText) {
  Theme::registerFonts();
  const QFont font = theme().font(TextRole::bodyMedium);
  for (const char* emoji : {"1️⃣", "#️⃣", "❤️", "👨‍👩‍👧", "🇯🇵", "👍🏽", "✈️"}) {
    const Laid laid = layOut(QString::fromUtf8(emoji), font);
    EXPECT_EQ(laid.emojiGlyphs, 1) << emoji;
    EXPECT_EQ(laid.otherGlyphs, 0) << emoji;
    EXPECT_LE(laid.width, 1.4 * font.pixelSize()) << emoji;
    EXPECT_GE(laid.width, 0.8 * font.pixelSize()) << emoji;
  }
  EXPECT_EQ(layOut(QStringLiteral("Tokyo 1️⃣ 😀"), font).lineHeight, layOut(QStringLiteral("Tokyo"), font).lineHeight)
      << "emoji do not make the line taller";
}

TEST(TooltipTextTest, OnlyACutTextShowsItsWholeTextOnALongPress) {
  frameClock().setManual(true);
  const QString longText = "A very long proxy group name that cannot fit";
  TooltipText cut(longText);
  cut.setFixedWidth(60);
  cut.show();
  QSignalSpy shown(&cut, &TooltipText::tooltipShown);
  EXPECT_TRUE(cut.isCut());
  // A short press shows nothing.
  QTest::mousePress(&cut, Qt::LeftButton);
  frameClock().advance(200);
  QTest::mouseRelease(&cut, Qt::LeftButton);
  frameClock().advance(400);
  EXPECT_EQ(shown.size(), 0);
  // A long press shows the whole text.
  QTest::mousePress(&cut, Qt::LeftButton);
  frameClock().advance(250);
  frameClock().advance(260);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0][0].toString(), longText);
  QTest::mouseRelease(&cut, Qt::LeftButton);

  TooltipText fits("DIRECT");
  fits.resize(fits.sizeHint() + QSize(20, 0));
  fits.show();
  EXPECT_FALSE(fits.isCut());
  EXPECT_FALSE(fits.tooltip().has_value());
}

// Every part's texts are logical sizes that the text scale multiplies: a part
// whose width is mostly its text grows with the scale, and a part switched to
// a scale in either direction asks for the size of a part built at it.
TEST(PartsTextScaleTest, TextsGrowWithTheScaleAndFollowASwitchEitherWay) {
  const QString longText = QStringLiteral("An entry whose text is much wider than its paddings");
  struct Case {
    const char* part;
    std::function<QWidget*()> make;
  };
  const std::vector<Case> cases{
      {"segmented control",
       [&] {
         return new CommonTabBar({{0, longText}, {1, QStringLiteral("B")}}, QVariant(0), theme().scheme().surface);
       }},
      {"popup menu", [&] { return new CommonPopupMenu({{.label = longText, .onPressed = [] {}}}); }},
      {"popup menu with icons",
       [&] { return new CommonPopupMenu({{.label = longText, .onPressed = [] {}, .icon = QStringLiteral("edit")}}); }},
  };
  constexpr double kLarge = 1.4;
  const auto hintAt = [](const Case& c, double scale) {
    theme().setTextScale(scale);
    std::unique_ptr<QWidget> part(c.make());
    part->ensurePolished();
    return part->sizeHint();
  };
  for (const auto& c : cases) {
    const QSize normal = hintAt(c, 1.0);
    const QSize large = hintAt(c, kLarge);
    EXPECT_GE(large.width(), normal.width() * 1.25) << c.part << ": its text keeps its size at a larger scale";
    // Built at one scale, switched to the other.
    for (const auto& [from, to] : {std::pair{1.0, kLarge}, std::pair{kLarge, 1.0}}) {
      theme().setTextScale(from);
      std::unique_ptr<QWidget> part(c.make());
      part->ensurePolished();
      theme().setTextScale(to);
      QCoreApplication::processEvents();
      EXPECT_EQ(part->sizeHint(), to == 1.0 ? normal : large) << c.part << ": switched from " << from << " to " << to;
    }
  }
  theme().setTextScale(1.0);
}

TEST(SubscriptionInfoViewTest, EmptyFullAndLongTerm) {
  EXPECT_TRUE(SubscriptionInfoView(std::nullopt).isEmpty());
  EXPECT_TRUE(SubscriptionInfoView(SubscriptionInfo{.upload = 5, .download = 5, .total = 0}).isEmpty());
  EXPECT_EQ(SubscriptionInfoView(std::nullopt).sizeHint(), QSize(0, 0));

  const SubscriptionInfoView longTerm(SubscriptionInfo{.upload = 512, .download = 1024, .total = 1024 * 1024});
  EXPECT_EQ(longTerm.text(), "1.5KB / 1MB · Long term effective");
  EXPECT_NEAR(longTerm.progress(), 1536.0 / (1024 * 1024), 1e-12);

  const SubscriptionInfoView over(SubscriptionInfo{.upload = 3000, .download = 3000, .total = 1000});
  EXPECT_EQ(over.progress(), 1);

  const std::int64_t expire = 1798761600;
  const SubscriptionInfoView dated(
      SubscriptionInfo{.upload = 0, .download = 1LL << 30, .total = 10LL << 30, .expire = expire});
  EXPECT_EQ(dated.text(), "1GB / 10GB · " +
                              DateTimeExtension::show(DateTime::fromMicrosecondsSinceEpoch(expire * 1'000'000)));
}

TEST(CommonCircleLoadingTest, TurnsAndSwellsOnTheSteppedClock) {
  frameClock().setManual(true);
  auto* loading = new CommonCircleLoading();
  const int resting = frameClock().activeTickers();
  loading->show();
  EXPECT_EQ(loading->points(), 3);
  frameClock().advance(500);
  EXPECT_NEAR(loading->points(), 6, 1e-9);  // ease-in-out is half way at half time
  frameClock().advance(500);
  EXPECT_NEAR(loading->points(), 9, 1e-9);
  EXPECT_NEAR(loading->turns(), 1.0 / 3, 1e-9);
  frameClock().advance(1000);
  EXPECT_NEAR(loading->points(), 3, 1e-9);  // and back
  // Out of sight it rests, and goes on where it stopped once shown again.
  loading->hide();
  frameClock().advance(16);
  EXPECT_EQ(frameClock().activeTickers(), resting);
  const double turns = loading->turns();
  frameClock().advance(500);
  EXPECT_EQ(loading->turns(), turns);
  loading->show();
  frameClock().advance(300);
  EXPECT_NEAR(loading->turns(), turns + 0.1, 1e-9);
  const int before = frameClock().activeTickers();
  delete loading;
  frameClock().advance(16);
  EXPECT_EQ(frameClock().activeTickers(), before - 2);
}

}  // namespace
