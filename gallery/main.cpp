// Renders every gallery page in every look to PNG files:
//   norvale_gallery [output folder] [page name filter]
// and compares each picture switched while shown with the page built in the
// look it was switched to: a difference that the comparison list does not
// explain (compare.cpp) is reported and fails the run.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>
#include <map>

#include "compare.h"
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
  // The longest texts: what does not fit shows here first.
  const QString ru = QStringLiteral("ru");
  // Wide characters in another face, with their own line breaks.
  const QString ja = QStringLiteral("ja");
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
      {light, ru},
      {dark, ru},
      {lightLarge, ru},
      {darkLarge, ru},
      {light, ja},
      {dark, ja},
      {lightLarge, ja},
      {darkLarge, ja},
      // Switched at run time while shown: the same as the pictures above.
      // Down to the common text scale and up to the largest, both ways of brightness.
      {dark, en, light},
      {light, zh, darkLarge},
      {lightLarge, en, dark},
  };
  int written = 0;
  int failed = 0;
  int differing = 0;
  for (const auto& page : galleryPages()) {
    if (!filter.isEmpty() && !page.name.contains(filter)) continue;
    // The pictures built in their own look, by look, for the switched ones to compare with.
    std::map<QString, QImage> built;
    for (const auto& look : looks) {
      const QString file = out.filePath(page.name + QLatin1Char('-') + look.suffix() + QStringLiteral(".png"));
      // Every picture starts at the same phase of what repeats (a spinner).
      alignClock();
      const QImage image = renderPage(page, look);
      if (image.save(file)) {
        ++written;
      } else {
        ++failed;
        std::fprintf(stderr, "could not write %s (%s)\n", qPrintable(page.name), qPrintable(look.suffix()));
      }
      if (!look.builtIn) {
        built.emplace(look.suffix(), image);
        continue;
      }
      if (!comparable(page.name, look)) continue;
      const auto own = built.find(Look{.inputs = look.inputs, .locale = look.locale}.suffix());
      if (own == built.end()) continue;
      const double share = differingShare(image, own->second);
      if (share > 0) {
        ++differing;
        std::fprintf(stderr, "%s: switched to %s, %.3f %% of the pixels differ from the page built so\n",
                     qPrintable(page.name), qPrintable(look.suffix()), share * 100);
      }
    }
  }
  std::printf("gallery: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
  if (differing > 0) std::fprintf(stderr, "gallery: %d switched pictures differ from their built ones\n", differing);
  return failed == 0 && differing == 0 ? 0 : 1;
}
