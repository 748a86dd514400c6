/*
 * Drives the theme page with real mouse clicks and checks the result in the settings cell, in the
 * labels and in painted pixels. The fixture makes a ThemeView the root of a Navigator, so an open
 * dialog counts as a second route and answering it brings the depth back to one. A test seeds the
 * cell with updateState, acts on the page and reads props() again. Routes move on the hand-stepped
 * frame clock, so a dialog has to be awaited through settle() before it is used. Tests that change
 * brightness, text scale or locale set them back at their end, because the fixture does not.
 */
#include "views/theme/theme_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "common/one_shot_timers.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "state/message_queue.h"
#include "views/theme/theme_items.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/controls.h"
#include "widgets/navigation/navigator.h"
#include "widgets/palette/palette.h"
#include "widgets/setting/common_slider.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Alpha FF over red 79, green 55 and blue 48, the same three values the palette test enters by
// hand. The tests need this colour in the default list of seven.
constexpr std::int64_t kBrown = 0xFF795548;
constexpr std::int64_t kBlue = PrimaryColorItem::kDefaultPrimary;

class ThemeViewTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // The global state holds a plain pointer to a member of this fixture, so the pointer must be
    // cleared before the fixture goes.
    globalState().setMessageQueue(&queue_);
    navigator_.resize(420, 1000);
    view_ = new ThemeView();
    navigator_.setRoot(view_);
    navigator_.show();
  }
  void TearDown() override {
    // Members are destroyed after TearDown, so without this the global state would keep the
    // address of a dead queue.
    globalState().setMessageQueue(nullptr);
    StateTest::TearDown();
  }

  PrimaryColorItem* colours() const { return view_->findChild<PrimaryColorItem*>(); }
  ThemeProps props() const { return themeSettingProvider().value(); }

  // Answers the dialog on top with its last (confirm) or first (cancel) button.
  void answer(bool confirm) {
    // Depth 2 is the page plus one dialog. A failed ASSERT returns from this helper alone, and the
    // calling test carries on.
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* dialog = topDialog<CommonDialog>(&navigator_);
    ASSERT_NE(dialog, nullptr);
    auto* button = qobject_cast<QAbstractButton*>(confirm ? dialog->actions().back() : dialog->actions().front());
    ASSERT_NE(button, nullptr);
    button->click();
    // Waits until the dialog's route has gone, so that the next dialog starts again from depth 1.
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 1; }));
  }

  // Finds a card by the exact text of one of its labels, so the caller must pass the wording of
  // the loaded locale. Gives null when no card matches; without a page it searches the fixture's
  // own.
  CommonCard* modeCard(const QString& label, QWidget* page = nullptr) const {
    for (auto* card : (page ? page : view_)->findChildren<SettingInfoCard*>())
      for (auto* text : card->findChildren<QLabel*>())
        if (text->text() == label) return card;
    return nullptr;
  }

  // The order matters: queue_ is built from timers_, so timers_ must be declared before it, and is
  // then destroyed after it.
  ManualTimers timers_;
  MessageQueue queue_{timers_};
  Navigator navigator_;
  ThemeView* view_ = nullptr;
};

TEST_F(ThemeViewTest, ThemeModeCardsStoreTheModeAndKeepEverythingElse) {
  // Moves the text scale and the colour off their usual values first, so that a card which wrote a
  // fresh record instead of changing one field would fail the comparison below.
  themeSettingProvider().updateState([](ThemeProps p) {
    p.textScale = TextScale{.enable = true, .scale = 1.2};
    p.primaryColor = kBrown;
    return p;
  });
  const ThemeProps before = props();
  CommonCard* dark = modeCard(QStringLiteral("Dark"));
  ASSERT_NE(dark, nullptr);
  QTest::mouseClick(dark, Qt::LeftButton, {}, dark->rect().center());
  ThemeProps expected = before;
  expected.themeMode = ThemeMode::dark;
  EXPECT_EQ(props(), expected);
  EXPECT_EQ(globalState().config.themeProps, expected) << "stored in the settings record";
  EXPECT_TRUE(dark->isSelected());
  EXPECT_FALSE(modeCard(QStringLiteral("Light"))->isSelected());
  EXPECT_FALSE(modeCard(QStringLiteral("Auto"))->isSelected());
}

TEST_F(ThemeViewTest, TheResetButtonShowsOnlyAwayFromTheDefaultsAndRestoresOnlyTheColours) {
  const auto resetShown = [this] {
    auto* reset = colours()->findChild<QAbstractButton*>(QStringLiteral("resetColors"));
    // isHidden() looks at the button's own state, while isVisible() would also depend on its
    // parents being shown. A button that does not exist counts as not shown.
    return reset != nullptr && !reset->isHidden();
  };
  themeSettingProvider().updateState([](ThemeProps p) {
    p.primaryColor = kBlue;
    return p;
  });
  EXPECT_FALSE(resetShown()) << "defaults in place";
  // Pure black is switched on together with the variant so that the end of the test can tell a
  // reset of the colours from a reset of the whole record.
  themeSettingProvider().updateState([](ThemeProps p) {
    p.schemeVariant = SchemeVariant::rainbow;
    p.pureBlack = true;
    return p;
  });
  ASSERT_TRUE(resetShown()) << "the variant alone differs";
  colours()->findChild<QAbstractButton*>(QStringLiteral("resetColors"))->click();
  answer(true);
  EXPECT_EQ(props().schemeVariant, SchemeVariant::content);
  EXPECT_EQ(props().primaryColors, defaultThemeProps().primaryColors);
  EXPECT_TRUE(props().pureBlack) << "pure black is not a colour setting";
  EXPECT_FALSE(resetShown());
}

TEST_F(ThemeViewTest, DeletingTheCurrentColourFallsBackToTheDefaultWhileItIsListedElseToNone) {
  const auto deleteMarked = [this](std::int64_t value, bool confirm) {
    // The mark comes first, since the delete button acts on the marked colour. The click only
    // opens a dialog, and the colour goes or stays by its answer.
    colours()->mark(value);
    auto* remove = colours()->findChild<QAbstractButton*>(QStringLiteral("deleteSwatch"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    answer(confirm);
  };
  themeSettingProvider().updateState([](ThemeProps p) {
    p.primaryColor = kBrown;
    return p;
  });
  deleteMarked(kBrown, false);
  EXPECT_EQ(colours()->marked(), kBrown) << "cancelling keeps the mark";
  EXPECT_EQ(props().primaryColors.size(), 7U);

  // Seven colours become six. The current one is gone but blue is still listed, so blue becomes
  // current, and the mark is cleared along with the deleted swatch.
  deleteMarked(kBrown, true);
  EXPECT_EQ(props().primaryColor, kBlue);
  EXPECT_EQ(props().primaryColors.front(), kBlue);
  EXPECT_EQ(colours()->marked(), std::nullopt);

  // Six become five, and now the default itself has left the list, so there is nothing to fall
  // back to and the current colour is empty.
  deleteMarked(kBlue, true);
  EXPECT_EQ(props().primaryColor, std::nullopt) << "system colours";
  EXPECT_EQ(props().primaryColors.size(), 5U);
}

TEST_F(ThemeViewTest, PaletteColoursAreOpaqueAndADuplicateIsRefusedWithANotice) {
  const auto addFromPalette = [this](QColor colour) {
    auto* add = colours()->findChild<CommonCard*>(QStringLiteral("addColor"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
    auto* wheel = topDialog<Palette>(&navigator_);
    ASSERT_NE(wheel, nullptr);
    // A fully transparent colour goes in, so an opaque result can only come from the page filling
    // in the alpha. The colour is a copy, and the caller's value stays as it was.
    colour.setAlpha(0);
    wheel->setColor(colour);
    answer(true);
  };
  addFromPalette(QColor(0x79, 0x55, 0x48));
  EXPECT_EQ(props().primaryColors.size(), 7U) << "same red, green and blue as a listed colour";
  // Fatal, because front() on the next line needs at least one message.
  ASSERT_EQ(queue_.shownMessages().get().size(), 1U);
  EXPECT_EQ(queue_.shownMessages().get().front().text, "Current Color schemes already exists");

  addFromPalette(QColor(0x12, 0x34, 0x56));
  ASSERT_EQ(props().primaryColors.size(), 8U);
  EXPECT_EQ(props().primaryColors.back(), 0xFF123456) << "opaque";
  EXPECT_EQ(props().primaryColor, defaultThemeProps().primaryColor) << "adding does not choose it";
}

TEST_F(ThemeViewTest, TheSliderMovesTheScaleOnlyWhileScalingIsOnAndItsEndsAreExact) {
  auto* slider = view_->findChild<CommonSlider*>(QStringLiteral("textScaleSlider"));
  auto* value = view_->findChild<QLabel*>(QStringLiteral("textScaleValue"));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(value, nullptr);
  // Presses and releases at one point with no move between, so the value follows from the position
  // alone.
  const auto drag = [slider](double x) {
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(static_cast<int>(x), slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(static_cast<int>(x), slider->height() / 2));
  };
  // The left end would give 0.8 if the slider listened, so an unchanged 1.0 shows that the press
  // was ignored.
  drag(0);
  EXPECT_EQ(props().textScale, (TextScale{.enable = false, .scale = 1.0})) << "scaling off: the slider ignores input";
  EXPECT_EQ(value->text(), "100%");

  themeSettingProvider().updateState([](ThemeProps p) {
    p.textScale.enable = true;
    return p;
  });
  drag(0);
  // Compared exactly, not within a tolerance: the end of the track has to give 0.8 itself, not a
  // value close to it.
  EXPECT_EQ(props().textScale.scale, 0.8);
  EXPECT_EQ(value->text(), "80%");
  // The width is one past the last pixel column, so this also checks that a press beyond the track
  // stops at 1.4.
  drag(slider->width());
  EXPECT_EQ(props().textScale.scale, 1.4);
  EXPECT_EQ(value->text(), "140%");

  themeSettingProvider().updateState([](ThemeProps p) {
    p.textScale.enable = false;
    return p;
  });
  themeSettingProvider().updateState([](ThemeProps p) {
    p.textScale.enable = true;
    return p;
  });
  EXPECT_EQ(props().textScale.scale, 1.4) << "switching off and on keeps the scale";
}

// Everything on the page ends on one right margin: the switches of the pure
// black and text scaling rows end where the swatch grid does, and every swatch
// disc lies whole inside its tile.
TEST_F(ThemeViewTest, SwitchesAndSwatchesKeepToTheMargins) {
  ASSERT_TRUE(settle([&] { return !view_->findChildren<CommonSwitch*>().isEmpty(); }));
  QWidget* add = view_->findChild<QWidget*>(QStringLiteral("addColor"));
  ASSERT_NE(add, nullptr);
  QWidget* grid = add->parentWidget();
  // Maps the point just past the right edge into page coordinates, so widgets with different
  // parents can be compared. A grid 388 wide at x 16 would give 404.
  const int gridRight = grid->mapTo(view_, QPoint(grid->width(), 0)).x();
  const auto switches = view_->findChildren<CommonSwitch*>();
  ASSERT_EQ(switches.size(), 2);
  for (CommonSwitch* control : switches) {
    EXPECT_NEAR(control->mapTo(view_, QPoint(control->width(), 0)).x(), gridRight, 1) << "a switch past the margin";
  }
  const auto discs = view_->findChildren<QWidget*>(QStringLiteral("swatchDisc"));
  ASSERT_FALSE(discs.isEmpty());
  for (QWidget* disc : discs) {
    // Climbs from the disc to its enclosing tile, however many wrappers lie between. Running out
    // of parents leaves null, which the assertion below reports.
    QWidget* tile = disc->parentWidget();
    while (tile && !qobject_cast<ColorSchemeBox*>(tile)) tile = tile->parentWidget();
    ASSERT_NE(tile, nullptr);
    const QRect shown(disc->mapTo(tile, QPoint(0, 0)), disc->size());
    EXPECT_TRUE(tile->rect().contains(shown)) << "a disc cut by its tile";
    EXPECT_EQ(disc->width(), disc->height());
  }
}

// The longest texts (Russian) at the largest text scale on the narrowest
// window: the mode cards wrap rather than run past the page, each whole and
// its label uncut.
TEST_F(ThemeViewTest, ModeCardsStayWholeInTheLongestTextsOnTheNarrowestWindow) {
  // Loaded before the page is built, so that its labels are laid out with the Russian texts from
  // the start.
  AppLocalizations::load(AppLocale{QStringLiteral("ru")});
  theme().setTextScale(metrics::kMaxTextScale);
  Navigator narrow;
  narrow.resize(380, 1000);
  auto* page = new ThemeView();
  narrow.setRoot(page);
  narrow.show();
  // Waits for the width as well as visibility, since measuring before the narrow layout is applied
  // would say nothing about wrapping.
  ASSERT_TRUE(settle([&] { return page->isVisible() && page->width() <= 380; }));
  QCoreApplication::processEvents();
  const auto l10n = AppLocalizations::current();
  const QRect window = narrow.rect();
  for (const QString& label : {l10n.auto_(), l10n.light(), l10n.dark()}) {
    SCOPED_TRACE(label.toStdString());
    CommonCard* card = modeCard(label, page);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(window.contains(QRect(card->mapTo(&narrow, QPoint()), card->size()))) << "the card runs past the window";
    for (auto* text : card->findChildren<QLabel*>()) {
      if (text->text().isEmpty()) continue;
      // A label narrower than its size hint cannot show its whole text on the line.
      EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString() << " is cut";
      EXPECT_TRUE(card->rect().contains(QRect(text->mapTo(card, QPoint()), text->size())));
    }
  }
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  theme().setTextScale(1.0);
}

TEST(ThemeItems, SwatchesComeAtLeastThreeToARowAndPercentagesRoundHalfAway) {
  const struct {
    int width;
    // A column is added just past each multiple of 96, with three as the least: 288 is 3 × 96 and
    // stays at three, 289 needs a fourth, 385 a fifth, and 200 is held at three.
    int columns;
  } cases[] = {{200, 3}, {288, 3}, {289, 4}, {384, 4}, {385, 5}};
  for (const auto& c : cases) EXPECT_EQ(PrimaryColorItem::columnsFor(c.width), c.columns) << c.width;
  // At 200 there are three columns; 32 comes off the width first, which leaves 168 and a side of
  // 56.
  EXPECT_DOUBLE_EQ(PrimaryColorItem::sideFor(200), (200 - 32) / 3.0);
  EXPECT_EQ(scalePercentText(1.0), "100%");
  // 1.125 is exact in binary, so this is a true half: 112.5 goes up to 113, where rounding to even
  // would give 112.
  EXPECT_EQ(scalePercentText(1.125), "113%");
  EXPECT_EQ(scalePercentText(0.8), "80%");
}

}  // namespace

namespace {

// Text scaling off: the slider's track is greyed, a muted line on the page in
// both looks, never a near-white bar on the dark one.
TEST_F(ThemeViewTest, TheSliderOffIsAMutedTrackInBothLooks) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
    theme().setBrightness(brightness);
    QCoreApplication::processEvents();
    auto* slider = view_->findChild<CommonSlider*>(QStringLiteral("textScaleSlider"));
    ASSERT_NE(slider, nullptr);
    // Relies on the slider sitting exactly two levels below its mask; another wrapper between them
    // makes the cast give null.
    auto* mask = qobject_cast<DisabledMask*>(slider->parentWidget()->parentWidget());
    ASSERT_NE(mask, nullptr);
    ASSERT_TRUE(mask->isMaskDisabled());
    view_->window()->repaint();
    const QImage shot = view_->window()->grab().toImage();
    const QColor surface = theme().scheme(view_).surface;
    const int y = slider->mapTo(view_->window(), QPoint(0, slider->height() / 2)).y();
    const int from = slider->mapTo(view_->window(), QPoint()).x();
    // The track, left (the part up to the thumb) and right of the thumb.
    const int thumb = from + qRound(slider->thumbX());
    // Samples the middle of each part. With the slider from 20 to 320 and the thumb at 80, the
    // points are 50 and 200, well clear of the thumb and the rounded ends.
    for (const int x : {from + (thumb - from) / 2, thumb + (from + slider->width() - thumb) / 2}) {
      const QColor track = shot.pixelColor(x, y);
      // Lightness runs from 0 to 255. The absolute difference lets one check serve both looks,
      // whether the track is darker or lighter than the page.
      EXPECT_GE(std::abs(track.lightness() - surface.lightness()), 8) << "visible at " << x;
      if (brightness == Brightness::dark) {
        EXPECT_LT(track.lightness(), 160) << "near-white at " << x;
      }
    }
  }
  theme().setBrightness(Brightness::light);
}

}  // namespace
