/*
 * Builds blurred shadow pictures layer by layer, keeps the recent ones in a shared list and draws
 * them around rounded rectangles. shadowMargins decides the room a picture leaves around its
 * surface; building and drawing both call it, so the two stay aligned. The underlay widget filters
 * events of its surface and of the widgets between that surface and its own parent, places itself
 * again when one moves, resizes or restacks, and asks the caster for the current shadow when it
 * paints. The list and the counter have no lock, so calls belong on the GUI thread.
 */
#include "widgets/paint/shadow.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <list>

#include "widgets/card/shape.h"
#include "widgets/paint/blur.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Radius, elevation and ratio compare exactly, so an animated elevation makes a picture for each
// value it passes through.
struct ShadowKey {
  QSizeF size;
  double radius = 0;
  double elevation = 0;
  QRgb color = 0;
  qreal dpr = 1;
  bool operator==(const ShadowKey&) const = default;
};

struct CachedShadow {
  ShadowKey key;
  QPixmap picture;
};

// The most recently used first.
std::list<CachedShadow>& cache() {
  static std::list<CachedShadow> shadows;
  return shadows;
}

int made = 0;

QPixmap makeShadow(const ShadowKey& key) {
  ++made;
  const QMargins margins = shadowMargins(key.elevation);
  const QSizeF outer = key.size.grownBy(QMarginsF(margins));
  // A 100 by 40 surface with margins of 10, and 14 below, needs 120 by 64, which is 240 by 128
  // pixels at a ratio of 2.
  const QSize pixels = (outer * key.dpr).toSize();
  QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  const QRectF surface(QPointF(margins.left(), margins.top()), key.size);
  for (const auto& layer : metrics::kShadowLayers) {
    const double spread = layer.spread * key.elevation;
    const QRectF shape = surface.adjusted(-spread, -spread, spread, spread)
                             .translated(0, layer.drop * key.elevation);
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(key.dpr, key.dpr);
    p.fillPath(roundedRectPath(shape, std::max(0.0, key.radius + spread)), QColor(0, 0, 0));
    p.end();
    // The mask is in device pixels, so the blur radius must be scaled by dpr as well.
    const QImage blurred = gaussianBlur(mask, layer.sigma * key.elevation * key.dpr);
    // begin() resets the painter, so the scale used for the mask does not enlarge the blurred
    // layer.
    p.begin(&shadow);
    p.setOpacity(layer.alpha);
    p.drawImage(0, 0, blurred);
    p.end();
  }
  // The layers are black; the scheme's shadow colour keeps their alpha.
  QPainter tint(&shadow);
  tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
  tint.fillRect(shadow.rect(), QColor::fromRgba(key.color));
  tint.end();
  QPixmap picture = QPixmap::fromImage(shadow);
  picture.setDevicePixelRatio(key.dpr);
  return picture;
}

}  // namespace

// A layer reaching 12.2 with a drop of 5 gives 13 on the sides and the top and 18 below. A
// negative spread does not shorten the reach.
QMargins shadowMargins(double elevation) {
  if (elevation <= 0) return {};
  double side = 0;
  double below = 0;
  for (const auto& layer : metrics::kShadowLayers) {
    const double reach = metrics::kShadowReach * layer.sigma * elevation + std::max(0.0, layer.spread * elevation);
    side = std::max(side, reach);
    below = std::max(below, reach + layer.drop * elevation);
  }
  const int s = static_cast<int>(std::ceil(side));
  return {s, s, s, static_cast<int>(std::ceil(below))};
}

QPixmap shadowPicture(const QSizeF& size, double radius, double elevation, qreal dpr) {
  if (elevation <= 0 || size.isEmpty()) return {};
  const ShadowKey key{.size = size, .radius = radius, .elevation = elevation,
                      .color = theme().scheme().shadow.rgba(), .dpr = dpr};
  auto& shadows = cache();
  const auto found = std::find_if(shadows.begin(), shadows.end(), [&](const CachedShadow& c) { return c.key == key; });
  if (found != shadows.end()) {
    // Moves the hit to the front without copying it, which keeps the least recently used entry at
    // the back.
    shadows.splice(shadows.begin(), shadows, found);
    return shadows.front().picture;
  }
  shadows.push_front({key, makeShadow(key)});
  // Each miss adds one entry, so removing one is enough to return to the limit.
  if (static_cast<int>(shadows.size()) > metrics::kShadowCacheSize) shadows.pop_back();
  return shadows.front().picture;
}

void paintShadow(QPainter& painter, const QRectF& rect, double radius, double elevation) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QPixmap picture = shadowPicture(rect.size(), radius, elevation, dpr);
  if (picture.isNull()) return;
  const QMargins margins = shadowMargins(elevation);
  // The picture starts one margin before the surface: with margins of 13, a rect at (50, 50) is
  // drawn from (37, 37).
  painter.drawPixmap(rect.topLeft() - QPointF(margins.left(), margins.top()), picture);
}

int shadowPicturesMade() { return made; }

ShadowUnderlay::ShadowUnderlay(QWidget* surface)
    : QWidget(surface->parentWidget()), surface_(surface), caster_(dynamic_cast<ShadowCaster*>(surface)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  surface->installEventFilter(this);
  // The underlay is not a child of the surface, so Qt's parent ownership would not delete it along
  // with the surface.
  connect(surface, &QObject::destroyed, this, &QObject::deleteLater);
  follow();
}

void ShadowUnderlay::follow() {
  // caster_ is a raw pointer into the surface, so the guarded surface_ is tested before it is
  // used.
  if (!surface_ || !caster_) return;
  QWidget* parent = surface_->parentWidget();
  if (parent == nullptr) {
    hide();
    return;
  }
  const SurfaceShadow shadow = caster_->surfaceShadow();
  // The shadow's area in the host's coordinates. The host climbs past boxes too
  // small to hold the shadow at all (a box sized to the surface); a page that
  // is large enough holds it, cut only where the page itself ends.
  QRect area = surface_->geometry().marginsAdded(shadowMargins(shadow.elevation));
  QWidget* host = parent;
  QWidget* branch = surface_;
  while ((host->width() < area.width() || host->height() < area.height()) && !host->isWindow() &&
         host->parentWidget() != nullptr) {
    // area is in host's coordinates, so it must move by host's position before host becomes the
    // parent.
    area.translate(host->pos());
    branch = host;
    host = host->parentWidget();
  }
  // setParent() hides a widget, so this comes before setVisible(). stackUnder() also needs the
  // underlay and branch to be siblings by then.
  if (parentWidget() != host) setParent(host);
  watchBranch(host);
  setGeometry(area);
  // isVisibleTo() answers even while the host itself is not shown yet.
  setVisible(surface_->isVisibleTo(host));
  stackUnder(branch);
  update();
}

// The list is empty when the surface sits directly in host. The surface is left out because the
// constructor already put a filter on it.
void ShadowUnderlay::watchBranch(QWidget* host) {
  std::vector<QPointer<QWidget>> branch;
  for (QWidget* w = surface_->parentWidget(); w != nullptr && w != host; w = w->parentWidget()) branch.emplace_back(w);
  if (branch == branch_) return;
  for (const auto& w : branch_) {
    // Widgets of the old branch may have been deleted meanwhile; their pointers are null then.
    if (w) w->removeEventFilter(this);
  }
  branch_ = std::move(branch);
  for (const auto& w : branch_) w->installEventFilter(this);
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
  const bool onBranch =
      watched == surface_ || std::any_of(branch_.begin(), branch_.end(), [watched](const QPointer<QWidget>& w) {
        return w == watched;
      });
  if (onBranch) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
      case QEvent::ZOrderChange:
        follow();
        break;
      default:
        break;
    }
  }
  // The event is only observed, so the watched widget still receives it.
  return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::paintEvent(QPaintEvent*) {
  if (!surface_ || !caster_) return;
  const SurfaceShadow shadow = caster_->surfaceShadow();
  if (shadow.opacity <= 0 || shadow.scale <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The surface's coordinates inside the underlay.
  QWidget* host = parentWidget();
  const QPoint at = host != nullptr && surface_->parentWidget() != nullptr
                        ? surface_->parentWidget()->mapTo(host, surface_->pos())
                        : surface_->pos();
  painter.translate(at - geometry().topLeft());
  const QPointF c = shadow.rect.center();
  // Scales about the centre: at scale 0.5 with the centre at (50, 50), that point stays and (0, 0)
  // lands on (25, 25).
  painter.translate(c);
  painter.scale(shadow.scale, shadow.scale);
  painter.translate(-c);
  painter.setOpacity(shadow.opacity);
  paintShadow(painter, shadow.rect, shadow.radius, shadow.elevation);
}
