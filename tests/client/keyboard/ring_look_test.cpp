// Rings that show in both looks: a filled part draws the keyboard's ring a
// ring's width inside its edge, so that its own fill parts the ring from the
// page (a floating button, a switch that is on, the update check's pill). At
// the very edge, in the dark look, the light ring read as the page around it.

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <functional>
#include <utility>
#include <vector>

#include "keyboard/keys.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/icons/floating_button.h"
#include "widgets/list/controls.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/update_dialog_look.h"

namespace {

using keys::rest;

// Fault each case catches: the ring at the very edge (the edge's pixels
// change, and in the dark look the ring reads as the page), or no ring.
TEST(RingLook, AFilledPartDrawsItsRingInsideItsEdgeInBothLooks) {
  frameClock().setManual(true);
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(look == Brightness::light ? "light" : "dark");
    theme().setBrightness(look);
    auto* fab = new FloatingActionButton(QStringLiteral("network_ping"));
    auto* extended = new FloatingActionButton(QStringLiteral("add"));
    extended->setLabel(QStringLiteral("新建工单"));
    auto* on = new CommonSwitch(true, [](bool) {});
    auto* pill = new UpdateDialogButton(QStringLiteral("OK"), QString(), [] { return updateDialogColors().success; });
    const std::vector<std::pair<const char*, QWidget*>> parts{
        {"floating button", fab}, {"extended floating button", extended}, {"switch on", on}, {"update pill", pill}};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    for (const auto& [name, part] : parts) column->addWidget(part, 0, Qt::AlignLeft);
    window.resize(320, 360);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    rest(20);
    for (const auto& [name, part] : parts) {
      SCOPED_TRACE(name);
      window.setFocus();
      rest(2);
      const QImage plain = pictureOf(part);
      part->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(part->hasFocus());
      rest(2);
      const QImage ringed = pictureOf(part);
      const int x = plain.width() / 2;
      EXPECT_LT(contrastOf(ringed.pixelColor(x, 0), plain.pixelColor(x, 0)), 1.5) << "the ring runs along the edge";
      double best = 1;
      for (int y = 2; y <= 6; ++y) best = std::max(best, contrastOf(ringed.pixelColor(x, y), plain.pixelColor(x, y)));
      EXPECT_GE(best, 3.0) << "no ring inside the edge";
      // All round, but on a switch, whose thumb lies over the ring at one end.
      if (part != on) {
        EXPECT_TRUE(markShows(ringed, plain)) << "no ring all round";
      }
    }
  }
  frameClock().setManual(false);
}

}  // namespace
