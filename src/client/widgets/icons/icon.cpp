/*
 * Draws named icons as text in the icon font, whose ligatures turn a whole name into one glyph, so
 * measuring and drawing treat the name as an ordinary string. The widgets hold a name and an
 * optional colour, ask for a repaint when either changes and leave the drawing to paintIcon; a
 * colour left unset is read from the theme at paint time. The play and pause symbol is built from
 * polygons instead, so that it can take the forms between the two.
 */
#include "widgets/icons/icon.h"

#include <algorithm>
#include <array>

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "widgets/effects/state_layer.h"
#include "widgets/paint/text_cache.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

// A 40 × 24 rect gives a 24 pixel font. The floor of 1 covers empty rects, since QFont takes no
// pixel size of 0 or less.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  const double side = std::min(rect.width(), rect.height());
  QFont font(Theme::iconFamily());
  font.setPixelSize(std::max(1, static_cast<int>(side)));
  const QSizeF size = cachedTextSize(name, font);
  painter.save();
  painter.setPen(color);
  drawCachedText(painter, rect.center() - QPointF(size.width() / 2, size.height() / 2), name, font);
  painter.restore();
}

IconWidget::IconWidget(QString name, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), hint_(size, size) {
  setFixedSize(hint_);
}

void IconWidget::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

void IconWidget::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

void IconWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& scheme = theme().scheme(this);
  // Order of preference: the set colour, then the role, then onSurfaceVariant.
  paintIcon(painter, QRectF(rect()), name_, color_.value_or(scheme.*(role_ ? role_ : &ColorScheme::onSurfaceVariant)));
}

void IconWidget::setColorRole(QColor ColorScheme::*role) {
  role_ = role;
  update();
}

void IconWidget::setBesideText(TextRole role) {
  if (besideText_) return;
  besideText_ = true;
  onThemeChanged(this, [this, role] {
    // A line with a CJK character: its fallback face stands taller than the Latin one.
    QTextLayout sample(QStringLiteral("X\u56FD"), theme().font(role));
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    const int side = theme().textPx(size_);
    hint_ = QSize(side, std::max(side, static_cast<int>(std::ceil(line.height()))));
    setFixedSize(hint_);
  });
}

IconButton::IconButton(QString name, QWidget* parent)
    : QAbstractButton(parent), name_(std::move(name)), layer_(StateLayer::track(this)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(name_);
  setFixedSize(sizeHint());
}

void IconButton::setIconName(const QString& name) {
  name_ = name;
  setAccessibleName(name);
  update();
}

void IconButton::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QSize IconButton::sizeHint() const { return {metrics::kIconButtonSize, metrics::kIconButtonSize}; }

void IconButton::paintAt(QPainter& painter, const QRectF& box, const QString& name, double iconSize,
                         const QColor& color, double layerOpacity) {
  QPainterPath circle;
  circle.addEllipse(box);
  StateLayer::paintAt(painter, circle, color, layerOpacity);
  const QRectF glyph(box.center().x() - iconSize / 2, box.center().y() - iconSize / 2, iconSize, iconSize);
  paintIcon(painter, glyph, name, color);
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A disabled button ignores its set colour.
  const QColor color = isEnabled() ? color_.value_or(theme().scheme(this).onSurfaceVariant)
                                   : [] { QColor c = theme().scheme().onSurface; c.setAlpha(metrics::kAlpha38); return c; }();
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  layer_->paint(painter, circle, color);
  const double icon = metrics::kIconSize;
  paintIcon(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), name_, color);
}

namespace {

// The symbols on the icon font's 24-unit grid: the play triangle cut in two at
// its middle, and the two pause bars; each half keeps its four corners.
constexpr double kGrid = 24;
// Corner i of each half travels to corner i of the same half in kPause, so both tables must keep
// one order, clockwise from the top left. The right half is a triangle; its tip is listed twice to
// make up the fourth corner.
constexpr std::array<std::array<QPointF, 4>, 2> kPlay{{
    {QPointF(8, 5), QPointF(13.5, 8.13), QPointF(13.5, 15.87), QPointF(8, 19)},
    {QPointF(13.5, 8.13), QPointF(19, 12), QPointF(19, 12), QPointF(13.5, 15.87)},
}};
constexpr std::array<std::array<QPointF, 4>, 2> kPause{{
    {QPointF(6, 5), QPointF(10, 5), QPointF(10, 19), QPointF(6, 19)},
    {QPointF(14, 5), QPointF(18, 5), QPointF(18, 19), QPointF(14, 19)},
}};

}  // namespace

void paintPlayPause(QPainter& painter, const QRectF& rect, double t, const QColor& color) {
  const double side = std::min(rect.width(), rect.height());
  const double unit = side / kGrid;
  const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
  QPainterPath path;
  for (std::size_t half = 0; half < kPlay.size(); ++half) {
    QPolygonF polygon;
    for (std::size_t corner = 0; corner < 4; ++corner) {
      // At t = 0.5 the second corner of the left half lies midway between (13.5, 8.13) and (10,
      // 5), at (11.75, 6.565); with a side of 48 a unit is 2 pixels, so it lands at (23.5, 13.13)
      // from the origin.
      const QPointF from = kPlay[half][corner];
      const QPointF to = kPause[half][corner];
      polygon << origin + (from + (to - from) * t) * unit;
    }
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
}
