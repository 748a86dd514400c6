/*
 * Filters the events of a top-level widget and of its native window to turn presses near an edge
 * into resizes. The widget's events tell when the native handle may have changed; the handle's
 * mouse events are seen before any child widget gets them. A press is offered to the system first,
 * and only when that is refused is a drag recorded, which later moves then apply to the geometry.
 */
#include "manager/window_edges.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>


WindowEdges::WindowEdges(QWidget* window, StartResize start)
    : QObject(window), window_(window), start_(std::move(start)) {
  if (!start_) start_ = [](QWindow* handle, Qt::Edges edges) { return handle->startSystemResize(edges); };
  window->installEventFilter(this);
  watchHandle();
}

// With border 6 and width 800, x from 0 to below 6 is left and x from 794 to below 800 is right. A
// corner gives two edges.
Qt::Edges WindowEdges::at(QSize size, QPointF point, int border) {
  const double x = point.x();
  const double y = point.y();
  if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) return {};
  Qt::Edges edges;
  if (x < border) edges |= Qt::LeftEdge;
  if (x >= size.width() - border) edges |= Qt::RightEdge;
  if (y < border) edges |= Qt::TopEdge;
  if (y >= size.height() - border) edges |= Qt::BottomEdge;
  return edges;
}

QRect WindowEdges::resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum) {
  QRect rect = start;
  // QRect's right() and bottom() are the last pixel inside, hence the + 1. With left 100, width
  // 400 and minimum 200, dragging the left edge by 350 gives 500 - 450 = 50, clamped to 200: left
  // becomes 300 and the right side stays at 499.
  const auto span = [](int from, int to, int least, int most) { return std::clamp(to - from, least, most); };
  if (edges & Qt::LeftEdge) {
    rect.setLeft(start.right() + 1 - span(start.left() + delta.x(), start.right() + 1, minimum.width(), maximum.width()));
  } else if (edges & Qt::RightEdge) {
    rect.setWidth(span(start.left(), start.right() + 1 + delta.x(), minimum.width(), maximum.width()));
  }
  if (edges & Qt::TopEdge) {
    rect.setTop(start.bottom() + 1 - span(start.top() + delta.y(), start.bottom() + 1, minimum.height(), maximum.height()));
  } else if (edges & Qt::BottomEdge) {
    rect.setHeight(span(start.top(), start.bottom() + 1 + delta.y(), minimum.height(), maximum.height()));
  }
  return rect;
}

// A widget may have no native window yet, or get a new one later, so the filter moves along with
// the handle.
void WindowEdges::watchHandle() {
  QWindow* handle = window_ ? window_->windowHandle() : nullptr;
  if (handle == handle_) return;
  if (handle_) handle_->removeEventFilter(this);
  handle_ = handle;
  if (handle_) handle_->installEventFilter(this);
}

bool WindowEdges::resizable() const {
  if (!window_ || !handle_) return false;
  if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
  // Equal minimum and maximum mean a fixed size. If only one dimension is fixed, the clamp in
  // resized() holds that one.
  return window_->minimumSize() != window_->maximumSize();
}

void WindowEdges::showShape(Qt::Edges edges) {
  if (!handle_) return;
  if (!edges) {
    // Nothing to restore unless a resize shape was set, so ordinary moves leave the cursor alone.
    if (!shaped_) return;
    shaped_ = false;
    // Back to the shape of whatever lies under the pointer.
    const QPoint point = window_->mapFromGlobal(QCursor::pos());
    const QWidget* under = window_->childAt(point);
    handle_->setCursor((under ? under : window_.data())->cursor());
    return;
  }
  const bool horizontal = (edges & (Qt::LeftEdge | Qt::RightEdge)) != 0;
  const bool vertical = (edges & (Qt::TopEdge | Qt::BottomEdge)) != 0;
  Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
  if (horizontal && vertical) {
    const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
    shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  shaped_ = true;
  handle_->setCursor(shape);
}

void WindowEdges::hover(QPointF point) {
  showShape(resizable() ? at(handle_->size(), point, kBorder) : Qt::Edges());
}

bool WindowEdges::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !resizable()) return false;
  const Qt::Edges edges = at(handle_->size(), event->position(), kBorder);
  if (!edges) return false;
  // Start point and geometry are kept in global coordinates, as the window itself moves when its
  // left or top edge is dragged.
  if (!start_(handle_, edges)) {
    // No system resize here (a window manager without it): the drag resizes the window.
    drag_ = Drag{edges, event->globalPosition().toPoint(), window_->geometry()};
  }
  event->accept();
  // Taken, so the control under the band does not get the press as a click.
  return true;
}

bool WindowEdges::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) watchHandle();
    return false;
  }
  if (watched != handle_ || !window_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (drag_) {
        // Measured from the press and not from the last move, so a pointer that went past the
        // minimum size must come back to the edge before the window grows again.
        const QPoint delta = mouse->globalPosition().toPoint() - drag_->from;
        window_->setGeometry(
            resized(drag_->start, drag_->edges, delta, window_->minimumSize(), window_->maximumSize()));
        return true;
      }
      // With a button held, a drag begun in some control is passing over the band, and the shape
      // stays as it is.
      if (mouse->buttons() == Qt::NoButton) hover(mouse->position());
      return false;
    }
    case QEvent::MouseButtonRelease:
      if (!drag_) return false;
      drag_.reset();
      return true;
    case QEvent::Leave:
      // During a drag the pointer can run ahead of the window and leave it; the resize shape is
      // kept until the drag is over.
      if (!drag_) showShape({});
      return false;
    default:
      return false;
  }
}
