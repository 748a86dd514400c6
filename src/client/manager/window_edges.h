#pragma once

// Resizing the frameless main window from its edges: a press in the band along
// an edge or at a corner hands the drag to the window system
// (QWindow::startSystemResize); where the system cannot, the drag resizes the
// window itself. The pointer shows the resize shape over the band, and the
// window's minimum size holds either way.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class QMouseEvent;
class QWindow;

class WindowEdges final : public QObject {
 public:
  // The band along the edges where a press resizes (a pointer tolerance, in
  // logical pixels, not a drawn measure).
  static constexpr int kBorder = 6;

  // Starts the system's resize of `window` from `edges`; true when it started.
  using StartResize = std::function<bool(QWindow* window, Qt::Edges edges)>;

  // Watches `window` (a top-level widget) for as long as both live.
  explicit WindowEdges(QWidget* window, StartResize start = {});

  // The edges a point (in window coordinates) lies on, within `border` of them;
  // none outside the window.
  [[nodiscard]] static Qt::Edges at(QSize size, QPointF point, int border);
  // A window at `start` dragged by `delta` from `edges`, kept within the
  // minimum and maximum sizes; the opposite edges stay where they are.
  [[nodiscard]] static QRect resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Drag {
    Qt::Edges edges;
    QPoint from;
    QRect start;
  };

  void watchHandle();
  [[nodiscard]] bool resizable() const;
  bool press(QMouseEvent* event);
  void hover(QPointF point);
  void showShape(Qt::Edges edges);

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  StartResize start_;
  std::optional<Drag> drag_;
  bool shaped_ = false;
};
