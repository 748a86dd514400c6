#pragma once

// Texts: emoji drawn in the colour emoji font, and a text that shows its whole
// content in a tooltip (on a long press) only when it is cut.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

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

class EmojiText final : public QWidget {
  Q_OBJECT
 public:
  EmojiText(QString text, std::optional<TextStyle> style = {}, std::optional<int> maxLines = {},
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
  std::optional<TextStyle> style_;
  std::optional<int> maxLines_;
};

class TooltipText final : public QWidget {
  Q_OBJECT
 public:
  explicit TooltipText(QString text, std::optional<TextStyle> style = {}, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  // Whether the text is wider than the room it has.
  [[nodiscard]] bool isCut() const;
  // The tooltip text a long press shows: the whole text when cut, else none.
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
  std::optional<TextStyle> style_;
  Ticker* press_;
};
