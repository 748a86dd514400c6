// The start-up benchmark's baseline: a bare Qt Widgets window (a QMainWindow
// with one label) that quits after its first frame.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "first_paint_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  new bench::FirstPaintProbe([] { QCoreApplication::quit(); });
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("norvale")));
  window.resize(1024, 768);
  window.show();
  return QApplication::exec();
}
