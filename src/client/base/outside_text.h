#pragma once

// Texts that come from outside the client (what a peer answered, what a
// script threw, a name from a server's header, an error page's body) as the
// client shows them: at most a readable length, the rest cut off with "…".
// Such a text may be of any length; what is shown of it is bounded before it
// is laid out. The whole text is the caller's to log.
//
//   reason_texts::serverAnswered(outside_text::cut(statusLine), url);
//
// The length is measured by what laying the text out costs: a symbol (an
// emoji, mostly: a picture the font decodes for every layout) counts as
// kSymbolWeight characters.
//
// Header-only: the script engine's module, which links no part of the client,
// cuts what a script threw with it too.

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>
#include <QtGlobal>
#include <algorithm>

namespace outside_text {

// What a sentence, a snackbar or a tooltip quotes of an outside text: a few
// lines of a notice.
inline constexpr qsizetype kReadableLength = 200;
// What a part lays out of an outside text at most: a box that scrolls (release
// notes, a message dialog), a row that cuts its text to its width.
inline constexpr qsizetype kLongLength = 10'000;
// What a symbol counts for.
inline constexpr qsizetype kSymbolWeight = 20;
// The longest entity of rich text ("&thetasym;").
inline constexpr qsizetype kEntityLength = 10;

// Where the text's measure passes `limit`: the index of the first character
// that does not fit; the text's size when it fits whole. Looks at no more of
// the text than that.
[[nodiscard]] inline qsizetype endWithin(const QString& text, qsizetype limit) {
  qsizetype measure = 0;
  for (qsizetype i = 0; i < text.size();) {
    const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                           ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                           : text.at(i).unicode();
    const qsizetype units = c > 0xFFFF ? 2 : 1;
    measure += c > 0xFFFF || QChar::category(c) == QChar::Symbol_Other ? kSymbolWeight : 1;
    if (measure > limit) return i;
    i += units;
  }
  return text.size();
}

// Whether `text` is longer than what is shown of it.
[[nodiscard]] inline bool isLong(const QString& text, qsizetype limit = kReadableLength) {
  return endWithin(text, limit) < text.size();
}

// `text` whole when it measures `limit` at most; else its opening, cut
// between two characters as the user sees them (never inside a pair of
// surrogates, nor between a letter and its marks), without the blanks before
// the cut, and "…".
[[nodiscard]] inline QString cut(const QString& text, qsizetype limit = kReadableLength) {
  const qsizetype end = endWithin(text, limit);
  if (end >= text.size()) return text;
  qsizetype at = end;
  if (at > 0) {
    // The boundaries of the opening only (one character past the cut shows
    // whether the cut splits a character).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), at + 1);
    finder.setPosition(at);
    if (!finder.isAtBoundary()) {
      const qsizetype before = finder.toPreviousBoundary();
      // One character of marks longer than the limit is cut in its marks.
      if (before > 0) at = before;
    }
  }
  QString shown = text.left(at);
  while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
  shown += QChar(0x2026);
  return shown;
}

// Rich text (HTML, Markdown) cut as `cut` cuts it, never inside a tag nor an
// entity: a cut that falls in "<...>" or "&...;" moves before its opening, so
// what is kept lays out as the markup it was. Tags the opening leaves open are
// closed by the reader (rich text readers close what ends unclosed).
[[nodiscard]] inline QString cutMarkup(const QString& markup, qsizetype limit) {
  if (!isLong(markup, limit)) return markup;
  QString shown = cut(markup, limit);
  shown.chop(1);
  const qsizetype open = shown.lastIndexOf(QLatin1Char('<'));
  if (open >= 0 && shown.indexOf(QLatin1Char('>'), open) < 0) shown.truncate(open);
  const qsizetype entity = shown.lastIndexOf(QLatin1Char('&'));
  if (entity >= 0 && shown.indexOf(QLatin1Char(';'), entity) < 0 && shown.size() - entity <= kEntityLength)
    shown.truncate(entity);
  while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
  shown += QChar(0x2026);
  return shown;
}

}  // namespace outside_text
