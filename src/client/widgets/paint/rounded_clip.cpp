/*
 * Rounds the corners of nested widgets by agreement: setRoundedClip stores four radii as a dynamic
 * property, and a widget calling clipToRoundedAncestors while painting is clipped to where the
 * marked shapes overlap, its own included, up to its window.
 */
#include "widgets/paint/rounded_clip.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>

#include "widgets/card/shape.h"

namespace {

constexpr char kProperty[] = "norvaleRoundedClip";

}  // namespace

void setRoundedClip(QWidget* widget, const std::array<double, 4>& radii) {
  if (radii == std::array<double, 4>{0, 0, 0, 0}) {
    // An invalid QVariant removes the dynamic property, so the walk skips this widget.
    widget->setProperty(kProperty, QVariant());
  } else {
    widget->setProperty(kProperty, QVariant::fromValue(QList<double>(radii.begin(), radii.end())));
  }
  widget->update();
}

QPainterPath roundedAncestorClip(const QWidget* widget) {
  QPainterPath clip;
  bool any = false;
  QPoint offset;  // the ancestor's origin in the widget's coordinates
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant mark = w->property(kProperty);
    if (mark.isValid()) {
      const auto r = mark.value<QList<double>>();
      if (r.size() == 4) {
        const QPainterPath shape = roundedRectPath(QRectF(offset, QSizeF(w->size())), r[0], r[1], r[2], r[3]);
        clip = any ? clip.intersected(shape) : shape;
        any = true;
      }
    }
    if (w->isWindow()) break;
    // A child at (10, 20) sees its parent's origin at (-10, -20). The walk stops at the window,
    // whose position is relative to the screen.
    offset -= w->pos();
  }
  return clip;
}

void clipToRoundedAncestors(QPainter& painter, const QWidget* widget) {
  const QPainterPath clip = roundedAncestorClip(widget);
  if (clip.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(clip, Qt::IntersectClip);
}
