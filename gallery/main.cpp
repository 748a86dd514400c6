// Renders every gallery page in every look to PNG files:
//   norvale_gallery [output folder] [page name filter]

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>

#include "gallery.h"
#include "render.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Theme::registerFonts();
  frameClock().setManual(true);
  const QString outPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
  const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QDir out(outPath);
  if (!out.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(outPath));
    return 1;
  }
  const QString en = QStringLiteral("en");
  const QString zh = QStringLiteral("zh_CN");
  const ThemeInputs light{.brightness = Brightness::light};
  const ThemeInputs dark{.brightness = Brightness::dark};
  const ThemeInputs lightLarge{.brightness = Brightness::light, .textScale = metrics::kMaxTextScale};
  const ThemeInputs darkLarge{.brightness = Brightness::dark, .textScale = metrics::kMaxTextScale};
  const std::vector<Look> looks{
      {light, en},
      {dark, en},
      {lightLarge, en},
      {darkLarge, en},
      {light, zh},
      {dark, zh},
      {lightLarge, zh},
      {darkLarge, zh},
      // Switched at run time while shown: the same as the pictures above.
      // Down to the common text scale and up to the largest, both ways of brightness.
      {dark, en, light},
      {light, zh, darkLarge},
      {lightLarge, en, dark},
  };
  int written = 0;
  int failed = 0;
  for (const auto& page : galleryPages()) {
    if (!filter.isEmpty() && !page.name.contains(filter)) continue;
    for (const auto& look : looks) {
      const QString file = out.filePath(page.name + QLatin1Char('-') + look.suffix() + QStringLiteral(".png"));
      if (renderPage(page, look).save(file)) {
        ++written;
      } else {
        ++failed;
        std::fprintf(stderr, "could not write %s (%s)\n", qPrintable(page.name), qPrintable(look.suffix()));
      }
    }
  }
  std::printf("gallery: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
  return failed == 0 ? 0 : 1;
}
