#pragma once

// Depth: the shadow of a rounded surface raised `elevation` pixels above the
// page (Material's umbra, penumbra and ambient layers, each a blurred copy of
// the shape in the scheme's shadow colour). A shadow is blurred once per size,
// radius, elevation, colour and pixel ratio and then kept, so surfaces that
// float (menus, floating buttons, dragged cards) paint it as one picture.
//
//   paintShadow(painter, cardRect, radius, 12);        // around cardRect, behind it
//
// A surface whose shadow must fall outside its own widget (a floating button
// over a page) gets a ShadowUnderlay: a sibling just below it that paints the
// shadow and lets every press through.

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <vector>

// How far a shadow of `elevation` reaches past its surface on each side.
[[nodiscard]] QMargins shadowMargins(double elevation);
// The shadow picture of a `size` surface; the surface's top-left corner lies at
// shadowMargins(elevation).topLeft() in it.
[[nodiscard]] QPixmap shadowPicture(const QSizeF& size, double radius, double elevation, qreal dpr);
// The shadow of the rounded rectangle `rect`, painted around (and under) it.
void paintShadow(QPainter& painter, const QRectF& rect, double radius, double elevation);
// Shadow pictures blurred so far (the cache's misses), for tests.
[[nodiscard]] int shadowPicturesMade();

// What a floating surface shows of its depth now.
struct SurfaceShadow {
  QRectF rect;  // in the surface widget's coordinates
  double radius = 0;
  double elevation = 0;
  double opacity = 1;
  double scale = 1;  // about the rect's centre
};

// A floating widget that casts a shadow through an underlay.
class ShadowCaster {
 public:
  virtual ~ShadowCaster() = default;
  [[nodiscard]] virtual SurfaceShadow surfaceShadow() const = 0;
};

// Paints the shadow of `surface` (a ShadowCaster) just below it; follows its
// geometry, visibility and stacking. It lies among the surface's siblings, or,
// where the surface's parent is too small to hold the shadow (a box sized to the
// surface, which would cut it square), in the nearest ancestor large enough,
// just below the branch that holds the surface. Owned by the surface.
class ShadowUnderlay final : public QWidget {
  Q_OBJECT
 public:
  explicit ShadowUnderlay(QWidget* surface);
  // Places the underlay again (the surface moved, changed or its shadow did).
  void follow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The widgets between the surface and the underlay's parent, whose moves move the surface.
  void watchBranch(QWidget* host);

  QPointer<QWidget> surface_;
  ShadowCaster* caster_;
  std::vector<QPointer<QWidget>> branch_;
};
