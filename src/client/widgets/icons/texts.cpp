/*
 * Splits text into plain and emoji runs, and measures and paints text in theme styles. The widgets
 * store the style unresolved and resolve it whenever they measure or paint, so a theme change
 * needs no stored font to be replaced. Text of any length is cut to a bounded opening before it is
 * laid out or measured for a size hint. Size hints, heights and painting have to use the same font
 * and line step, or the text would not fit the room it asked for.
 */
#include "widgets/icons/texts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>
#include <cmath>

#include "base/outside_text.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/paint/bounded_text.h"
#include "widgets/theme/metrics.h"

namespace {

// Compiled once, on first use. A bare digit, # or * stays plain text, since its branch requires
// the closing U+20E3.
const QRegularExpression& emojiPattern() {
  // One emoji: a flag (two regional indicators), a keycap, or a pictograph with
  // its modifier or presentation selector, joined by ZWJ to more of them.
  static const QRegularExpression pattern(QStringLiteral(
      "\\p{Regional_Indicator}\\p{Regional_Indicator}"
      "|[0-9#*]\\x{FE0F}?\\x{20E3}"
      "|\\p{Extended_Pictographic}(?:\\x{FE0F}|\\p{Emoji_Modifier})?"
      "(?:\\x{200D}\\p{Extended_Pictographic}(?:\\x{FE0F}|\\p{Emoji_Modifier})?)*"));
  return pattern;
}

// The style in force; without a colour of its own the text takes its parent's.
TextStyle resolvedStyle(const std::optional<ThemeText>& style, const QWidget* widget) {
  TextStyle s = style ? style->resolve() : theme().style(TextRole::bodyMedium);
  if (!s.color.isValid()) s.color = widget->palette().color(QPalette::WindowText);
  return s;
}

}  // namespace

// Joined again, the spans give back the input, and none is empty: "Hi 👋 you" becomes "Hi ", the
// emoji and " you". Neighbouring emoji get a span each, and an empty text gives no spans.
std::vector<TextSpan> buildTextSpans(const QString& text) {
  std::vector<TextSpan> spans;
  qsizetype at = 0;
  auto it = emojiPattern().globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    if (match.capturedStart() > at) spans.push_back({text.mid(at, match.capturedStart() - at), false});
    spans.push_back({match.captured(), true});
    at = match.capturedEnd();
  }
  if (at < text.size()) spans.push_back({text.mid(at), false});
  return spans;
}

ThemedLabel::ThemedLabel(const QString& text, ThemeText style, QWidget* parent) : QLabel(text, parent), style_(style) {
  bindText(this, style_);
}

void ThemedLabel::setTextStyle(ThemeText style) {
  if (style == style_) return;
  style_ = style;
  bindText(this, style_);
}

// Format ranges count positions in the text built here, not in the original, because removing
// U+FE0F shifts whatever follows. For "a" and a keycap 1 the text is three units long and the
// emoji range starts at 1 with length 2.
ShownText shownText(const std::vector<TextSpan>& spans) {
  ShownText shown;
  QTextCharFormat emoji;
  emoji.setFontFamilies({Theme::emojiFamily()});
  for (const auto& span : spans) {
    if (!span.emoji) {
      shown.text += span.text;
      continue;
    }
    QString glyphs = span.text;
    glyphs.remove(QChar(0xFE0F));
    // Appended before the glyphs are, while the size of the text is still the position where they
    // will start.
    shown.emoji.append({static_cast<int>(shown.text.size()), static_cast<int>(glyphs.size()), emoji});
    shown.text += glyphs;
  }
  return shown;
}

EmojiText::EmojiText(QString text, std::optional<ThemeText> style, std::optional<int> maxLines, QWidget* parent)
    : QWidget(parent), style_(std::move(style)), maxLines_(maxLines) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setText(text);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void EmojiText::setText(const QString& text) {
  text_ = text;
  // A name of any length (a server's, a peer's): what shows of it at most.
  spans_ = buildTextSpans(outside_text::cut(text, outside_text::kLongLength));
  updateGeometry();
  update();
}

TextStyle EmojiText::style() const { return resolvedStyle(style_, this); }

// Fills the caller's layout, which can then be measured or drawn. Text beyond maxLines_ gets no
// line, so it counts towards neither the height nor the drawing.
double EmojiText::layOut(QTextLayout& layout, double width) const {
  const TextStyle s = style();
  const ShownText shown = shownText(spans_);
  layout.setText(shown.text);
  layout.setFont(s.font);
  layout.setFormats(shown.emoji);
  layout.beginLayout();
  double y = 0;
  int lines = 0;
  while (!maxLines_ || lines < *maxLines_) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width comes first: it decides how much text the line takes, and the line's height is
    // known only after that.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    ++lines;
  }
  layout.endLayout();
  return y;
}

QSize EmojiText::sizeHint() const {
  QTextLayout layout;
  // So wide that wrapping hardly ever happens, which makes maximumWidth() the natural width of the
  // text.
  layOut(layout, 1e6);
  return {static_cast<int>(std::ceil(layout.maximumWidth())),
          static_cast<int>(std::ceil(layout.boundingRect().height()))};
}

int EmojiText::heightForWidth(int width) const {
  QTextLayout layout;
  return static_cast<int>(std::ceil(layOut(layout, width)));
}

void EmojiText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());  // overflow: clip
  painter.setPen(style().color);
  QTextLayout layout;
  layOut(layout, width());
  layout.draw(&painter, QPointF());
}

WrappedText::WrappedText(QString text, std::optional<ThemeText> style, qsizetype limit, std::optional<int> maxLines,
                         QWidget* parent)
    : QWidget(parent), style_(std::move(style)), limit_(limit), maxLines_(maxLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setText(text);
  connect(&theme(), &Theme::changed, this, [this] {
    updateGeometry();
    update();
  });
}

void WrappedText::setText(const QString& text) {
  text_ = text;
  bounded_ = outside_text::cut(text, limit_);
  // The cached lines are keyed by width and font alone, so a new text has to drop them here. The
  // reset width of -1 matches no widget width.
  laid_ = {};
  updateGeometry();
  update();
}

void WrappedText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void WrappedText::setTextStyle(ThemeText style) {
  // The cached lines may stay: a new font misses the cache by itself, and the colour is read when
  // painting.
  style_ = style;
  updateGeometry();
  update();
}

TextStyle WrappedText::style() const { return resolvedStyle(style_, this); }

// Keeps one result, as sizing and painting often ask for the same width in turn. The reference
// points into that cache: a call with another width or font, or setText(), replaces the lines
// behind it.
const QStringList& WrappedText::linesAt(int width) const {
  const QFont font = style().font;
  if (laid_.width == width && laid_.font == font) return laid_.lines;
  // Without a limit of lines, as many as the bounded text can take.
  const int most = maxLines_.value_or(static_cast<int>(std::min<qsizetype>(bounded_.size() + 1, 1 << 20)));
  // A width of 0 still wraps, at one pixel, while an empty text gives no lines and so a height of
  // 0.
  laid_ = {width, font, bounded_.isEmpty() ? QStringList() : wrappedLines(bounded_, font, std::max(width, 1), most)};
  return laid_.lines;
}

QSize WrappedText::sizeHint() const {
  // The local variable does not get in the way of metrics:: below, since a name before :: is
  // looked up among namespaces and types only.
  const QFontMetricsF metrics(style().font);
  // As wide as the text on one line, up to a comfortable measure.
  const int comfortable = qCeil(metrics.averageCharWidth() * metrics::kWrappedTextMeasure);
  const QString line = elidedLine(bounded_, style().font, comfortable);
  // The extra pixel leaves room for rounding, so a text that fits the measure is not wrapped at
  // its own hint.
  const int width = std::min(qCeil(metrics.horizontalAdvance(line)) + 1, comfortable);
  return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const {
  const QFontMetricsF metrics(style().font);
  const int few = qCeil(metrics.averageCharWidth() * metrics::kWrappedTextLeast);
  return {std::min(sizeHint().width(), few), qCeil(metrics.lineSpacing())};
}

int WrappedText::heightForWidth(int width) const {
  const auto count = linesAt(width).size();
  // Rounded up once for the whole block: three lines of 17.5 make 52.5, so 53. paintEvent() steps
  // by the same unrounded spacing, and the two must change together.
  return count == 0 ? 0 : qCeil(QFontMetricsF(style().font).lineSpacing() * static_cast<double>(count));
}

void WrappedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TextStyle s = style();
  painter.setFont(s.font);
  painter.setPen(s.color);
  const double line = QFontMetricsF(s.font).lineSpacing();
  double y = 0;
  for (const QString& shown : linesAt(width())) {
    painter.drawText(QRectF(0, y, width(), line), (alignment_ | Qt::AlignVCenter).toInt(), shown);
    y += line;
  }
}

TooltipText::TooltipText(QString text, std::optional<ThemeText> style, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      measured_(outside_text::cut(text_, outside_text::kLongLength)),
      style_(std::move(style)),
      press_(new Ticker(this, [this](double ms) {
        if (ms < static_cast<double>(metrics::kLongPress.count())) return;
        // Stopped before the tip is shown, so one press shows it at most once.
        press_->stop();
        if (const auto tip = tooltip()) {
          // Above the text: the toolkit puts a tip about a line below the point it is given.
          const int line = qRound(Theme::computeTextSize(*tip, this->style().font).height());
          QToolTip::showText(mapToGlobal(QPoint(0, -2 * line - metrics::kTooltipOffset)), *tip, this);
          Q_EMIT tooltipShown(*tip);
        }
      })) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&theme(), &Theme::changed, this, [this] { updateGeometry(); });
}

void TooltipText::setText(const QString& text) {
  text_ = text;
  measured_ = outside_text::cut(text_, outside_text::kLongLength);
  updateGeometry();
  update();
}

TextStyle TooltipText::style() const { return resolvedStyle(style_, this); }

// Asks about the whole text, because the measured opening could fit where the rest does not. The
// answer changes with the widget's width.
bool TooltipText::isCut() const { return !fitsOnOneLine(text_, style().font, width()); }

std::optional<QString> TooltipText::tooltip() const {
  if (!isCut()) return std::nullopt;
  return outside_text::cut(text_);
}

QSize TooltipText::sizeHint() const {
  // Measures the bounded opening, so a very long text costs no more than its first part.
  const QSizeF size = Theme::computeTextSize(measured_, style().font);
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// A minimum width of 0 lets a layout squeeze the text until it is elided, which is when the
// tooltip becomes available.
QSize TooltipText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void TooltipText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TextStyle s = style();
  painter.setFont(s.font);
  painter.setPen(s.color);
  painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, elidedLine(text_, s.font, width()));
}

void TooltipText::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press_->start();
  // The base handler ignores the event, so the press still reaches the parent widget.
  QWidget::mousePressEvent(event);
}

void TooltipText::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing before kLongPress has passed ends the wait, and no tip appears.
  press_->stop();
  QWidget::mouseReleaseEvent(event);
}
