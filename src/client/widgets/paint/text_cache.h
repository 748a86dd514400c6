#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// One-line texts laid out once and drawn from a cache (QStaticText), for texts
// that are painted again and again: labels, chips, icon glyphs.

// Draws `text` in `font` with its top-left corner at `topLeft`, in the painter's pen.
void drawCachedText(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font);
// The size `text` takes in `font`.
[[nodiscard]] QSizeF cachedTextSize(const QString& text, const QFont& font);
