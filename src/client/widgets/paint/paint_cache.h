#pragma once

// A widget's picture kept between paints and drawn again only when its key
// changes (a state, a text, the theme's generation or the size): widgets that
// are painted often and change seldom (chips, cards) become one blit.
//
//   void Chip::paintEvent(QPaintEvent*) {
//     QPainter painter(this);
//     cache_.paint(painter, size(), qHashMulti(0, theme().generation(), pressed_, label_),
//                  [&](QPainter& p) { ...draw the chip... });
//   }

#include <QPainter>
#include <QPixmap>
#include <QSize>

class PaintCache {
 public:
  template <class Draw>
  void paint(QPainter& painter, const QSize& size, size_t key, Draw draw) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (pixmap_.isNull() || key != key_ || size != size_ || dpr != dpr_) {
      pixmap_ = QPixmap(size * dpr);
      pixmap_.setDevicePixelRatio(dpr);
      pixmap_.fill(Qt::transparent);
      QPainter p(&pixmap_);
      draw(p);
      p.end();
      key_ = key;
      size_ = size;
      dpr_ = dpr;
    }
    painter.drawPixmap(0, 0, pixmap_);
  }
  void invalidate() { pixmap_ = {}; }

 private:
  QPixmap pixmap_;
  size_t key_ = 0;
  QSize size_;
  qreal dpr_ = 1;
};
