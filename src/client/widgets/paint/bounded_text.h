#pragma once

// Texts of any length laid out for the room they have: only the opening that
// can fill the room is measured and laid out, so a text of millions of
// characters (an error page a server sent, what a script threw) costs what a
// few lines cost. Notices, snackbars and the rows of lists lay their texts
// out through these.
//
//   const QStringList lines = wrappedLines(text, font, width, 4);   // at most 4
//   painter.drawText(rect, Qt::AlignVCenter, elidedLine(text, font, width));

#include <QFont>
#include <QString>
#include <QStringList>

// `text` wrapped to `width` pixels (at word boundaries, and anywhere in a word
// longer than the line, such as an address; at its own line breaks too), each
// line without blanks at its ends. A text that needs more than `maxLines`
// lines (at least one) is cut: its last shown line ends with "…".
[[nodiscard]] QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// `text` on one line of `width` pixels: whole when it fits, else cut with "…"
// at its end (as QFontMetrics::elidedText does, on the opening that can fill
// the line). Line breaks read as blanks.
[[nodiscard]] QString elidedLine(const QString& text, const QFont& font, int width);

// Whether `text` fits on one line of `width` pixels without being cut.
[[nodiscard]] bool fitsOnOneLine(const QString& text, const QFont& font, int width);
