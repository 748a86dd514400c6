// Outside texts of any length (10^3, 10^5 and 10^7 characters) in every part
// of the library that shows one: what each lays out is bounded before it is
// laid out, what it shows ends with "…" when cut, and it stays within the
// window. A part that laid the whole text out would keep the test from ending.

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QtMath>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/outside_text.h"
#include "navigator_window.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/icons/texts.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/paint/shadow.h"
#include "widgets/snackbar/snackbar.h"
#include "widgets/theme/message_metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr QChar kEllipsis(0x2026);

// The kinds of outside text, each `length` characters long.
struct Kind {
  const char* what;
  std::function<QString(qsizetype length)> make;
};

const Kind kKinds[] = {
    {"letters without a blank", [](qsizetype n) { return QString(n, QLatin1Char('y')); }},
    {"words", [](qsizetype n) { return QStringLiteral("error page ").repeated(n / 11 + 1).left(n); }},
    {"lines", [](qsizetype n) { return QStringLiteral("<p>502</p>\n").repeated(n / 11 + 1).left(n); }},
    {"ideographs", [](qsizetype n) { return QString(n, QChar(0x9519)); }},
    {"characters of two units", [](qsizetype n) { return QStringLiteral("😀").repeated(n / 2); }},
    {"blanks of no width", [](qsizetype n) { return QString(n, QChar(0x200B)); }},
};

const qsizetype kLengths[] = {1000, 100000, 10000000};

// Whether `lines` show the whole of `text` (lines lose the blanks at their ends).
bool showsWhole(const QStringList& lines, const QString& text) {
  const auto words = [](QString t) {
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    return t;
  };
  return words(lines.join(QString())) == words(text);
}

// Awaits a dialog's answer, whatever it is.
template <class T>
QCoro::Task<> answered(QCoro::Task<T> task) {
  static_cast<void>(co_await std::move(task));
}

template <class F>
void forEveryText(F check) {
  for (const qsizetype length : kLengths) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::to_string(length) + " characters, " + kind.what);
      check(kind.make(length));
    }
  }
}

// ---- the mechanisms ----

// An outside text cut to a readable length: whole when short; else its
// opening, never split inside a character, without blanks before "…"; a
// symbol (an emoji) measured by what laying it out costs.
TEST(OutsideText, IsCutToAReadableLengthBetweenCharacters) {
  const qsizetype n = outside_text::kReadableLength;
  struct Case {
    const char* what;
    QString text;
    QString shown;
  };
  const Case cases[] = {
      {"short", QStringLiteral("refused"), QStringLiteral("refused")},
      {"at the limit", QString(n, QLatin1Char('y')), QString(n, QLatin1Char('y'))},
      {"one past the limit", QString(n + 1, QLatin1Char('y')), QString(n, QLatin1Char('y')) + kEllipsis},
      {"a pair of surrogates across the limit", QString(n - 1, QLatin1Char('y')) + QStringLiteral("😀😀"),
       QString(n - 1, QLatin1Char('y')) + kEllipsis},
      {"a letter and its mark across the limit", QString(n - 1, QLatin1Char('y')) + QStringLiteral("e\u0301z"),
       QString(n - 1, QLatin1Char('y')) + kEllipsis},
      {"blanks before the cut", QString(n - 3, QLatin1Char('y')) + QStringLiteral("    z"),
       QString(n - 3, QLatin1Char('y')) + kEllipsis},
      // A picture costs what many letters cost to lay out.
      {"symbols", QStringLiteral("😀").repeated(n / outside_text::kSymbolWeight + 1),
       QStringLiteral("😀").repeated(n / outside_text::kSymbolWeight) + kEllipsis},
      {"symbols of the basic plane", QStringLiteral("☀").repeated(n / outside_text::kSymbolWeight + 1),
       QStringLiteral("☀").repeated(n / outside_text::kSymbolWeight) + kEllipsis},
  };
  for (const Case& c : cases) EXPECT_EQ(outside_text::cut(c.text), c.shown) << c.what;
  forEveryText([](const QString& text) {
    const QString shown = outside_text::cut(text);
    EXPECT_LE(shown.size(), outside_text::kReadableLength + 1);
    EXPECT_TRUE(shown.endsWith(kEllipsis));
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_FALSE(shown.chopped(1).back().isHighSurrogate());
  });
}

// Rich text (a panel's HTML, a Markdown message) cut as plain text is, but
// never inside a tag or an entity: what is kept reads as the markup it was.
TEST(OutsideText, MarkupIsCutBetweenTagsAndEntities) {
  const qsizetype n = 20;
  struct Case {
    const char* what;
    QString markup;
    QString shown;
  };
  const Case cases[] = {
      {"short", QStringLiteral("<b>bold</b>"), QStringLiteral("<b>bold</b>")},
      {"cut in the text", QStringLiteral("<p>") + QString(30, QLatin1Char('y')), QStringLiteral("<p>") + QString(17, QLatin1Char('y')) + kEllipsis},
      {"cut in a tag", QStringLiteral("<p>") + QString(14, QLatin1Char('y')) + QStringLiteral("<a href=\"x\">z</a>"),
       QStringLiteral("<p>") + QString(14, QLatin1Char('y')) + kEllipsis},
      {"cut in an entity", QStringLiteral("<p>") + QString(14, QLatin1Char('y')) + QStringLiteral(" &amp; z"),
       QStringLiteral("<p>") + QString(14, QLatin1Char('y')) + kEllipsis},
      {"a closed tag before the cut", QStringLiteral("<b>yy</b>") + QString(30, QLatin1Char('y')),
       QStringLiteral("<b>yy</b>") + QString(11, QLatin1Char('y')) + kEllipsis},
  };
  for (const Case& c : cases) EXPECT_EQ(outside_text::cutMarkup(c.markup, n), c.shown) << c.what;
}

// Wrapped lines and a cut line: at most what fits, each line within its
// width, a line break of the text never inside a line, and "…" at the end of
// what is cut.
TEST(BoundedText, LaysOutOnlyWhatFits) {
  const QFont font = theme().font(TextRole::labelLarge);
  const QFontMetricsF metrics(font);
  for (const int width : {40, 300}) {
    SCOPED_TRACE(std::to_string(width) + " px");
    forEveryText([&](const QString& text) {
      const QStringList lines = wrappedLines(text, font, width, 3);
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_LE(lines.size(), 3);
      // Cut with "…", unless it fits whole (a thousand characters of no width do).
      EXPECT_TRUE(lines.back().endsWith(kEllipsis) || showsWhole(lines, text)) << lines.back().toStdString();
      for (const QString& line : lines) {
        EXPECT_LE(metrics.horizontalAdvance(line), width + 1) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
      }
      const QString one = elidedLine(text, font, width);
      EXPECT_TRUE(one.endsWith(kEllipsis));
      EXPECT_LE(metrics.horizontalAdvance(one), width + 1);
      EXPECT_FALSE(fitsOnOneLine(text, font, width));
    });
  }
  // Short texts as they are: whole lines, their own breaks kept.
  EXPECT_EQ(wrappedLines(QStringLiteral("dial failed"), font, 300, 3), QStringList{QStringLiteral("dial failed")});
  EXPECT_EQ(wrappedLines(QStringLiteral("one\ntwo\n"), font, 300, 3),
            (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_EQ(wrappedLines(QStringLiteral("one\ntwo\nthree"), font, 300, 2),
            (QStringList{QStringLiteral("one"), QStringLiteral("two three") + kEllipsis}));
  EXPECT_EQ(elidedLine(QStringLiteral("dial failed"), font, 300), QStringLiteral("dial failed"));
  EXPECT_EQ(elidedLine(QStringLiteral("one\ntwo"), font, 300), QStringLiteral("one two"));
  EXPECT_TRUE(fitsOnOneLine(QStringLiteral("dial failed"), font, 300));
  EXPECT_FALSE(fitsOnOneLine(QStringLiteral("one\ntwo"), font, 300));
}

// ---- the parts that show an outside text ----

class LongTexts : public ::testing::Test, protected NavigatorWindow {
 protected:
  void SetUp() override {
    root = new QLabel(QStringLiteral("root"));
    openWindow({800, 600}, root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
  }
  void TearDown() override {
    closeWindow();
    frameClock().setManual(false);
  }
  static void settle() {
    for (int i = 0; i < 8; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
  }
  // Closes whatever dialog is open.
  void closeDialogs() {
    for (int open = navigator->depth(); open > 1; --open) {
      navigator->pop();
      settle();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  [[nodiscard]] QRect inWindow(const QWidget* part) const { return {part->mapTo(navigator.get(), QPoint()), part->size()}; }
  // The longest text a label of `within` holds.
  static qsizetype longestLabel(const QWidget* within) {
    qsizetype longest = 0;
    for (const QLabel* label : within->findChildren<QLabel*>()) longest = std::max(longest, label->text().size());
    return longest;
  }

  QLabel* root = nullptr;
};

// A snackbar (a panel's message): a part of the window at most, its last line
// cut with "…".
TEST_F(LongTexts, ASnackbarTakesAPartOfTheWindow) {
  forEveryText([&](const QString& text) {
    Snackbar* bar = showSnackbar(root, text, SnackbarTone::failure);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(navigator->rect().contains(bar->geometry().marginsRemoved(shadowMargins(metrics::kSnackbarElevation))));
    EXPECT_LE(bar->textRect().height(), qRound(navigator->height() * metrics::kSnackbarMostOfWindow));
    ASSERT_FALSE(bar->shownLines().isEmpty());
    EXPECT_TRUE(bar->shownLines().back().endsWith(kEllipsis) || showsWhole(bar->shownLines(), text));
    EXPECT_LE(static_cast<int>(bar->shownLines().size()) * QFontMetrics(theme().font(TextRole::bodyMedium)).height(),
              bar->textRect().height());
    bar->dismiss();
    settle();
  });
}

// A message dialog (a question quoting an outside text, a failure told in a
// dialog): a box that scrolls, holding a bounded text.
TEST_F(LongTexts, AMessageDialogHoldsABoundedText) {
  forEveryText([&](const QString& text) {
    answered(showMessageDialog(root, text, QStringLiteral("Tip"), false));
    settle();
    auto* dialog = navigator->findChild<CommonDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(navigator->rect().contains(inWindow(dialog)));
    EXPECT_LE(longestLabel(dialog), outside_text::kLongLength + 1);
    closeDialogs();
  });
}

// The release notes of the update question, from the server: as the message.
TEST_F(LongTexts, ReleaseNotesHoldABoundedText) {
  forEveryText([&](const QString& text) {
    UpdateDialogTexts texts;
    texts.title = QStringLiteral("New version");
    texts.version = QStringLiteral("v9");
    texts.notes = text;
    texts.cancel = QStringLiteral("Cancel");
    texts.download = QStringLiteral("Download");
    answered(showUpdateDialog(root, texts));
    settle();
    auto* dialog = navigator->findChild<UpdateDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(navigator->rect().contains(inWindow(dialog)));
    EXPECT_LE(longestLabel(dialog), outside_text::kLongLength + 1);
    closeDialogs();
  });
}

// A wrapped name (a plan's, a ticket's subject): a readable opening, wrapped
// within its width (a word without a blank breaks inside), ending with "…";
// with a limit of lines, no more. It asks for the room of a few characters at
// least, so it never widens what holds it.
TEST_F(LongTexts, AWrappedTextShowsAReadableOpeningWithinItsWidth) {
  const QFontMetricsF metrics(theme().font(TextRole::bodyMedium));
  forEveryText([&](const QString& text) {
    for (const std::optional<int> maxLines : {std::optional<int>(), std::optional<int>(2)}) {
      WrappedText name(text, std::nullopt, outside_text::kReadableLength, maxLines);
      EXPECT_EQ(name.text(), text) << "the text itself is kept";
      EXPECT_LE(name.minimumSizeHint().width(), 300);
      name.resize(300, name.heightForWidth(300));
      const QStringList lines = name.shownLines();
      ASSERT_FALSE(lines.isEmpty());
      if (maxLines) {
        EXPECT_LE(lines.size(), *maxLines);
      }
      EXPECT_LE(lines.join(QString()).size(), outside_text::kReadableLength + 1);
      EXPECT_TRUE(lines.back().endsWith(kEllipsis) || showsWhole(lines, text)) << lines.back().toStdString();
      for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 301) << line.toStdString();
      EXPECT_EQ(name.height(), qCeil(metrics.lineSpacing() * lines.size()));
      static_cast<void>(name.grab());
    }
  });
  // A short name shows whole on one line.
  WrappedText name(QStringLiteral("Pro"));
  name.resize(300, name.heightForWidth(300));
  EXPECT_EQ(name.shownLines(), QStringList{QStringLiteral("Pro")});
}

// Rows: a name that shows its whole text in a tooltip when cut, and a name
// with emoji (a proxy's): measured, painted and told from a bounded opening.
TEST_F(LongTexts, RowsAndTheirTooltipsShowABoundedText) {
  forEveryText([&](const QString& text) {
    TooltipText row(text);
    row.resize(300, 24);
    EXPECT_TRUE(row.isCut());
    const auto tip = row.tooltip();
    ASSERT_TRUE(tip.has_value());
    EXPECT_LE(tip->size(), outside_text::kReadableLength + 1);
    EXPECT_TRUE(tip->endsWith(kEllipsis));
    static_cast<void>(row.sizeHint());
    static_cast<void>(row.grab());

    EmojiText name(text, std::nullopt, 2);
    EXPECT_EQ(name.text(), text) << "the name itself is kept";
    qsizetype laidOut = 0;
    for (const TextSpan& span : name.spans()) laidOut += span.text.size();
    EXPECT_LE(laidOut, outside_text::kLongLength + 1);
    name.resize(300, name.heightForWidth(300));
    EXPECT_LE(name.height(), 3 * QFontMetrics(theme().font(TextRole::bodyMedium)).lineSpacing());
    static_cast<void>(name.grab());
  });
}

}  // namespace
