#pragma once

// Scales, rotates, fades and moves a whole subtree while it animates: at rest
// the live child is shown; under any other transform the host paints a
// snapshot of the child (on a transparent ground) and hides the child; the
// snapshot is taken again when the host is resized or the theme changes.
//
//   auto* host = new SnapshotHost(content, parent);
//   host->setTransform({.scale = 0.95});   // snapshot, scaled about the centre
//   host->setTransform({});                // live child again

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <utility>

struct SnapshotTransform {
  double scale = 1;
  double rotationDegrees = 0;
  double opacity = 1;
  QPointF offset;

  [[nodiscard]] bool isIdentity() const {
    return scale == 1 && rotationDegrees == 0 && opacity == 1 && offset.isNull();
  }
  bool operator==(const SnapshotTransform&) const = default;
};

class SnapshotHost : public QWidget {
  Q_OBJECT
 public:
  explicit SnapshotHost(QWidget* child, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] const SnapshotTransform& transform() const { return transform_; }
  void setTransform(const SnapshotTransform& transform);
  // The next painted frame takes a fresh snapshot (the child changed).
  void invalidateSnapshot() { snapshot_ = {}; }
  [[nodiscard]] bool isShowingSnapshot() const { return !transform_.isIdentity(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Paints `pixmap` into `rect` under `transform` (about the rect's centre).
  static void paintTransformed(QPainter& painter, const QPixmap& pixmap, const QRectF& rect,
                               const SnapshotTransform& transform);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void retakeLater();

  QPointer<QWidget> child_;
  SnapshotTransform transform_;
  QPixmap snapshot_;
  // The child's size hints as last passed on to the holder.
  std::pair<QSize, QSize> reportedHints_;
};
