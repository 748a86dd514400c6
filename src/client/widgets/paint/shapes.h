#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Fast rounded rectangles for surfaces painted many times (cards, chips): the
// inside is a plain fill, only the four corners are antialiased (from a cache
// of corner pictures).
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// A one-pixel antialiased outline (a cosmetic pen: the fast stroker).
void strokeRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// The colour `top` shows laid over the opaque `below`: a surface tinted this
// way paints as one opaque fill instead of a blend over what lies beneath.
[[nodiscard]] QColor over(const QColor& top, const QColor& below);
