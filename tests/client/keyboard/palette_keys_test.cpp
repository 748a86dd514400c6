// The theme page's custom colour dialog by keys alone: the colour wheel is two
// Tab stops (its hue ring, then its square), each showing a ring along it that
// stands out, whose arrow keys move the colour; the hex label, which does
// nothing, is no stop; a colour other than black is added by keys alone.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/detached.h"
#include "keyboard/keys.h"
#include "l10n/app_localizations.h"
#include "views/theme/theme_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/palette/palette.h"
#include "widgets/theme/focus_metrics.h"
#include "widgets/theme/theme.h"

namespace {

using keys::focused;
using keys::nameOf;
using keys::press;
using keys::rest;

QCoro::Task<> keepColour(QCoro::Task<std::optional<std::int64_t>> task,
                         std::shared_ptr<std::optional<std::optional<std::int64_t>>> out) {
  *out = co_await std::move(task);
}

class PaletteKeys : public keys::KeysWindow {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    openWindow({800, 600});
    root_ = new QWidget;
    navigator_->setRoot(root_);
  }

  // The ring on the part of the wheel the keys move: the wheel's picture with
  // the keyboard against without. Round the square, along its four sides; along
  // the hue ring, at almost every angle (but where its thumb lies over it).
  static bool partRingShows(Palette* wheel) {
    const QImage ringed = pictureOf(wheel);
    wheel->clearFocus();
    rest(2);
    const QImage plain = pictureOf(wheel);
    wheel->setFocus(Qt::OtherFocusReason);
    rest(2);
    const PaletteGeometry g = wheel->geometryNow();
    if (wheel->keyPart() == Palette::Part::square) {
      const double reach = g.squareHalf + 2 * metrics::kFocusRingWidth + 1;
      const QRect box = QRectF(g.center.x() - reach, g.center.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
      return markShows(ringed.copy(box), plain.copy(box));
    }
    const auto standsOut = [&](const QPointF& at) {
      const QPoint p = at.toPoint();
      return ringed.rect().contains(p) && contrastOf(ringed.pixelColor(p), plain.pixelColor(p)) >= 3.0;
    };
    int angles = 0;
    int hits = 0;
    for (int angle = 0; angle < 360; angle += 3) {
      // The thumb's own span of the ring, and a little more.
      const double off = std::abs(std::remainder(angle - wheel->hue(), 360.0));
      if (off < 12) continue;
      ++angles;
      const QPointF direction = hueToVector(angle);
      for (double r = g.trackRadius - 6; r <= g.trackRadius; r += 0.5) {
        if (standsOut(g.center + r * direction)) {
          ++hits;
          break;
        }
      }
    }
    return angles > 0 && hits >= angles * 9 / 10;
  }

  QWidget* root_ = nullptr;
};

TEST_F(PaletteKeys, TheWheelTakesTheKeysAndAColourOtherThanBlackIsAddedByKeysAlone) {
  for (const Brightness look : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(look == Brightness::dark ? "dark" : "light");
    theme().setBrightness(look);
    auto result = std::make_shared<std::optional<std::optional<std::int64_t>>>();
    auto* dialog = makePaletteDialog();
    runDetached(keepColour(showCommonDialog<std::int64_t>(root_, dialog), result), QStringLiteral("palette"));
    rest(12);
    auto* wheel = dialog->findChild<Palette*>(QStringLiteral("paletteWheel"));
    ASSERT_NE(wheel, nullptr);
    const QColor start = wheel->color();

    // Tab round the dialog (Tab stays inside it): the wheel's two parts and
    // the buttons; each stop shows where the keyboard is and does something.
    std::vector<std::pair<QWidget*, Palette::Part>> stops;
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(press(Qt::Key_Tab));
      rest(2);
      QWidget* now = focused();
      ASSERT_TRUE(now && dialog->isAncestorOf(now)) << "Tab left the dialog for " << nameOf(now);
      const auto stop = std::make_pair(now, now == wheel ? wheel->keyPart() : Palette::Part::ring);
      if (std::find(stops.begin(), stops.end(), stop) != stops.end()) break;
      stops.push_back(stop);
      if (now == wheel) {
        EXPECT_TRUE(partRingShows(wheel))
            << "no ring on the wheel's " << (stop.second == Palette::Part::ring ? "ring" : "square");
      } else {
        // The button Return presses shows its mark with the keyboard or without.
        auto* button = qobject_cast<QAbstractButton*>(now);
        const bool marked = button && StateLayer::of(button) && StateLayer::of(button)->has(StateLayer::marked);
        EXPECT_TRUE(marked ? markStandsOut(button) : ringStandsOut(now))
            << "a stop that shows nothing: " << nameOf(now);
        EXPECT_NE(now->objectName(), QStringLiteral("paletteHex")) << "the hex label, which does nothing, is a stop";
      }
    }
    const auto reached = [&](Palette::Part part) {
      return std::find(stops.begin(), stops.end(), std::make_pair(static_cast<QWidget*>(wheel), part)) != stops.end();
    };
    EXPECT_TRUE(reached(Palette::Part::ring)) << "Tab never reaches the wheel's hue ring";
    EXPECT_TRUE(reached(Palette::Part::square)) << "Tab never reaches the wheel's square";
    EXPECT_EQ(stops.size(), 4U) << "the wheel's two parts and the two buttons";

    // Back on the wheel: the arrows on the ring turn the hue, on the square raise the saturation
    // and the value.
    const auto onRing = [&] { return focused() == wheel && wheel->keyPart() == Palette::Part::ring; };
    for (int i = 0; i < 10 && !onRing(); ++i) {
      ASSERT_TRUE(press(Qt::Key_Tab));
      rest(2);
    }
    ASSERT_TRUE(onRing()) << "Tab never comes back to the wheel's hue ring";
    const double hue = wheel->hue();
    for (int i = 0; i < 4; ++i) press(Qt::Key_Right);
    const double turned = wheel->hue();
    EXPECT_GT(turned, hue) << "Right does not turn the hue";
    press(Qt::Key_Left);
    EXPECT_LT(wheel->hue(), turned) << "Left does not turn it back";
    ASSERT_TRUE(press(Qt::Key_Tab));
    ASSERT_EQ(wheel->keyPart(), Palette::Part::square);
    for (int i = 0; i < 20; ++i) press(Qt::Key_Up);
    for (int i = 0; i < 20; ++i) press(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(wheel->saturationValue().value, 1.0);
    EXPECT_DOUBLE_EQ(wheel->saturationValue().saturation, 1.0);
    const QColor picked = wheel->color();
    EXPECT_NE(picked.rgb(), start.rgb()) << "the keys leave the colour black";
    EXPECT_NE(picked.rgb(), QColor(Qt::black).rgb());
    // On to 确认 and Return: the colour picked by keys is the dialog's answer.
    for (int i = 0;
         i < 4 && !(qobject_cast<QAbstractButton*>(focused()) &&
                    static_cast<QAbstractButton*>(focused())->text() == AppLocalizations::current().confirm());
         ++i)
      press(Qt::Key_Tab);
    press(Qt::Key_Return);
    rest(12);
    ASSERT_TRUE(result->has_value()) << "the dialog stays open";
    ASSERT_TRUE(result->value().has_value());
    EXPECT_EQ(static_cast<QRgb>(*result->value()) & RGB_MASK, picked.rgb() & RGB_MASK);
  }
}

}  // namespace
