// Gallery pages of the colour wheel, the segmented control, the card grid in
// edit mode and the donut chart, at rest and in mid-animation.

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <vector>

#include "common/debouncer.h"
#include "common/one_shot_timers.h"
#include "gallery.h"
#include "widgets/donut/donut_chart.h"
#include "widgets/icons/icon.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/palette/palette.h"
#include "widgets/reorder_grid/super_grid.h"
#include "widgets/segmented/common_tab_bar.h"
#include "widgets/theme/theme.h"

namespace {

using namespace std::chrono_literals;

// Builds small pages around single widgets with fixed sample data and brings them into a chosen
// state for a picture. The builders create widget trees without a parent; the prepare steps look
// the widgets up again by type, so they depend on what the builder put below the page and in which
// order. Input goes in as mouse events from QTest or as direct calls of a widget's own methods.
// Mid-animation pictures pump the shared frame clock part of the way and set settleMs to 0 or a
// short time, so the motion is still unfinished.
QWidget* palettePage(const QColor& start) {
  auto* page = new QWidget();
  auto* palette = new Palette(start);
  palette->setFixedSize(250, 250);
  auto* swatch = new QLabel();
  swatch->setFixedSize(250, 32);
  const auto show = [swatch](const QColor& c) {
    // The label fills itself with its palette's Window colour only with this flag on; without it
    // the colour set below would not show.
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, c);
    // Picks readable text by the HSV value: 0xFF03A9F4 has its largest channel at 244, so 244 /
    // 255 = 0.96 gives black text, while black with value 0 gives white.
    p.setColor(QPalette::WindowText, c.valueF() > 0.5 ? Qt::black : Qt::white);
    swatch->setPalette(p);
    // Eight hex digits with the alpha first, padded with zeros: the first page starts at
    // "#FF03A9F4", and transparent black gives "#00000000" instead of a lone "0".
    swatch->setText(QStringLiteral("  #%1").arg(c.rgba(), 8, 16, QLatin1Char('0')).toUpper());
  };
  // The signal is connected only on the next line, so the start colour has to be shown by hand.
  show(palette->color());
  QObject::connect(palette, &Palette::colorChanged, swatch, show);
  Column{Margins{24}, Spacing{12}, palette, swatch, Stretch{}}.attachTo(page);
  return page;
}

// Drags on the palette, in the palette's own coordinates.
void dragPalette(QWidget* page, QPoint from, QPoint to) {
  // The result is used unchecked: `page` has to hold a Palette somewhere below it, as the pages
  // from palettePage() do.
  auto* palette = page->findChild<Palette*>();
  QTest::mousePress(palette, Qt::LeftButton, {}, from);
  QTest::mouseMove(palette, to);
  QTest::mouseRelease(palette, Qt::LeftButton, {}, to);
}

constexpr int kGalleryFilledBarHeight = 56;

// The segments are keyed by the strings "rule", "global" and "direct", so `selected` has to hold
// one of these; std::nullopt starts the bar with no segment selected.
CommonTabBar* modeBar(std::optional<QVariant> selected) {
  auto* bar = new CommonTabBar({{QStringLiteral("rule"), QStringLiteral("Rule")},
                                {QStringLiteral("global"), QStringLiteral("Global")},
                                {QStringLiteral("direct"), QStringLiteral("Direct")}},
                               std::move(selected), theme().scheme().secondaryContainer);
  // The constructor got the colour of the scheme in force at that moment. A look can be switched
  // while the page is shown, so the colour is read again at each theme change.
  onThemeChanged(bar, [bar] { bar->setThumbColor(theme().scheme().secondaryContainer); });
  // Hands the reported value back as the selection, the part that the owner of the state plays for
  // this bar.
  bar->setOnChanged([bar](const QVariant& v) { bar->setSelected(v); });
  return bar;
}

// The prepare steps drive the first CommonTabBar found below the page, so a bar placed ahead of
// the plain one with "rule" selected can change what they act on. The variants with settings are
// made first and laid out afterwards, each under its caption.
QWidget* segmentedPage() {
  auto* page = new QWidget();
  auto* padded = modeBar(QStringLiteral("global"));
  padded->setPadding(QMargins(4, 4, 4, 4));
  auto* rtl = modeBar(QStringLiteral("rule"));
  rtl->setLayoutDirection(Qt::RightToLeft);
  // The keys here are integers, and the selected 4 is the key of "Script", not a position: the
  // positions run from 0 to 3.
  auto* longer = new CommonTabBar({{1, QStringLiteral("Rule")},
                                   {2, QStringLiteral("Global 全局")},
                                   {3, QStringLiteral("Direct")},
                                   {4, QStringLiteral("Script")}},
                                  4, theme().scheme().primaryContainer);
  onThemeChanged(longer, [longer] { longer->setThumbColor(theme().scheme().primaryContainer); });
  auto* filling = modeBar(QStringLiteral("direct"));
  filling->setFillHeight(true);
  // Filling needs a height that is given from outside, hence the fixed one.
  filling->setFixedHeight(kGalleryFilledBarHeight);
  Column{Margins{16},
         Spacing{8},
         galleryCaption(QStringLiteral("selected: rule")),
         modeBar(QStringLiteral("rule")),
         galleryCaption(QStringLiteral("padding 4, selected: global")),
         padded,
         galleryCaption(QStringLiteral("right to left, selected: rule")),
         rtl,
         galleryCaption(QStringLiteral("no selection")),
         modeBar(std::nullopt),
         galleryCaption(QStringLiteral("four segments")),
         longer,
         galleryCaption(QStringLiteral("fills its height, selected: direct")),
         filling,
         Stretch{}}
      .attachTo(page);
  return page;
}

// A dashboard card stand-in: a rounded surface with an icon and a title.
class DemoCard final : public QWidget {
 public:
  DemoCard(QString title, QString icon) : title_(std::move(title)), icon_(std::move(icon)) {}

 protected:
  // Colours and font are read from the theme at each paint, so a repaint after a theme change is
  // enough and nothing has to be stored or subscribed to.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = theme().scheme();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), super_grid_metrics::kCardRadius,
                        super_grid_metrics::kCardRadius);
    painter.fillPath(card, scheme.surfaceContainerHigh);
    paintIcon(painter, QRectF(12, 12, 24, 24), icon_, scheme.primary);
    painter.setPen(scheme.onSurface);
    painter.setFont(theme().font(TextRole::titleSmall));
    // The text starts after the 12 px inset, the 24 px icon and an 8 px gap: 12 + 24 + 8 = 44.
    // Taking 56 off the width leaves 12 px free on the right, since 44 + (width - 56) = width -
    // 12.
    painter.drawText(QRectF(44, 12, width() - 56, 24), Qt::AlignVCenter | Qt::AlignLeft, title_);
  }

 private:
  QString title_;
  QString icon_;
};

// The order of the entries matters to the prepare steps, which name cards by index: 0 is
// "outbound", 2 "network", 3 "tun" and 6 "ip". Spans count in the grid's 8 columns, so a span of 4
// is half a row and a span of 2 a quarter.
SuperGrid* demoGrid() {
  struct CardEntry {
    const char* key;
    const char* title;
    const char* icon;
    int span;
    std::optional<int> rows;
  };
  const std::vector<CardEntry> entries{
      {"outbound", "Outbound mode", "call_split", 4, 2},
      {"traffic", "Traffic usage", "data_usage", 4, 2},
      {"network", "Network detection", "wifi", 4, 1},
      {"tun", "TUN", "vpn_lock", 2, 1},
      {"proxy", "System proxy", "settings_ethernet", 2, 1},
      {"memory", "Memory", "memory", 2, 1},
      {"ip", "IP", "public", 2, 1},
      {"speed", "Speed", "speed", 4, 1},
  };
  std::vector<SuperGridItem> items;
  for (const auto& s : entries) {
    items.push_back(
        {.key = QString::fromLatin1(s.key),
         .crossAxisCellCount = s.span,
         .mainAxisCellCount = s.rows,
         .child = new DemoCard(QString::fromLatin1(s.title), QString::fromLatin1(s.icon))});
  }
  return new SuperGrid(std::move(items),
                       {.columns = 8, .mainAxisSpacing = 16, .crossAxisSpacing = 16}, [] {});
}

QWidget* gridPage() {
  auto* page = new QWidget();
  Column{Margins{16}, demoGrid(), Stretch{}}.attachTo(page);
  return page;
}

// Picks card `index` up and drags it over card `over`; the preview is let through at once.
void dragCard(QWidget* page, int index, int over) {
  auto* grid = page->findChild<SuperGrid*>();
  // Static because the debouncer is given a reference to it; it also keeps its clock from one call
  // to the next.
  static ManualTimers timers;
  // With manual timers the debounce can be run out by a call, without waiting in the event loop.
  debouncer().useTimers(timers);
  grid->beginDrag(index, grid->itemRect(index).center());
  grid->moveDrag(grid->shownRect(over).center() + QPointF(4, 4));
  // Steps exactly the debounce time, which fires the pending change of target. This has to happen
  // before the event loop's timers are put back, or the manual timer would stay unfired.
  timers.advance(super_grid_metrics::kTargetDebounce);
  debouncer().useTimers(eventLoopTimers());
}

QWidget* donutPage() {
  auto* page = new QWidget();
  using S = ColorScheme;
  auto* traffic = new DonutChart({{1000, &S::primary}, {10, &S::tertiary}}, 300ms);
  traffic->setFixedSize(120, 120);
  auto* zeros = new DonutChart({{0, &S::primary}, {0, &S::tertiary}}, 300ms);
  zeros->setFixedSize(80, 80);
  auto* one = new DonutChart({{5, &S::secondary}}, 300ms);
  one->setFixedSize(80, 80);
  auto* many = new DonutChart({{300, &S::primary}, {120, &S::secondary}, {40, &S::tertiary}, {8, &S::error}}, 300ms);
  many->setFixedSize(80, 80);
  auto* tiny = new DonutChart({{3, &S::primary}, {4, &S::tertiary}}, 300ms);
  tiny->setFixedSize(14, 14);
  Column{Margins{16}, Spacing{8}, Row{Spacing{16}, traffic, zeros, one, many, tiny, Stretch{}},
         galleryCaption(QStringLiteral("1000 / 10 · 0 / 0 · one item · four items · 14 px")), Stretch{}}
      .attachTo(page);
  return page;
}

// Swaps the two values of the first chart found, so the primary share goes from 1000 / 1010 to 10
// / 1010, a change large enough to see half-way.
void swapTraffic(QWidget* page) {
  page->findChildren<DonutChart*>().first()->setData({{10, &ColorScheme::primary}, {1000, &ColorScheme::tertiary}});
}

// Built during static initialisation, before main() creates the QApplication, so the entries may
// only store functions; widgets are made when a builder is called. Names have to be unique among
// all pages, since the picture's file name is formed from the page name and the look.
const GalleryRegistration kPages{{
    {.name = QStringLiteral("palette"),
     .size = {300, 340},
     .build = [] { return palettePage(QColor(0xFF03A9F4)); },
     .prepare =
         [](Navigator&, QWidget* page) {
           // From the centre of the 250 px wheel to a point 45 px right and 35 px up, about 57 px
           // away.
           dragPalette(page, {125, 125}, {170, 90});
         }},
    {.name = QStringLiteral("palette-transparent-start"),
     .size = {300, 340},
     .build = [] { return palettePage(QColor(0, 0, 0, 0)); },
     // The ring at value 0: the hue moves although the colour stays black.
     .prepare =
         [](Navigator&, QWidget* page) {
           // Both ends lie on one circle around the centre (125, 125): the start is 115 px
           // straight below it, the end 81 px left and 81 px up, which is about 114.6 px away.
           dragPalette(page, {125, 125 + 115}, {125 - 81, 125 - 81});
         }},
    {.name = QStringLiteral("segmented"), .size = {360, 440}, .build = segmentedPage},
    {.name = QStringLiteral("segmented-sliding"),
     .size = {360, 440},
     .build = segmentedPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           page->findChildren<CommonTabBar*>().first()->setSelected(QStringLiteral("direct"));
           frameClock().pump(48);
         },
     .settleMs = 0},
    {.name = QStringLiteral("segmented-thumb-drag"),
     .size = {360, 440},
     .build = segmentedPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* bar = page->findChildren<CommonTabBar*>().first();
           const QPoint from = bar->segmentRectOf(0).center().toPoint();
           QTest::mousePress(bar, Qt::LeftButton, {}, from);
           // No release follows, so the thumb is still held between press and drop when the
           // picture is taken.
           QTest::mouseMove(bar, bar->segmentRectOf(1).center().toPoint());
           frameClock().pump(64);
         },
     .settleMs = 0},
    {.name = QStringLiteral("segmented-pressed"),
     .size = {360, 440},
     .build = segmentedPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           auto* bar = page->findChildren<CommonTabBar*>().first();
           // Presses the last segment while the first is selected, and holds it: a release would
           // turn the press into a choice.
           QTest::mousePress(bar, Qt::LeftButton, {}, bar->segmentRectOf(2).center().toPoint());
           frameClock().pump(400);
         },
     .settleMs = 0},
    {.name = QStringLiteral("super-grid"), .size = {480, 420}, .build = gridPage, .settleMs = 1030},
    {.name = QStringLiteral("super-grid-drag"),
     .size = {480, 420},
     .build = gridPage,
     .prepare = [](Navigator&, QWidget* page) { dragCard(page, 3, 6); },
     .settleMs = 150},
    {.name = QStringLiteral("super-grid-dragged"),
     .size = {480, 420},
     .build = gridPage,
     .prepare = [](Navigator&, QWidget* page) { dragCard(page, 0, 2); },
     .settleMs = 400},
    {.name = QStringLiteral("super-grid-drop"),
     .size = {480, 420},
     .build = gridPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           dragCard(page, 0, 2);
           // The same 400 ms that "super-grid-dragged" settles for, so the drop starts from the
           // state shown there.
           frameClock().pump(400);
           auto* grid = page->findChild<SuperGrid*>();
           // Lets go 40 px right of and 60 px below the centre of the place, which leaves the card
           // a way to glide.
           grid->endDrag(grid->shownRect(2).center() + QPointF(40, 60));
         },
     .settleMs = 352},
    {.name = QStringLiteral("super-grid-delete"),
     .size = {480, 420},
     .build = gridPage,
     .prepare = [](Navigator&, QWidget* page) { page->findChild<SuperGrid*>()->pressDelete(2); },
     .settleMs = 160},
    {.name = QStringLiteral("super-grid-delete-glide"),
     .size = {480, 420},
     .build = gridPage,
     .prepare = [](Navigator&, QWidget* page) { page->findChild<SuperGrid*>()->pressDelete(2); },
     .settleMs = 460},
    {.name = QStringLiteral("donut"), .size = {480, 200}, .build = donutPage},
    {.name = QStringLiteral("donut-changing"),
     .size = {480, 200},
     .build = donutPage,
     .prepare =
         [](Navigator&, QWidget* page) {
           swapTraffic(page);
           // Half of the chart's 300 ms, with no settling afterwards.
           frameClock().pump(150);
         },
     .settleMs = 0},
}};

}  // namespace
