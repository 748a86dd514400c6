#include "manager/app_icon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <memory>

namespace {

const QString kIconPath = QStringLiteral(":/assets/images/icon.svg");
constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// The picture at the sizes a tray, a title bar and a task bar ask for, each
// drawn from the SVG file when it is first asked for: building the window does
// not pay for sizes nobody shows. A size between them is the next larger one
// scaled down, as an icon of pixmaps gives it.
class AppIconEngine final : public QIconEngine {
 public:
  AppIconEngine() = default;
  AppIconEngine(const AppIconEngine& other) : QIconEngine(other), pixmaps_(other.pixmaps_) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    (void)mode;
    (void)state;
    if (size.isEmpty()) return {};
    const int wanted = std::max(size.width(), size.height());
    const int* drawn = std::find_if(std::begin(kSizes), std::end(kSizes), [wanted](int s) { return s >= wanted; });
    const int side = drawn == std::end(kSizes) ? kSizes[std::size(kSizes) - 1] : *drawn;
    QPixmap picture = at(side);
    if (picture.isNull() || picture.size() == size) return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPixmap picture = pixmap(rect.size(), mode, state);
    if (!picture.isNull()) painter->drawPixmap(rect.topLeft(), picture);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({size.width(), size.height(), kSizes[std::size(kSizes) - 1]});
    return {side, side};
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int size : kSizes) sizes.append(QSize(size, size));
    return sizes;
  }

  // Without reading the picture: the file ships inside the program.
  [[nodiscard]] bool isNull() override { return !QFile::exists(kIconPath); }
  [[nodiscard]] QString key() const override { return QStringLiteral("norvale-app-icon"); }
  [[nodiscard]] QIconEngine* clone() const override { return new AppIconEngine(*this); }

 private:
  static QSvgRenderer& renderer() {
    static QSvgRenderer svg(kIconPath);
    return svg;
  }

  QPixmap at(int side) {
    if (const auto it = pixmaps_.find(side); it != pixmaps_.end()) return it->second;
    QPixmap picture;
    if (renderer().isValid()) {
      picture = QPixmap(side, side);
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      renderer().render(&painter);
    }
    pixmaps_.emplace(side, picture);
    return picture;
  }

  std::map<int, QPixmap> pixmaps_;
};

}  // namespace

QIcon appIcon() { return QIcon(new AppIconEngine); }
