// The start-up benchmark's baseline: a bare Qt Widgets window (a QMainWindow
// with labels) that quits after its first frame. It shows the texts of the
// client's first frame in the same fonts: the Simplified Chinese navigation
// labels and page title in the client's text families, and the header's and
// navigation's icons from the icon font file the client registers.

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "first_paint_probe.h"

namespace {

constexpr auto kIconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr int kIconPixels = 24;
constexpr int kLabelPixels = 12;
constexpr int kTitlePixels = 16;

QFont textFont(int pixels, QFont::Weight weight) {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

void addLabel(QVBoxLayout* layout, const QString& text, const QFont& font) {
  auto* label = new QLabel(text);
  label->setFont(font);
  layout->addWidget(label);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  new bench::FirstPaintProbe([] { QCoreApplication::quit(); });
  QFontDatabase::addApplicationFont(QString::fromUtf8(kIconFontFile));

  QMainWindow window;
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  QFont icons(QStringLiteral("Material Icons"));
  icons.setPixelSize(kIconPixels);
  addLabel(layout, QStringLiteral("push_pin_outlined remove crop_square close"), icons);
  addLabel(layout, QStringLiteral("home shopping_bag person"), icons);
  const QFont label = textFont(kLabelPixels, QFont::Medium);
  for (const auto* text : {u"仪表盘", u"套餐商城", u"用户中心"}) addLabel(layout, QString::fromUtf16(text), label);
  addLabel(layout, QStringLiteral(u"仪表盘"), textFont(kTitlePixels, QFont::Bold));
  layout->addStretch();
  window.setCentralWidget(central);
  window.resize(1024, 768);
  window.show();
  return QApplication::exec();
}
