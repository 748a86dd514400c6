#pragma once

// Pull-to-refresh for a vertical scroll area: at the top of the content a
// drag downwards, or the wheel turned further up, pulls a disc down from the
// top edge; pulled far enough, the release (for the wheel: reaching the mark)
// starts one refresh and the disc spins until it has ended. A pull while a
// refresh runs does nothing, and the wheel must rest before it can pull again.
//
//   auto* view = new CommonScrollView(column);
//   view->setOnRefresh([this]() -> QCoro::Task<> { co_await load(); });
//
//   PullToRefresh::attach(listView, reload);   // any QAbstractScrollArea

#include <QPointer>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractScrollArea;
class Ticker;

class PullToRefresh final : public QWidget {
  Q_OBJECT
 public:
  using Refresh = std::function<QCoro::Task<>()>;

  // The indicator lies over `area`, which owns it.
  static PullToRefresh* attach(QAbstractScrollArea* area, Refresh refresh);

  // The pull so far, in pixels of pull (0 at rest).
  [[nodiscard]] double pull() const { return pull_; }
  [[nodiscard]] bool refreshing() const { return refreshing_; }
  // Starts a refresh as a completed pull would (nothing while one runs).
  void refresh();

 Q_SIGNALS:
  void refreshStarted();
  void refreshEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  PullToRefresh(QAbstractScrollArea* area, Refresh refresh);
  [[nodiscard]] bool atTop() const;
  bool wheel(class QWheelEvent* event);
  void setPull(double pull);
  void place();
  void tick();
  QCoro::Task<> run();

  QAbstractScrollArea* area_;
  // Compared without asking the area, which may be going away meanwhile.
  QPointer<QWidget> viewport_;
  Refresh refresh_;
  Ticker* ticker_;
  double pull_ = 0;
  bool refreshing_ = false;
  // A drag from the top is under way, begun at this height.
  bool dragging_ = false;
  int dragStart_ = 0;
  // The wheel pulled last at this frame-clock time; after a refresh it must rest first.
  double lastWheel_ = -1e9;
  bool wheelSpent_ = false;
  double spinStart_ = 0;
  double lastFrame_ = 0;
};
