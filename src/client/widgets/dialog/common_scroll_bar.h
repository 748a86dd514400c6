#pragma once

#include <QScrollBar>

class AnimationController;
class QAbstractScrollArea;
class Ticker;

// The client's scroll bar: 6 thick, rounded thumb, draggable thumb and
// clickable track. Unless told to show always, the thumb shows while the view
// scrolls, is dragged or hovered, and fades out a moment after.
class CommonScrollBar final : public QScrollBar {
  Q_OBJECT
 public:
  CommonScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr, bool trackAlways = false,
                  bool thumbAlways = false);
  QSize sizeHint() const override;

  // Puts a CommonScrollBar on both axes of a scroll area, in the area's own places.
  static void install(QAbstractScrollArea* area, bool trackAlways = false, bool thumbAlways = false);
  // A bar laid over the area's edge for `orientation` (the area's own bar stays
  // hidden and this one follows it), so that the content keeps its width. It
  // lies in the viewport's margin on that side when the margin has room for it
  // (nothing of the content is under it), else over the viewport's edge.
  static CommonScrollBar* overlay(QAbstractScrollArea* area, Qt::Orientation orientation);

  // How much the thumb shows now: 0 hidden, 1 shown.
  [[nodiscard]] double visibility() const;
  [[nodiscard]] bool isTransient() const { return !trackAlways_ && !thumbAlways_; }
  // The thumb shows whenever there is anything to scroll (a dialog taller than
  // its box shows that it scrolls), not only while it does.
  void setThumbAlways(bool always);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Shows the thumb and starts the wait before it fades.
  void wake();

  bool trackAlways_;
  bool thumbAlways_;
  bool hovered_ = false;
  AnimationController* fade_;
  Ticker* idle_;
};
