#include "widgets/paint/bounded_text.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kEllipsis(0x2026);

bool isLineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// How many characters a line `width` pixels wide shows at most: every
// character that shows takes a pixel at least.
qsizetype lineCapacity(double width) {
  return static_cast<qsizetype>(std::ceil(std::max(width, 1.0))) + 1;
}

// How many characters `lines` lines of `width` pixels show, guessed from the
// font: twice what its average character fills. An opening laid out from the
// guess grows (doubling) while it does not fill the lines, up to the pixel a
// character takes at least; a text of wide characters (emoji, which cost a
// picture each) is laid out no further than it shows.
qsizetype firstGuess(const QFontMetricsF& metrics, double width, int lines) {
  const double character = std::max(1.0, metrics.averageCharWidth() / 2);
  const qsizetype guess = static_cast<qsizetype>(lines) * (static_cast<qsizetype>(std::ceil(width / character)) + 1);
  return std::min(guess, static_cast<qsizetype>(lines) * lineCapacity(width));
}

// The opening of `text` of at most `length` characters, never ending inside a
// pair of surrogates.
QString opening(const QString& text, qsizetype length) {
  if (text.size() <= length) return text;
  if (length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

// Every line break (and tab) of `text` as `with`.
QString withBreaksAs(QString text, QChar with) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : text) {
    if (isLineBreak(c)) {
      c = with;
    } else if (c == u'\t') {
      c = u' ';
    }
  }
  return text;
}

// `text` on a line `width` wide, ending with "…" whether it fits or not.
QString endedWithEllipsis(const QString& text, const QFontMetricsF& metrics, double width) {
  const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
  if (cut.endsWith(kEllipsis)) return cut;
  return metrics.elidedText(text + kEllipsis, Qt::ElideRight, width);
}

}  // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
  width = std::max(width, 1);
  maxLines = std::max(maxLines, 1);
  const QFontMetricsF metrics(font);
  // One line more than shown tells whether the text goes on.
  const qsizetype most = (static_cast<qsizetype>(maxLines) + 1) * lineCapacity(width);
  qsizetype length = firstGuess(metrics, width, maxLines + 1);
  while (true) {
    const QString head = opening(text, length);
    const bool goesOn = head.size() < text.size();
    // Its own line breaks break the lines too.
    const QString shown = withBreaksAs(head, QChar::LineSeparator).trimmed();
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qsizetype lastStart = 0;
    bool more = false;
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      if (lines.size() == maxLines) {
        more = true;
        break;
      }
      lastStart = line.textStart();
      lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (!more && goesOn && length < most) {
      // The opening did not fill the lines: a longer one.
      length = std::min(2 * length, most);
      continue;
    }
    if ((!more && !goesOn) || lines.isEmpty()) return lines;
    // The last line shown takes what follows it, cut with an ellipsis.
    const QString rest = withBreaksAs(shown.mid(lastStart), QLatin1Char(' ')).simplified();
    lines.back() = endedWithEllipsis(rest, metrics, width);
    return lines;
  }
}

QString elidedLine(const QString& text, const QFont& font, int width) {
  const QFontMetricsF metrics(font);
  const qsizetype most = lineCapacity(width);
  qsizetype length = firstGuess(metrics, width, 1);
  while (true) {
    const QString head = opening(text, length);
    const QString shown = withBreaksAs(head, QLatin1Char(' '));
    if (head.size() == text.size()) return metrics.elidedText(shown, Qt::ElideRight, width);
    // The opening overflows the line, or is as long as any line can show.
    if (length >= most || metrics.horizontalAdvance(shown) > width) return endedWithEllipsis(shown, metrics, width);
    length = std::min(2 * length, most);
  }
}

bool fitsOnOneLine(const QString& text, const QFont& font, int width) {
  if (text.size() > lineCapacity(width)) return false;
  if (std::any_of(text.begin(), text.end(), isLineBreak)) return false;
  return QFontMetricsF(font).horizontalAdvance(text) <= width;
}
