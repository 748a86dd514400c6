#include "manager/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

const QString kIconPath = QStringLiteral(":/assets/images/icon.svg");
constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

}  // namespace

QIcon appIcon() {
  QIcon icon;
  QSvgRenderer renderer(kIconPath);
  if (!renderer.isValid()) return icon;
  for (const int size : kSizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
