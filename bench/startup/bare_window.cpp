// The start-up benchmark's baseline: a bare Qt Widgets window showing what the
// client's first frame shows (the account gate's loading screen under the
// window header, see bare_gate_window.h), which quits after its first frame.

#include <QApplication>
#include <QWidget>
#include <memory>

#include "bare_gate_window.h"
#include "first_paint_probe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  new bench::FirstPaintProbe([] { QCoreApplication::quit(); });
  std::unique_ptr<QWidget> window(bench::buildBareGateWindow(QStringLiteral(NORVALE_APP_ICON_SVG)));
  window->resize(1024, 768);
  window->show();
  return QApplication::exec();
}
