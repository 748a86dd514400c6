#pragma once

#include <QScrollBar>

// The client's scroll bar: 6 thick, rounded thumb, draggable thumb and
// clickable track; the track and thumb show while hovered or dragged unless
// told to show always.
class CommonScrollBar final : public QScrollBar {
  Q_OBJECT
 public:
  CommonScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr, bool trackAlways = false,
                  bool thumbAlways = false);
  QSize sizeHint() const override;

  // Puts a CommonScrollBar on both axes of a scroll area.
  static void install(class QAbstractScrollArea* area, bool trackAlways = false, bool thumbAlways = false);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool trackAlways_;
  bool thumbAlways_;
  bool hovered_ = false;
};
