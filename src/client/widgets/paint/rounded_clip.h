#pragma once

// Rounded surfaces whose children paint only inside their corners, with
// anti-aliased edges: the surface is marked once, and every library part that
// fills a background clips its painter to the rounded shapes above it (a
// painter's clip path is anti-aliased; a widget mask is not).
//
//   setRoundedClip(menu, {14, 14, 14, 14});
//   ...
//   QPainter painter(this);                 // in a row of the menu
//   clipToRoundedAncestors(painter, this);
//   painter.fillRect(rect(), background);   // cut at the menu's corners

#include <QPainterPath>
#include <array>

class QPainter;
class QWidget;

// Corner radii: top-left, top-right, bottom-right, bottom-left; all 0 removes the mark.
void setRoundedClip(QWidget* widget, const std::array<double, 4>& radii);
// The rounded shapes of `widget` and its marked ancestors, in `widget`'s
// coordinates; empty when none is marked.
[[nodiscard]] QPainterPath roundedAncestorClip(const QWidget* widget);
// Clips `painter` (painting `widget`) to that shape; nothing when none is marked.
void clipToRoundedAncestors(QPainter& painter, const QWidget* widget);
