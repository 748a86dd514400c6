#pragma once

// Texts: a label in a theme text style, emoji drawn in the colour emoji font,
// and a text that shows its whole content in a tooltip (on a long press) only
// when it is cut. Each keeps its style as a `ThemeText` and so follows every
// theme change while shown.

#include <QLabel>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <optional>
#include <vector>

#include "base/outside_text.h"
#include "widgets/theme/theme.h"

class Ticker;

struct TextSpan {
  QString text;
  bool emoji = false;
  bool operator==(const TextSpan&) const = default;
};

// The text cut into runs: plain text and emoji (single emoji and sequences:
// ZWJ joins, modifiers, variation selectors, flags, keycaps).
[[nodiscard]] std::vector<TextSpan> buildTextSpans(const QString& text);

// The spans as they are laid out: the emoji in the emoji font, without U+FE0F,
// which that font does not carry (a keycap such as 1️⃣ would otherwise break
// into a digit and an empty key), at the size of the text around them.
struct ShownText {
  QString text;
  QList<QTextLayout::FormatRange> emoji;
};
[[nodiscard]] ShownText shownText(const std::vector<TextSpan>& spans);

// A label whose font and colour come from the theme, now and after every change:
//   new ThemedLabel(title, {.role = TextRole::titleLarge});
//   new ThemedLabel(label, {.role = TextRole::bodyMedium, .color = nullptr});  // the card's colour
class ThemedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ThemedLabel(const QString& text, ThemeText style = {}, QWidget* parent = nullptr);
  void setTextStyle(ThemeText style);
  [[nodiscard]] const ThemeText& textStyle() const { return style_; }

 private:
  ThemeText style_;
};

// A text from outside (a name a server gave, a title, a line of a list it
// sent) wrapped to the width it is given: at word boundaries, and anywhere in
// a word longer than the line. At most `limit` of it (`outside_text`'s
// measure) shows, cut with "…"; with `maxLines`, no more lines, the last cut
// with "…". Only what shows is laid out, and it asks for no more width than a
// few characters, so a text without a blank never widens what holds it.
//   new WrappedText(plan.name, {.role = TextRole::titleLarge});                 // a name
//   new WrappedText(message, style, outside_text::kLongLength);                  // a body
class WrappedText final : public QWidget {
  Q_OBJECT
 public:
  explicit WrappedText(QString text, std::optional<ThemeText> style = {}, qsizetype limit = outside_text::kReadableLength,
                       std::optional<int> maxLines = {}, QWidget* parent = nullptr);
  void setText(const QString& text);
  // The whole text, as given.
  [[nodiscard]] const QString& text() const { return text_; }
  void setAlignment(Qt::Alignment alignment);
  void setTextStyle(ThemeText style);
  // The lines shown at the current width.
  [[nodiscard]] QStringList shownLines() const { return linesAt(width()); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] TextStyle style() const;
  [[nodiscard]] const QStringList& linesAt(int width) const;

  QString text_;
  // What shows of the text at most.
  QString bounded_;
  std::optional<ThemeText> style_;
  qsizetype limit_;
  std::optional<int> maxLines_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  // The lines last laid out, and for what.
  struct Laid {
    int width = -1;
    QFont font;
    QStringList lines;
  };
  mutable Laid laid_;
};

class EmojiText final : public QWidget {
  Q_OBJECT
 public:
  EmojiText(QString text, std::optional<ThemeText> style = {}, std::optional<int> maxLines = {},
            QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] const std::vector<TextSpan>& spans() const { return spans_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] TextStyle style() const;
  // Lays the text out at `width`; the height of the shown lines.
  double layOut(class QTextLayout& layout, double width) const;

  QString text_;
  std::vector<TextSpan> spans_;
  std::optional<ThemeText> style_;
  std::optional<int> maxLines_;
};

class TooltipText final : public QWidget {
  Q_OBJECT
 public:
  explicit TooltipText(QString text, std::optional<ThemeText> style = {}, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  // Whether the text is wider than the room it has.
  [[nodiscard]] bool isCut() const;
  // The tooltip text a long press shows: the whole text when cut (a text of
  // any length from outside: its readable opening, with "…"), else none.
  [[nodiscard]] std::optional<QString> tooltip() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void tooltipShown(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] TextStyle style() const;

  QString text_;
  // What is measured of the text: its opening, however long the text.
  QString measured_;
  std::optional<ThemeText> style_;
  Ticker* press_;
};
