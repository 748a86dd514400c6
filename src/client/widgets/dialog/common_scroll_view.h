#pragma once

// A scroll view of one content widget along one axis, the library's way: no
// frame, the surface below shows through, and the client's scroll bar laid
// over its edge (shown while scrolling). Its size hint is the whole content,
// not the toolkit's capped guess, asked again whenever the content's layout
// changes (a theme change, a longer label), so a sheet or dialog that holds it
// takes the height it needs (within its own limit) and the content scrolls
// beyond that. It is no Tab stop unless its owner makes it one; one that
// holds the keys scrolls by the arrow and page keys, and Home and End take it
// to its start and its end.
//
//   auto* view = new CommonScrollView(column);                 // vertical
//   auto* strip = new CommonScrollView(row, Qt::Horizontal);
//   view->setGutter(metrics::kScrollBarGutter);               // the bar beside the content, never over it
//   view->setOnRefresh([this]() -> QCoro::Task<> { co_await load(); });   // pull-to-refresh

#include <QScrollArea>
#include <functional>

#include <qcoro/qcorotask.h>

class CommonScrollBar;
class PullToRefresh;

class CommonScrollView : public QScrollArea {
  Q_OBJECT
 public:
  explicit CommonScrollView(QWidget* content, Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  [[nodiscard]] Qt::Orientation orientation() const { return orientation_; }
  [[nodiscard]] CommonScrollBar* bar() const { return bar_; }
  // Room kept beside the content (right of it, or below a horizontal one) where the bar lies.
  void setGutter(int gutter);
  [[nodiscard]] int gutter() const { return gutter_; }
  // A pull down at the top runs `refresh` (see PullToRefresh); once per view.
  PullToRefresh* setOnRefresh(std::function<QCoro::Task<>()> refresh);
  [[nodiscard]] PullToRefresh* pullToRefresh() const { return pull_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Qt::Orientation orientation_;
  CommonScrollBar* bar_;
  int gutter_ = 0;
  PullToRefresh* pull_ = nullptr;
};
