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
