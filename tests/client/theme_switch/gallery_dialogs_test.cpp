// Dialogs the gallery shows are the product's own: the same actions as the
// window shows them.

#include <QAbstractButton>
#include <QCoreApplication>
#include <memory>
#include <gtest/gtest.h>

#include "gallery.h"
#include "l10n/app_localizations.h"
#include "render.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace {

// The texts of the dialog's visible actions.
QStringList actionTexts(const CommonDialog& dialog) {
  QStringList texts;
  for (QWidget* action : dialog.actions()) {
    auto* button = qobject_cast<QAbstractButton*>(action);
    if (button && button->isVisible()) texts << button->text();
  }
  return texts;
}

// The report of providers that failed to update ends only with Confirm.
TEST(GalleryDialogs, TheProvidersFailureReportHasOnlyConfirm) {
  Theme::registerFonts();
  frameClock().setManual(true);
  ThemeInputs{}.apply();
  const auto& pages = galleryPages();
  const auto page = std::find_if(pages.begin(), pages.end(),
                                 [](const GalleryPage& p) { return p.name == QLatin1String("proxies-providers-failed"); });
  ASSERT_NE(page, pages.end());
  auto navigator = std::make_unique<Navigator>();
  navigator->resize(page->size);
  navigator->setRoot(page->build());
  navigator->show();
  for (int i = 0; i < 24; ++i) QCoreApplication::processEvents();
  page->prepare(*navigator, navigator->topRoute()->frame());
  for (int i = 0; i < 24; ++i) QCoreApplication::processEvents();
  frameClock().pump(page->settleMs);
  QCoreApplication::processEvents();
  const auto dialogs = navigator->findChildren<CommonDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(actionTexts(*dialogs.front()), QStringList{AppLocalizations::current().confirm()});
  navigator.reset();
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  frameClock().setManual(false);
}

}  // namespace
