// Renders every gallery page in every look to PNG files:
//   norvale_gallery [output folder] [page name filter]

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

std::vector<GalleryPage>& galleryPages() {
  static std::vector<GalleryPage> pages;
  return pages;
}

namespace {

void flush() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

struct Look {
  Brightness brightness;
  double textScale;
  QString locale;
  [[nodiscard]] QString suffix() const {
    return QStringLiteral("%1-%2-%3")
        .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(textScale, 0, 'f', 1)
        .arg(locale);
  }
};

bool render(const GalleryPage& page, const Look& look, const QDir& out) {
  theme().setBrightness(look.brightness);
  theme().setTextScale(look.textScale);
  AppLocalizations::load(AppLocale{look.locale});
  auto navigator = std::make_unique<Navigator>();
  navigator->resize(page.size);
  navigator->setRoot(page.build());
  navigator->show();
  flush();
  frameClock().pump(page.settleMs > 0 ? 100 : 0);
  if (page.prepare) page.prepare(*navigator, navigator->topRoute()->frame());
  flush();
  frameClock().pump(page.settleMs);
  flush();
  const QImage image = navigator->grab().toImage();
  const QString file = out.filePath(page.name + QLatin1Char('-') + look.suffix() + QStringLiteral(".png"));
  const bool saved = image.save(file);
  navigator.reset();
  flush();
  return saved;
}

}  // namespace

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
  const std::vector<Look> looks{
      {Brightness::light, 1.0, QStringLiteral("en")},
      {Brightness::dark, 1.0, QStringLiteral("en")},
      {Brightness::light, metrics::kMaxTextScale, QStringLiteral("en")},
      {Brightness::dark, metrics::kMaxTextScale, QStringLiteral("en")},
      {Brightness::light, 1.0, QStringLiteral("zh_CN")},
      {Brightness::dark, 1.0, QStringLiteral("zh_CN")},
      {Brightness::light, metrics::kMaxTextScale, QStringLiteral("zh_CN")},
      {Brightness::dark, metrics::kMaxTextScale, QStringLiteral("zh_CN")},
  };
  int written = 0;
  int failed = 0;
  for (const auto& page : galleryPages()) {
    if (!filter.isEmpty() && !page.name.contains(filter)) continue;
    for (const auto& look : looks) {
      if (render(page, look, out)) {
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
