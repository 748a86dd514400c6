/*
 * Builds cards and their relatives as real Qt widgets and checks how they look and take input. The
 * style rules and the grey-out matrix are plain function calls, so they are tested with a table
 * and a tiny image, without a window. The other tests share one fixture: they build a widget tree,
 * hand it to setRoot, then click it or change its state and read the result. Visibility and mouse
 * checks come after setRoot, since a widget outside a shown window is not visible to Qt.
 */
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "fixture.h"
#include "widgets/card/common_card.h"
#include "widgets/icons/texts.h"
#include "widgets/setting/primary_color_box.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Works on its own copy, so the scheme's colour is left as it was. The scale is 0 to 255: 204 is
// 0.8 opaque and 153 is 0.6.
QColor alpha(QColor c, int a) {
  c.setAlpha(a);
  return c;
}

TEST(CardStyle, ColoursByTypeSelectionAndInteraction) {
  // Expected and actual colours both come from this scheme, so the table holds for whatever
  // palette the theme has now.
  const ColorScheme& s = theme().scheme();
  struct Case {
    CommonCardType type;
    bool selected;
    bool active;
    CardStyle expected;
    // Printed when the row fails; it states the rule the row stands for, not the error.
    const char* fault;
  };
  // The third colour of a style is the border, and nullopt means none. On a plain card the fill
  // and text colours depend on selection alone, while the border depends on selection and hover
  // together.
  const Case cases[] = {
      {CommonCardType::filled, true, false, {alpha(s.secondaryContainer, 204), s.onSecondaryContainer, std::nullopt},
       "selected filled card is translucent, no border"},
      {CommonCardType::filled, true, true, {alpha(s.secondaryContainer, 204), s.onSecondaryContainer, std::nullopt},
       "a filled card never gets a border, even hovered"},
      {CommonCardType::filled, false, true, {s.surfaceContainerHigh, s.onSurfaceVariant, std::nullopt},
       "unselected filled card"},
      {CommonCardType::plain, true, false, {s.secondaryContainer, s.onSecondaryContainer, s.primary},
       "selected plain card has a primary border"},
      {CommonCardType::plain, true, true, {s.secondaryContainer, s.onSecondaryContainer, alpha(s.primary, 204)},
       "selected plain card's border softens when hovered"},
      {CommonCardType::plain, false, false, {s.surfaceContainerLow, s.onSurfaceVariant, s.surfaceContainerHighest},
       "idle plain card border"},
      {CommonCardType::plain, false, true, {s.surfaceContainerLow, s.onSurfaceVariant, alpha(s.primary, 153)},
       "hovered plain card border turns primary at 153"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonCard::styleFor(s, c.type, c.selected, c.active), c.expected) << c.fault;
  }
}

class CardTest : public PartsTest {};

TEST_F(CardTest, WithoutPressCallbackTheCardIgnoresPressesAndHover) {
  auto* inner = new QLabel(QStringLiteral("inner"));
  // No onPressed is given, which is what makes this card passive.
  auto* card = new CommonCard(inner, {.type = CommonCardType::plain});
  card->resize(200, 100);
  setRoot(card);
  QTest::mouseMove(card, card->rect().center());
  click(card);
  EXPECT_FALSE(card->isActive());
  // The table above gives a hovered, unselected plain card a primary border at 153, so that border
  // here would mean the card had reacted to the pointer.
  EXPECT_FALSE(card->currentStyle().border == alpha(theme().scheme().primary, 153));
  // The card is not disabled: its contents stay enabled.
  EXPECT_TRUE(inner->isEnabled());

  // The same card becomes pressable once it has a callback. The earlier click is not made up for,
  // so the count is 1 and not 2.
  int presses = 0;
  card->setOnPressed([&] { ++presses; });
  click(card);
  EXPECT_EQ(presses, 1);
}

TEST_F(CardTest, SelectionOverlayShowsOnlyWhileSelectedAndRadiusDefaults) {
  auto* overlay = new QLabel(QStringLiteral("check"));
  auto* card = new CommonCard(new QLabel(QStringLiteral("x")), {.selected = false, .selectWidget = overlay});
  // An explicit radius of 0 must be kept as a square corner and not be taken for "not set", which
  // gives 14.
  auto* square = new CommonCard(new QLabel(QStringLiteral("y")), {.radius = 0});
  auto* page = new QWidget();
  card->setParent(page);
  square->setParent(page);
  card->setGeometry(0, 0, 120, 80);
  setRoot(page);
  EXPECT_FALSE(overlay->isVisible());
  card->setSelected(true);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(overlay->geometry(), card->rect()) << "the overlay fills the card";
  card->setSelected(false);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(card->radius(), 14);
  EXPECT_EQ(square->radius(), 0);
}

TEST_F(CardTest, LongHeaderLabelIsCutWithTooltip) {
  const QString label = QStringLiteral("A very long header label that cannot fit into a narrow card at all");
  auto* card = new CommonCard(new QLabel(QStringLiteral("x")), {.info = Info{label, QStringLiteral("info")}});
  auto* page = new QWidget();
  card->setParent(page);
  // The width of 160 is what forces the cut; with enough room the label would fit and there would
  // be nothing to test.
  card->setGeometry(0, 0, 160, 120);
  setRoot(page);
  auto* header = qobject_cast<InfoHeader*>(card->header());
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->label()->isCut());
  EXPECT_EQ(header->label()->tooltip(), label);
}

TEST_F(CardTest, SettingCardsAndSwatch) {
  // One counter serves two cards: a click on each brings it to 2, so a lost or doubled press
  // shows. The brown box is not clicked.
  int pressed = 0;
  auto* page = new QWidget();
  auto* info = new SettingInfoCard({QStringLiteral("List"), QStringLiteral("view_list")}, true, [&] { ++pressed; }, page);
  auto* system = new ColorSchemeBox(std::nullopt, false, [&] { ++pressed; }, page);
  auto* brown = new ColorSchemeBox(QColor(0xFF795548), true, [] {}, page);
  info->setGeometry(0, 0, 160, 48);
  system->setGeometry(0, 60, 88, 88);
  brown->setGeometry(100, 60, 88, 88);
  setRoot(page);
  EXPECT_EQ(info->type(), CommonCardType::plain);
  EXPECT_TRUE(info->isSelected());
  click(info);
  click(system->card());
  EXPECT_EQ(pressed, 2);
  // Without a colour: the system's scheme and the eyedropper; with one: no eyedropper.
  ASSERT_NE(system->eyedropper(), nullptr);
  EXPECT_EQ(brown->eyedropper(), nullptr);
  // Built from the same seed, brightness and variant as the box should use, so the check does not
  // depend on the theme being light or dark.
  const ColorScheme expected =
      generateColorScheme(QColor(0xFF795548), theme().brightness(), theme().variant());
  EXPECT_EQ(brown->tileColors()[0], expected.primary);
  EXPECT_EQ(brown->tileColors()[2], expected.tertiary);
  EXPECT_EQ(system->tileColors()[0],
            generateColorScheme(PrimaryColorBox::systemColor(), theme().brightness(), theme().variant()).primary);
  // The selected swatch shows its check badge.
  EXPECT_TRUE(brown->card()->selectWidget()->isVisible());
  EXPECT_FALSE(system->card()->selectWidget()->isVisible());
}

// The disc keeps 8 from every edge of its tile: 72 across where the tile has
// room, smaller where the grid made the tile smaller, never cut by the tile.
TEST_F(CardTest, SwatchDiscFitsItsTile) {
  auto* page = new QWidget();
  auto* box = new ColorSchemeBox(QColor(0xFF795548), false, [] {}, page);
  setRoot(page);
  // Each pair is the tile's side and the disc expected in it, min(72, side - 16): 88 gives 72, 80
  // gives 64, 60 gives 44.
  for (const auto& [side, disc] : std::vector<std::pair<int, int>>{{120, 72}, {88, 72}, {80, 64}, {60, 44}}) {
    box->setGeometry(0, 0, side, side);
    // Lets pending layout work run, so the disc is measured at its new size and not at that of the
    // previous round.
    QCoreApplication::processEvents();
    auto* swatch = box->findChild<QWidget*>(QStringLiteral("swatchDisc"));
    ASSERT_NE(swatch, nullptr);
    // The disc may sit inside nested widgets, so its corner is mapped to the box before it is
    // compared with the tile.
    const QRect shown(swatch->mapTo(box, QPoint(0, 0)), swatch->size());
    EXPECT_EQ(shown.width(), disc) << side;
    EXPECT_EQ(shown.height(), disc) << side;
    EXPECT_TRUE(QRect(0, 0, side, side).adjusted(8, 8, -8, -8).contains(shown)) << side;
    EXPECT_EQ(shown.center(), QRect(0, 0, side, side).center()) << side;
    // Round on every side: the picture's edge midpoints are drawn, its corners are not.
    const QImage shot = swatch->grab().toImage();
    const QColor tertiary = box->tileColors()[2];
    // For a disc of 72 the centre is 36 and the point (38, 70) lies about 34.6 from it, inside the
    // radius of 36. The corner (71, 71) is about 50 away and must stay undrawn.
    EXPECT_EQ(shot.pixelColor(disc / 2 + 2, disc - 2).rgb(), tertiary.rgb()) << side;
    EXPECT_EQ(shot.pixelColor(disc - 2, disc / 2 + 2).rgb(), tertiary.rgb()) << side;
    EXPECT_NE(shot.pixelColor(disc - 1, disc - 1).rgb(), tertiary.rgb()) << side;
  }
}

TEST(DisabledMaskTest, ColorMatrixGreysAndLightensKeepingAlpha) {
  // This format keeps colour and alpha apart, so the half-transparent black pixel can be read back
  // without its channels being scaled by alpha.
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 128));
  image.setPixel(2, 0, qRgba(255, 255, 255, 255));
  const QImage out = applyColorMatrix(image, kDisabledColorMatrix);
  // 0.2126 × 255 + 30 = 84.2
  EXPECT_EQ(out.pixel(0, 0), qRgba(84, 84, 84, 255));
  EXPECT_EQ(qAlpha(out.pixel(1, 0)), 128);
  // Black adds nothing to the weighted sum, so only the offset of 30 is left, whatever the pixel's
  // alpha.
  EXPECT_EQ(qRed(out.pixel(1, 0)), 30);
  EXPECT_EQ(out.pixel(2, 0), qRgba(255, 255, 255, 255)) << "channels clamp at 255";
}

TEST_F(CardTest, DisabledMaskKeepsTheChildAndActivateBoxDecidesInput) {
  auto* field = new QLineEdit();
  int presses = 0;
  auto* card = new CommonCard(new QLabel(QStringLiteral("c")), {.onPressed = [&] { ++presses; }});
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->addWidget(field);
  column->addWidget(card);
  // The mask wraps the activate box, which wraps the content. Both act on the same widgets, so the
  // test can tell look from input.
  auto* activate = new ActivateBox(content, true);
  auto* mask = new DisabledMask(activate, false);
  mask->resize(300, 200);
  setRoot(mask);
  // Focus and text are set before the mask goes on: rebuilding or reparenting the field would lose
  // them.
  field->setFocus();
  field->setText(QStringLiteral("typing"));

  mask->setDisabled(true);
  settle();
  EXPECT_TRUE(mask->overlay()->isVisible());
  EXPECT_EQ(mask->child(), activate) << "the same child, so its state survives";
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), QStringLiteral("typing"));
  // The mask only changes the look: the card still takes presses.
  click(card);
  EXPECT_EQ(presses, 1);
  // Input is off only when the activate box says so.
  activate->setActive(false);
  // With this attribute Qt passes mouse events by the content and its children. The mask is still
  // on here, so the change comes from the activate box alone.
  EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
  activate->setActive(true);
  mask->setDisabled(false);
  EXPECT_FALSE(mask->overlay()->isVisible());
}

}  // namespace
