// Depth, clean edges and the one state layer: shadows of floating surfaces,
// anti-aliased rounded clips, state layers that move on the frame clock,
// sheets whose body scrolls, and scroll bars that show while scrolling.

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "l10n/app_localizations.h"
#include "models/core/external_provider.h"
#include "models/tracker_info.h"
#include "views/connection/tracker_info_list.h"
#include "views/proxies/providers_view.h"
#include "widget_parts/fixture.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/effects/state_layer.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/indicators.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/paint/blur.h"
#include "widgets/paint/shadow.h"
#include "widgets/paint/snapshot.h"
#include "widgets/popup/common_popup.h"
#include "widgets/segmented/scrollable_tab_bar.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name. Tests that need no
// window use plain TEST instead.
class DepthTest : public PartsTest {};

// ---- one state layer ----

TEST(StateLayerTest, OpacityFollowsTheStrongestStateOnTheFrameClock) {
  // In manual mode time moves only when the test steps the clock, so opacities can be compared to
  // within 1e-9 instead of depending on how fast the machine runs.
  frameClock().setManual(true);
  struct Case {
    std::vector<StateLayer::State> states;
    double target;
  };
  // The last row has two states at once: the result is the dragged opacity alone, not the sum of
  // both.
  const Case cases[] = {
      {{StateLayer::hovered}, metrics::kHoverOpacity},
      {{StateLayer::focused}, metrics::kFocusOpacity},
      {{StateLayer::pressed}, metrics::kPressedOpacity},
      {{StateLayer::dragged}, metrics::kDraggedOpacity},
      {{StateLayer::hovered, StateLayer::dragged}, metrics::kDraggedOpacity},
  };
  const double fade = static_cast<double>(metrics::kStateLayerFade.count());
  for (const auto& c : cases) {
    StateLayer layer;
    // Setting a state only picks a new target; the opacity moves when the clock does, which is why
    // it is still 0 on the next line.
    for (const auto state : c.states) layer.set(state, true);
    EXPECT_EQ(layer.opacity(), 0) << "nothing shows before the first frame";
    frameClock().advance(fade / 2);
    EXPECT_NEAR(layer.opacity(), c.target / 2, 1e-9) << "half way after half the fade";
    // Together with the half before, this is one and a half fades. The extra time must not carry
    // the opacity past its target.
    frameClock().pump(fade);
    EXPECT_NEAR(layer.opacity(), c.target, 1e-9);
    // The target falls to 0 only when the last state is cleared. In the row with two states,
    // dragged still holds the layer up after hovered has gone.
    for (const auto state : c.states) layer.set(state, false);
    frameClock().advance(fade / 2);
    EXPECT_NEAR(layer.opacity(), c.target / 2, 1e-9) << "fades back from where it is";
    frameClock().pump(fade);
    EXPECT_EQ(layer.opacity(), 0);
    EXPECT_TRUE(layer.isIdle());
  }
}

TEST_F(DepthTest, AHoveredCardFadesItsLayerInOverThePaintedSurface) {
  auto* card = new CommonCard(new QLabel(), {.type = CommonCardType::filled, .onPressed = [] {}});
  auto* page = new QWidget();
  card->setParent(page);
  card->setGeometry(20, 20, 160, 80);
  setRoot(page);
  // Grabs the card anew on each call, so the value is that of the current frame. The label is
  // empty, so the centre pixel shows the surface and no text.
  const auto centre = [card] { return card->grab().toImage().pixelColor(card->rect().center()); };
  const QColor rest = centre();
  // The card sits at (20, 20) in the page, so the local point (10, 10) is (30, 30) there. Sending
  // the event directly keeps the test free of where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(30, 30), QPointF(30, 30));
  QCoreApplication::sendEvent(card, &enter);
  EXPECT_EQ(centre(), rest) << "the layer starts from nothing";
  const double fade = static_cast<double>(metrics::kStateLayerFade.count());
  frameClock().advance(fade / 2);
  const QColor half = centre();
  frameClock().pump(fade);
  const QColor full = centre();
  // Each step moves toward the card's content colour, about half the way at a time.
  const auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  EXPECT_GT(distance(half, rest), 0);
  EXPECT_GT(distance(full, half), 0);
  // Two equal steps may differ a little because each of the three channels is rounded to a whole
  // number; the tolerance of 3 allows one per channel.
  EXPECT_NEAR(distance(half, rest), distance(full, half), 3);
  EXPECT_NEAR(card->stateLayer()->opacity(), metrics::kHoverOpacity, 1e-9);
}

// ---- clean edges ----

// A picture of `widget` and its children on a transparent ground.
QImage pictureOf(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  // On an empty ground the alpha of a pixel tells how much of it the widget covered, which is what
  // the corner checks read.
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background. With the default flags that background
  // could fill the cut corners and hide the shape.
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Whether the top edge of `image` has a pixel partly covered where its
// top-left corner curves (a hard cut leaves only empty and full pixels).
bool hasSoftCorner(const QImage& image) {
  // Only row 0 is scanned, and only its first 20 pixels, where the curve meets the top edge. The
  // limits 10 and 245 keep nearly empty and nearly full pixels from counting as soft.
  for (int x = 0; x < 20; ++x) {
    const int alpha = qAlpha(image.pixel(x, 0));
    if (alpha > 10 && alpha < 245) return true;
  }
  return false;
}

TEST_F(DepthTest, RoundedClipsCutTheirChildrenWithAntiAliasedCorners) {
  const auto l10n = AppLocalizations::current();
  auto* menu = new CommonPopupMenu({{.label = l10n.settings(), .onPressed = [] {}},
                                    {.label = l10n.providers(), .onPressed = [] {}, .danger = true}});
  auto* group = generateSectionV2({new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))}, QString());
  auto* input = new CommonInputListItem({.isFirst = true, .title = ListItem::text(QStringLiteral("x")),
                                         .onPressed = [] {}});
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  // The layout gives each part its size once the page is shown; pictureOf takes its image size
  // from the widget, so it has to run after setRoot.
  for (QWidget* part : std::vector<QWidget*>{menu, group, input}) column->addWidget(part);
  column->addStretch(1);
  setRoot(page);
  struct Case {
    QWidget* part;
    const char* what;
  };
  // The rounded clip belongs to this inner box, so the picture is taken of it; pixel (0, 0) of the
  // whole section need not be the clip's corner.
  QWidget* groupBox = group->findChild<QWidget*>(QStringLiteral("sectionGroup"));
  ASSERT_NE(groupBox, nullptr);
  for (const Case& c : {Case{menu, "popup menu"}, Case{groupBox, "section group"}, Case{input, "first input row"}}) {
    const QImage image = pictureOf(c.part);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.what << ": the corner is cut";
    EXPECT_TRUE(hasSoftCorner(image)) << c.what << ": the cut is anti-aliased";
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, 12)), 255) << c.what << ": filled inside";
  }
}

// ---- depth ----

TEST(ShadowTest, AShadowIsBlurredOncePerSizeAndDarkerBelowThanAbove) {
  // The counter is not reset here, so the test compares with its value at the start instead of
  // with fixed numbers.
  const int before = shadowPicturesMade();
  QImage page(200, 200, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 3; ++i) {
    // Wiping the page each round keeps shadows from piling up, so the brightness read at the end
    // is not that of three layers. The painter of each round ends with its scope, before the next
    // fill.
    page.fill(Qt::white);
    QPainter painter(&page);
    paintShadow(painter, QRectF(50, 50, 100, 60), 14, 12);
  }
  EXPECT_EQ(shadowPicturesMade(), before + 1) << "painted three times, blurred once";
  QPainter painter(&page);
  paintShadow(painter, QRectF(50, 50, 100, 70), 14, 12);
  // Painting is finished before the pixels are read.
  painter.end();
  EXPECT_EQ(shadowPicturesMade(), before + 2) << "another size, another picture";
  // Light falls from above: the shadow reaches further below the surface.
  const int above = qRed(page.pixel(100, 44));
  const int below = qRed(page.pixel(100, 126));
  EXPECT_LT(below, 250);
  EXPECT_LT(below, above);
  // A surface without elevation needs no room around it for a shadow.
  EXPECT_EQ(shadowMargins(0), QMargins());
}

// The blur behind modal layers runs on a reduced copy; it must still follow a
// Gaussian of its sigma at full size, centred where the picture's edges are
// (edges off the reduced grid, pictures of odd sizes).
TEST(BlurTest, AReducedBlurFollowsTheGaussianAcrossAnEdgeOffItsGrid) {
  for (const auto& [size, edge] : {std::pair{QSize(203, 61), 102}, std::pair{QSize(161, 97), 49}}) {
    QImage across(size, QImage::Format_ARGB32_Premultiplied);
    // The same picture turned on its side: `across` has a vertical edge and `down` a horizontal
    // one, so a shift in either direction of the blur shows.
    QImage down(size.transposed(), QImage::Format_ARGB32_Premultiplied);
    across.fill(Qt::black);
    down.fill(Qt::black);
    // The temporary painter is destroyed at the end of the statement, so the picture is complete
    // before commonFilter reads it.
    QPainter(&across).fillRect(QRect(edge, 0, size.width() - edge, size.height()), Qt::white);
    QPainter(&down).fillRect(QRect(0, edge, size.height(), size.width() - edge), Qt::white);
    const QImage blurredAcross = commonFilter(across);
    const QImage blurredDown = commonFilter(down);
    const double sigma = metrics::kBlurSigma;
    for (int d = -12; d <= 12; ++d) {
      // A sharp edge blurred by a Gaussian follows this curve. The 0.5 puts the sample at the
      // pixel's centre: d = 0 lies half a pixel inside the white and d = -1 half a pixel outside,
      // so their two values add up to 255. An edge moved by the reduced grid would break that
      // balance.
      const double expected = 255 * 0.5 * std::erfc(-(d + 0.5) / (sigma * std::sqrt(2.0)));
      // Sampled along the middle line, away from the picture's ends, where edge handling could
      // change the result. The tolerance is 12 of 255, just under 5 percent.
      EXPECT_NEAR(qRed(blurredAcross.pixel(edge + d, size.height() / 2)), expected, 12) << size.width() << " " << d;
      EXPECT_NEAR(qRed(blurredDown.pixel(size.height() / 2, edge + d)), expected, 12) << size.width() << " " << d;
    }
  }
}

TEST_F(DepthTest, AnOpenPopupMenuCastsItsShadowOnThePage) {
  auto* page = new QWidget();
  setRoot(page);
  CommonPopupBox box([](CommonPopupBox::Open) { return new QWidget(); },
                     [] { return new CommonPopupMenu({{.label = QStringLiteral("Settings"), .onPressed = [] {}}}); },
                     page);
  box.setGeometry(600, 40, 40, 40);
  box.show();
  [[maybe_unused]] auto open = box.open();
  settle();
  QWidget* host = box.popup()->parentWidget();
  const QRect popup = host->geometry();
  const QImage shot = navigator->grab().toImage();
  // A point near the lower left corner, far from the menu near the top, gives the plain page
  // colour to compare with.
  const QColor surface = shot.pixelColor(20, navigator->height() - 20);
  const QColor under = shot.pixelColor(popup.center().x(), popup.bottom() + 6);
  EXPECT_LT(under.lightness(), surface.lightness()) << "darker just below the menu";
}

// A pressable tile of a scrolling list, with the one state layer.
class WheelHoverTile final : public QWidget {
 public:
  // The tile has no hover code of its own; what it reports comes from the tracked layer. The fixed
  // height of 48 is the unit the scroll distance below is counted in.
  WheelHoverTile() : layer(StateLayer::track(this)) { setFixedHeight(48); }
  StateLayer* layer;
};

// The wheel moves the list under a pointer at rest: the tile that moved away
// loses its hover, the one now under the pointer takes it.
TEST_F(DepthTest, AWheelThatMovesATileAwayTakesItsHoverWithIt) {
  auto* column = new QWidget();
  auto* layout = new QVBoxLayout(column);
  // Without margins and spacing, tile i starts at exactly i * 48. Tile 2 starts at 96 and tile 7
  // at 336, so scrolling by 240 puts tile 7 where tile 2 was.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::vector<WheelHoverTile*> tiles;
  for (int i = 0; i < 40; ++i) {
    tiles.push_back(new WheelHoverTile());
    layout->addWidget(tiles.back());
  }
  auto* view = new CommonScrollView(column);
  setRoot(view);
  WheelHoverTile* first = tiles[2];
  const QPoint at = first->mapTo(navigator.get(), first->rect().center());
  // Both steps are needed: one moves the real pointer, the other delivers the event to the window.
  // After the scroll no mouse event is sent, so only the pointer's position can tell which tile is
  // under it.
  QCursor::setPos(navigator->mapToGlobal(at));
  QTest::mouseMove(navigator->windowHandle(), at);
  settle();
  // Stops here if the hover never began, because the checks after the scroll would then prove
  // nothing about losing it.
  ASSERT_TRUE(first->layer->has(StateLayer::hovered));
  // As a wheel turn does: the content moves by five tiles.
  view->verticalScrollBar()->setValue(5 * 48);
  settle();
  EXPECT_FALSE(first->layer->has(StateLayer::hovered)) << "the tile that moved away keeps its hover";
  EXPECT_TRUE(tiles[7]->layer->has(StateLayer::hovered)) << "the tile now under the pointer";
  // Checks all 40 tiles, so a hover left on one passed on the way is caught too.
  EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](auto* t) { return t->layer->has(StateLayer::hovered); }), 1);
}

// Places the pointer at `at` in `widget`, as a user's pointer at rest there.
void restPointerAt(Navigator& window, QWidget* widget, QPoint at) {
  // The cursor takes screen coordinates and the window event takes coordinates in the window, so
  // the same point is mapped twice.
  QCursor::setPos(widget->mapToGlobal(at));
  QTest::mouseMove(window.windowHandle(), widget->mapTo(&window, at));
}

// The rows of an item view show the view's own hover (the row under the
// pointer is painted with its hover fill): a wheel that moves the rows moves
// the fill to the row now under the pointer.
TEST_F(DepthTest, AWheelThatMovesARowOfAnItemViewAwayTakesItsHoverWithIt) {
  auto* list = new TrackerInfoList(false, {});
  // Forty rows are enough to overflow the list, so there is something to scroll.
  std::vector<TrackerInfo> items(40);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].id = QString::number(i);
    items[i].metadata.host = QStringLiteral("host%1.example").arg(i);
  }
  list->setItems(items);
  setRoot(list);
  QWidget* viewport = list->viewport();
  const QRect second = list->visualRect(list->model()->index(2, 0));
  // Used as the distance between rows, which relies on row 3 being as high as row 2 and directly
  // below it.
  const int step = second.height();
  // A spot of row 2 without text: the middle of its top edge (the right edge
  // holds the scroll bar and the chips' fade).
  const QPoint at(second.center().x(), second.top() + 2);
  restPointerAt(*navigator, viewport, at);
  settle();
  // Reads fixed spots of the viewport, not of a row: after the scroll the same point shows another
  // row.
  const auto pixel = [&](QPoint p) { return viewport->grab().toImage().pixelColor(p); };
  const QColor hovered = pixel(at);
  // The same spot one row lower gives the unhovered fill, so no colour has to be written into the
  // test.
  const QColor plain = pixel(at + QPoint(0, step));
  ASSERT_NE(hovered, plain) << "the row under the pointer shows its hover fill";
  // As a wheel turn does: the rows move up by one row.
  list->verticalScrollBar()->setValue(step);
  settle();
  // Row 2 is now one step higher and row 3 lies at `at`, so the two colours must have changed
  // places relative to the rows.
  EXPECT_EQ(pixel(at - QPoint(0, step)), plain) << "the row that moved away keeps its hover";
  EXPECT_EQ(pixel(at), hovered) << "the row now under the pointer";
}

// The providers' rows are painted with their chips' own state layers.
TEST_F(DepthTest, AWheelThatMovesAProvidersChipAwayTakesItsHoverWithIt) {
  std::vector<ExternalProvider> providers(40);
  for (std::size_t i = 0; i < providers.size(); ++i) {
    // The name is what the hover checks look for, so each provider gets its own.
    providers[i].name = QStringLiteral("p%1").arg(i);
    providers[i].type = QStringLiteral("Proxy");
    providers[i].vehicleType = QStringLiteral("HTTP");
  }
  auto* page = new QWidget();
  auto* model = new ProvidersModel(page);
  model->setProviders(providers);
  auto* list = new ProvidersList(model, page);
  list->setGeometry(0, 0, 400, 500);
  setRoot(page);
  const auto chip = list->chipRect(QStringLiteral("p2"), ProviderChip::upload);
  // Both places are read before scrolling. The difference of their tops is the scroll distance
  // that brings the chip of p3 to where the chip of p2 was.
  const auto next = list->chipRect(QStringLiteral("p3"), ProviderChip::upload);
  // chipRect can come back without a value, so both are checked before they are dereferenced.
  ASSERT_TRUE(chip && next);
  const auto hoveredProvider = [&] {
    // The key is made of parts split by the character 0x1F, and the first part is the provider's
    // name. With nothing hovered the result is an empty string, which matches neither provider.
    const auto key = list->stateLayers()->hoveredKey();
    return key ? key->section(QChar(0x1F), 0, 0) : QString();
  };
  restPointerAt(*navigator, list->viewport(), chip->center());
  settle();
  ASSERT_EQ(hoveredProvider(), QStringLiteral("p2"));
  // As a wheel turn does: the next row's chip comes under the pointer.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + next->top() -
                                      chip->top());
  settle();
  EXPECT_EQ(hoveredProvider(), QStringLiteral("p3")) << "the chip that moved away keeps its hover";
}

TEST_F(DepthTest, TheFloatingButtonRisesWhenHoveredAndCastsItsShadowThroughAnUnderlay) {
  auto* page = new QWidget();
  auto* fab = new FloatingActionButton(QStringLiteral("add"), page);
  fab->setGeometry(100, 100, metrics::kFabSize, metrics::kFabSize);
  int clicks = 0;
  QObject::connect(fab, &FloatingActionButton::clicked, [&] { ++clicks; });
  setRoot(page);
  ShadowUnderlay* underlay = fab->underlay();
  ASSERT_EQ(underlay->parentWidget(), page);
  EXPECT_TRUE(underlay->geometry().contains(fab->geometry()));
  // The underlay is larger than the button, so without this attribute it would take presses meant
  // for the page around the button.
  EXPECT_TRUE(underlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Qt keeps sibling widgets in stacking order, lowest first, so a smaller index means painted
  // underneath.
  const auto children = page->children();
  EXPECT_LT(children.indexOf(underlay), children.indexOf(fab)) << "just below the button";
  EXPECT_EQ(fab->elevation(), metrics::kFabElevation);
  QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), QPointF(105, 105));
  QCoreApplication::sendEvent(fab, &enter);
  // Gives the rise and the hover layer time to finish, since both are compared with their end
  // values.
  settle(200);
  EXPECT_EQ(fab->elevation(), metrics::kFabHoverElevation);
  EXPECT_NEAR(fab->stateLayer()->opacity(), metrics::kHoverOpacity, 1e-9);
  click(fab);
  EXPECT_EQ(clicks, 1);
  // Shrunk or faded, it takes no press.
  fab->setAppearance(0.5, 0.5);
  click(fab);
  EXPECT_EQ(clicks, 1);
  // Restoring the full size and opacity must make the button pressable again; the refused press is
  // not delivered later, so the next one counts as 2.
  fab->setAppearance(1, 1);
  click(fab);
  EXPECT_EQ(clicks, 2);
}

// A button inside a box sized to it (the transition box a page's floating
// button sits in) still casts its whole shadow: the underlay lies in the page,
// below the box, and follows the box.
TEST_F(DepthTest, AFloatingButtonInATightBoxCastsItsWholeShadow) {
  auto* page = new QWidget();
  page->resize(300, 300);
  auto* box = new QWidget(page);
  // The box is exactly as large as the button. Qt clips a child to its parent, so a shadow painted
  // inside the box would have no room at all.
  box->setGeometry(100, 100, metrics::kFabSize, metrics::kFabSize);
  auto* fab = new FloatingActionButton(QStringLiteral("add"), box);
  fab->setGeometry(0, 0, metrics::kFabSize, metrics::kFabSize);
  setRoot(page);
  ShadowUnderlay* underlay = fab->underlay();
  ASSERT_EQ(underlay->parentWidget(), page);
  const QMargins margins = shadowMargins(fab->elevation());
  // The underlay is the box grown by the shadow's reach on each side, in page coordinates, because
  // box and underlay are siblings.
  EXPECT_EQ(underlay->geometry(), box->geometry().marginsAdded(margins));
  const auto children = page->children();
  EXPECT_LT(children.indexOf(underlay), children.indexOf(box)) << "just below the box";
  // Reads the box's position on each call, so the same check serves before and after the move. The
  // samples lie 3 below and 2 to the right of the box, and (5, 5) stands for the bare page.
  auto darkerBelowAndRight = [&] {
    const QImage shot = snapshot(page, theme().scheme().surface).toImage();
    const QColor surface = shot.pixelColor(5, 5);
    const QRect b = box->geometry();
    return shot.pixelColor(b.center().x(), b.bottom() + 3).lightness() < surface.lightness() &&
           shot.pixelColor(b.right() + 2, b.center().y() + 4).lightness() < surface.lightness();
  };
  EXPECT_TRUE(darkerBelowAndRight()) << "the shadow is not cut at the box's edges";
  // The box moves: the shadow goes with it.
  box->move(150, 120);
  QCoreApplication::processEvents();
  EXPECT_EQ(underlay->geometry(), box->geometry().marginsAdded(margins));
  EXPECT_TRUE(darkerBelowAndRight());
  // The underlay is a sibling of the box, not its child, so Qt does not hide it along with the
  // box; it has to follow by itself.
  box->hide();
  EXPECT_FALSE(underlay->isVisible());
}

TEST_F(DepthTest, AnExtendedFloatingButtonFitsItsLabelAndFollowsTheTextScale) {
  FloatingActionButton fab(QStringLiteral("save"));
  // Without a label the button is square; this width is the base for the comparisons below.
  const int square = fab.sizeHint().width();
  fab.setLabel(QStringLiteral("Save the profile"));
  const int extended = fab.sizeHint().width();
  // Strictly more than the square plus the text's width, so there is also some space around the
  // label.
  EXPECT_GT(extended, square + QFontMetrics(theme().font(TextRole::labelLarge)).horizontalAdvance(fab.label()));
  EXPECT_EQ(fab.sizeHint().height(), metrics::kFabSize);
  theme().setTextScale(1.4);
  const int larger = fab.sizeHint().width();
  // The text scale belongs to the shared theme. It is put back at once, so neither the last check
  // nor later tests run with 1.4.
  theme().setTextScale(1.0);
  EXPECT_GT(larger, extended);
  fab.setLabel({});
  EXPECT_EQ(fab.sizeHint().width(), square);
}

// ---- sheets and scroll bars ----

QWidget* longColumn(int rows) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  // Without margins and spacing the height is exactly rows * 40, so 30 rows make 1200 and 40 rows
  // make 1600.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < rows; ++i) {
    auto* row = new QLabel(QStringLiteral("row %1").arg(i));
    row->setFixedHeight(40);
    column->addWidget(row);
  }
  return content;
}

TEST_F(DepthTest, AScrollControlledBottomSheetTakesItsContentsHeightAndScrollsBeyondTheWindow) {
  auto* page = new QWidget();
  setRoot(page);
  struct Case {
    QSize window;
    bool scrolls;
  };
  // 30 rows of 40: 1200 of body, taller than QScrollArea's own guess (about 24 lines).
  for (const Case& c : {Case{{400, 1500}, false}, Case{{400, 600}, true}}) {
    // The window gets its size before the sheet opens, so the sheet is laid out for this case from
    // the start.
    navigator->resize(c.window);
    settle();
    // A QPointer turns null when its widget is destroyed, so the check after settle tells whether
    // the body survived the opening of the sheet.
    QPointer<CommonScrollView> body = new CommonScrollView(longColumn(30));
    SheetBuilder builder = [body](SheetType type) { return new AdaptiveSheetScaffold(type, body, QStringLiteral("Settings")); };
    const SheetProps props{.isScrollControlled = true};
    [[maybe_unused]] auto task = showSheet<bool>(page, std::move(builder), props);
    settle();
    ASSERT_TRUE(body);
    QWidget* sheet = top<SheetSurface>();
    ASSERT_NE(sheet, nullptr);
    if (c.scrolls) {
      // A body of 1200 cannot fit into 600, so the sheet stops at the window's height and the rest
      // is reached by scrolling.
      EXPECT_EQ(sheet->height(), c.window.height()) << "as high as the window, no higher";
      EXPECT_GT(body->verticalScrollBar()->maximum(), 0) << "the body scrolls inside";
    } else {
      EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "every row shows";
      // In the window of 1500 the viewport must hold all 30 rows, 30 * 40 = 1200.
      EXPECT_GE(body->viewport()->height(), 1200);
      EXPECT_LT(sheet->height(), c.window.height()) << "no taller than its content";
    }
    // Closes the sheet, so the next case does not find the old one on top.
    navigator->pop();
    settle();
  }
}

TEST_F(DepthTest, AScrollBarShowsWhileItsViewScrollsAndFadesAfter) {
  auto* view = new CommonScrollView(longColumn(30));
  view->resize(200, 300);
  setRoot(view);
  CommonScrollBar* bar = view->bar();
  // The content is 1200 high in a view of 300. Without a range the bar would have no reason to
  // appear.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->visibility(), 0) << "hidden at rest";
  EXPECT_EQ(view->viewport()->width(), view->width()) << "laid over the edge: the content keeps its width";
  // Moves the view's own scroll bar; the overlaid one must take over the value and show itself.
  view->verticalScrollBar()->setValue(100);
  frameClock().pump(static_cast<double>(metrics::kScrollBarFade.count()));
  EXPECT_EQ(bar->visibility(), 1) << "shown while scrolling";
  EXPECT_EQ(bar->value(), 100);
  // Half the delay has passed since the fade in, so the bar must not have begun to fade out.
  frameClock().pump(static_cast<double>(metrics::kScrollBarFadeDelay.count()) / 2);
  EXPECT_EQ(bar->visibility(), 1) << "still shown a moment after";
  // The rest of the delay and the whole fade fit into this step with time to spare, so the bar
  // must have reached 0.
  frameClock().pump(static_cast<double>((metrics::kScrollBarFadeDelay + metrics::kScrollBarFade).count()));
  EXPECT_EQ(bar->visibility(), 0) << "gone once the view rests";
  // Forced on, it always shows.
  CommonScrollBar always(Qt::Vertical, nullptr, true, true);
  // No frame has been pumped since it was made, so a forced bar is fully visible at once instead
  // of fading in.
  EXPECT_EQ(always.visibility(), 1);
}

TEST_F(DepthTest, DialogContentIsNeverUnderItsOwnScrollBar) {
  auto* page = new QWidget();
  setRoot(page);
  // A small window makes sure that the 40 rows, 1600 high, do not fit and the dialog needs its
  // scroll bar.
  navigator->resize(320, 400);
  auto* content = longColumn(40);
  auto* dialog = new CommonDialog(QStringLiteral("tip"), content, {new TextButton(QStringLiteral("OK"))});
  [[maybe_unused]] auto task = showCommonDialog<bool>(page, dialog);
  settle();
  CommonScrollView* view = dialog->scrollArea();
  ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(content->width(), 280) << "the content keeps the dialog's width";
  // Viewport and content are equally wide, so nothing is cut off at the side and the bar has taken
  // no width from the content.
  EXPECT_EQ(view->viewport()->width(), 280);
  const QRect bar = view->bar()->geometry();
  EXPECT_FALSE(bar.intersects(view->viewport()->geometry())) << "the bar lies beside the content";
  // The bar's rectangle is relative to the view, so its right end goes through global coordinates
  // to the dialog's. The bar may lie beside the content but not stick out of the dialog.
  EXPECT_LE(dialog->mapFromGlobal(view->mapToGlobal(bar.topRight())).x(), dialog->width());
}

// ---- library parts the screens share ----

TEST(CircularProgressTest, HeadAndTailChaseEachOtherWhileTheArcTurns) {
  // Angles are in degrees. Half way through the first cycle the whole has turned 666.5 / 2222 *
  // 360, about 108, and the sweep is at 270. At 1333 the turn is about 216 plus the quarter of 90,
  // so the start is near 306 and the sweep is back at its minimum.
  struct Case {
    double ms;
    double start;
    double sweep;
  };
  // One cycle is 1333 ms; the whole turns every 2222 ms; each cycle starts a quarter turn on.
  const Case cases[] = {
      {0, 0, metrics::kProgressMinSweep},
      {666.5, 666.5 / 2222 * 360, 270},
      {1333, 1333.0 / 2222 * 360 + 90, metrics::kProgressMinSweep},
  };
  for (const auto& c : cases) {
    const auto [start, sweep] = CircularProgressIndicator::arcAt(c.ms);
    EXPECT_NEAR(start, c.start, 1e-6) << c.ms;
    EXPECT_NEAR(sweep, c.sweep, 1e-6) << c.ms;
  }
}

TEST_F(DepthTest, TheTabLineSlidesToTheChosenTabAndTabsHaveAHoverLayer) {
  auto* bar = new ScrollableTabBar();
  bar->resize(600, metrics::kTabBarHeight);
  bar->setTabs({QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("Streaming")}, 0);
  setRoot(bar);
  // Kept as a copy, because indicatorRect changes while the line slides.
  const QRectF from = bar->indicatorRect();
  bar->setIndex(2);
  EXPECT_EQ(bar->indicatorRect(), from) << "still under the old tab before the first frame";
  frameClock().advance(static_cast<double>(metrics::kTabSlide.count()) / 2);
  EXPECT_GT(bar->indicatorRect().left(), from.left());
  // A full slide on top of the half already done: the line has to stop at the tab and not run past
  // it.
  frameClock().pump(static_cast<double>(metrics::kTabSlide.count()));
  const QRectF tab = bar->tabRect(2);
  // The line starts inside the tab by the padding, under the label and not at the tab's edge.
  EXPECT_NEAR(bar->indicatorRect().left(), tab.left() + metrics::kTabPaddingX, 1e-9);
  QTest::mouseMove(bar, bar->tabRect(1).center().toPoint());
  frameClock().pump(200);
  // The layers are kept under the tab's index written as text, so "1" is the middle tab. It is
  // hovered but not chosen, which shows that hover does not depend on selection.
  EXPECT_NEAR(bar->stateLayers()->opacity(QStringLiteral("1")), metrics::kHoverOpacity, 1e-9);
}

}  // namespace
