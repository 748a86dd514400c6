#include "render.h"

#include <QApplication>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/icons/texts.h"
#include "widgets/paint/snapshot.h"

std::vector<GalleryPage>& galleryPages() {
  static std::vector<GalleryPage> pages;
  return pages;
}

QLabel* galleryCaption(const QString& value) {
  return new ThemedLabel(value, {.role = TextRole::labelMedium, .color = &ColorScheme::onSurfaceVariant});
}

namespace {

// Each round delivers the events posted before it: a change deep in a page
// (a new font) climbs one layout level per round to the sheet that holds it.
void flush() {
  for (int i = 0; i < 24; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

void ThemeInputs::apply() const {
  theme().setBrightness(brightness);
  theme().setTextScale(textScale);
  theme().setSeed(seed);
  theme().setVariant(variant);
}

QString Look::suffix() const {
  return QStringLiteral("%1%2-%3-%4")
      .arg(builtIn ? QStringLiteral("switched-") : QString())
      .arg(inputs.brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
      .arg(inputs.textScale, 0, 'f', 1)
      .arg(locale);
}

QImage renderPage(const GalleryPage& page, const Look& look) {
  // A text cursor stays shown: its blinking follows the wall clock, not the frame clock.
  QApplication::setCursorFlashTime(0);
  look.builtIn.value_or(look.inputs).apply();
  AppLocalizations::load(AppLocale{look.locale});
  auto navigator = std::make_unique<Navigator>();
  navigator->resize(page.size);
  navigator->setRoot(page.build());
  navigator->show();
  flush();
  frameClock().pump(page.settleMs > 0 ? 100 : 0);
  if (page.prepare) page.prepare(*navigator, navigator->topRoute()->frame());
  flush();
  // Switched once the page is shown, on the same timeline as a page built in
  // the look: what runs (and what the switch starts) has as long to settle.
  if (look.builtIn) {
    look.inputs.apply();
    flush();
  }
  if (page.reveal) {
    page.reveal(*navigator);
    flush();
  }
  frameClock().pump(page.settleMs);
  // The keyboard focus is settled the same way in every look: a switched page
  // may hand it on while the switch retakes the pictures under a dialog, so
  // the picture shows no focus at all rather than a focus one look lacks.
  if (QWidget* focused = navigator->focusWidget()) focused->clearFocus();
  flush();
  const QImage image = snapshot(navigator.get(), theme().scheme().surface).toImage();
  navigator.reset();
  flush();
  return image;
}
