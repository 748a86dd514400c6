#include <QBoxLayout>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QFontInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/texts.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/page_table.h"
#include "widgets/paint/blur.h"
#include "widgets/paint/paint_cache.h"
#include "widgets/paint/shapes.h"
#include "widgets/paint/snapshot.h"
#include "widgets/paint/text_cache.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/card/common_card.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/scheme_scope.h"
#include "widgets/theme/theme.h"

namespace {

// Puts the theme back as the other tests expect it.
class ThemeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    theme().setTextScale(1);
    theme().setBrightness(Brightness::light);
    theme().setPureBlack(false);
    theme().setSeed(QColor::fromRgb(Theme::kDefaultSeed));
  }
};

TEST_F(ThemeTest, TextScaleIsClampedAndScalesSizes) {
  struct Case {
    double asked;
    double used;
  };
  for (const auto& c : std::vector<Case>{{1.2, 1.2}, {0.5, 0.8}, {2.0, 1.4}, {std::nan(""), 1.0}, {1.0, 1.0}}) {
    theme().setTextScale(c.asked);
    EXPECT_DOUBLE_EQ(theme().textScale(), c.used) << c.asked;
  }
  theme().setTextScale(1.2);
  EXPECT_NEAR(theme().ap(16), 17.6, 1e-12);
  EXPECT_EQ(theme().font(TextRole::bodyMedium).pixelSize(), 17);  // 14 × 1.2, rounded
  EXPECT_EQ(theme().listHeaderPadding(), QMargins(18, 26, 9, 9));
  theme().setTextScale(1);
  EXPECT_EQ(theme().font(TextRole::bodyMedium).pixelSize(), 14);
  EXPECT_EQ(theme().baseInfoEdgeInsets(), QMargins(16, 16, 16, 16));
  EXPECT_EQ(theme().listHeaderPadding(), QMargins(16, 24, 8, 8));
  EXPECT_EQ(theme().widgetHeight(1), 80);
  EXPECT_EQ(theme().widgetHeight(0), 0);
  const double small = theme().lineHeight(TextRole::titleMedium);
  theme().setTextScale(1.4);
  EXPECT_GT(theme().lineHeight(TextRole::titleMedium), small);  // the cache went with the change
}

TEST_F(ThemeTest, EveryInputChangeIsAnnouncedOnceAndRepaints) {
  QSignalSpy changed(&theme(), &Theme::changed);
  theme().setBrightness(Brightness::light);  // no change
  EXPECT_EQ(changed.size(), 0);

  // A shown widget repaints when the theme changes.
  struct Counter : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  } counter;
  counter.resize(10, 10);
  counter.show();
  QCoreApplication::processEvents();
  const int before = counter.paints;

  const QColor lightSurface = theme().scheme().surface;
  theme().setBrightness(Brightness::dark);
  EXPECT_EQ(changed.size(), 1);
  EXPECT_TRUE(theme().isDark());
  EXPECT_NE(theme().scheme().surface, lightSurface);
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, before);

  theme().setPureBlack(true);
  EXPECT_EQ(theme().scheme().surface, QColor(Qt::black));
  theme().setBrightness(Brightness::light);  // pure black is for dark schemes
  EXPECT_NE(theme().scheme().surface, QColor(Qt::black));

  const QColor primary = theme().scheme().primary;
  theme().setSeed(QColor(0xFF, 0x57, 0x22, 0x40));  // alpha ignored
  EXPECT_EQ(theme().seed().alpha(), 255);
  EXPECT_NE(theme().scheme().primary, primary);
  theme().setVariant(SchemeVariant::vibrant);
  EXPECT_EQ(changed.size(), 5);
  theme().setVariant(SchemeVariant::content);
}

TEST_F(ThemeTest, SchemeScopeColoursItsSubtreeOnlyAndFollowsThemeSwitch) {
  // The scope's colours come from the application's, so a switch moves both sides.
  const auto derive = [](const ColorScheme& app) {
    ColorScheme s = app;
    s.surfaceContainerLow = app.primary;
    s.onSurface = app.error;
    return s;
  };
  QWidget root;
  auto* layout = new QHBoxLayout(&root);
  auto* outside = new CommonCard(nullptr);
  // Built apart and only then put into the scope, as a page pushed in a palette is.
  auto* label = new ThemedLabel(QStringLiteral("x"), {.role = TextRole::bodyMedium});
  auto* inside = new CommonCard(label);
  layout->addWidget(outside);
  layout->addWidget(new SchemeScope(derive, inside));
  root.resize(200, 80);
  root.show();
  const auto centre = [](QWidget* w) { return snapshot(w).toImage().pixelColor(w->width() * 3 / 4, w->height() / 2); };
  const auto expectColours = [&](const char* when) {
    const ColorScheme& app = theme().scheme();
    EXPECT_EQ(centre(outside), app.surfaceContainerLow) << when;
    EXPECT_EQ(centre(inside), app.primary) << when;
    EXPECT_EQ(&theme().scheme(outside), &app) << when;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), app.error) << when;
  };
  expectColours("light");
  theme().setBrightness(Brightness::dark);
  expectColours("switched to dark");
  theme().setSeed(QColor(0xFF795548));
  expectColours("new seed");
}

TEST_F(ThemeTest, TextStyleHelpers) {
  const TextStyle base = theme().style(TextRole::labelMedium);
  EXPECT_EQ(base.toBold().font.weight(), QFont::Bold);
  EXPECT_EQ(base.toSoftBold().font.weight(), QFont::Medium);
  EXPECT_EQ(base.toLight().color.alpha(), 204);
  EXPECT_EQ(base.toLighter().color.alpha(), 153);
  EXPECT_EQ(base.adjustSize(2).font.pixelSize(), base.font.pixelSize() + 2);
  const TextStyle colourless{base.font, QColor()};
  EXPECT_FALSE(colourless.toLight().color.isValid());
}

TEST(BlurTest, MirroredEdgesKeepFlatAreasAndSpreadPointsEvenly) {
  QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(200, 100, 50));
  const QImage blurred = commonFilter(flat);
  ASSERT_EQ(blurred.size(), flat.size());
  // With mirrored (not zero) edges the corners keep their colour.
  for (const QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15), QPoint(39, 0)}) {
    const QColor c = blurred.pixelColor(p);
    EXPECT_NEAR(c.red(), 200, 2);
    EXPECT_NEAR(c.green(), 100, 2);
    EXPECT_NEAR(c.blue(), 50, 2);
  }

  QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::black);
  for (int y = 18; y <= 22; ++y) {
    for (int x = 18; x <= 22; ++x) dot.setPixelColor(x, y, Qt::white);
  }
  const QImage spread = gaussianBlur(dot, 2.0);
  const int centre = spread.pixelColor(20, 20).red();
  EXPECT_LT(centre, 255);
  EXPECT_GT(centre, 60);
  // Symmetric about the centre, fading with distance.
  EXPECT_NEAR(spread.pixelColor(14, 20).red(), spread.pixelColor(26, 20).red(), 2);
  EXPECT_NEAR(spread.pixelColor(20, 14).red(), spread.pixelColor(20, 26).red(), 2);
  EXPECT_GT(spread.pixelColor(16, 20).red(), spread.pixelColor(13, 20).red());
  EXPECT_EQ(spread.pixelColor(0, 0).red(), 0);
  EXPECT_EQ(gaussianBlur(dot, 0), dot);
}

// A plain Gaussian blur kept as the test's reference: the exact kernel out to
// four sigma, edges mirrored as the client's are (the edge pixel is not
// repeated), every channel in doubles, rows then columns. Slow and obviously
// right; the client's blur (three box passes, on a reduced copy when sigma is
// large) must stay close to it.
QImage referenceBlur(const QImage& source, double sigma) {
  const QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = in.width();
  const int h = in.height();
  const int radius = static_cast<int>(std::ceil(4 * sigma));
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  double total = 0;
  for (int i = -radius; i <= radius; ++i) total += kernel[static_cast<size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= total;
  const auto mirror = [](int i, int n) {
    if (n == 1) return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0) i += period;
    return i < n ? i : period - i;
  };
  const auto at = [](std::vector<double>& v, int w, int x, int y, int c) -> double& {
    return v[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
  };
  std::vector<double> plain(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const quint32*>(in.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) at(plain, w, x, y, c) = (line[x] >> (8 * c)) & 0xFF;
    }
  }
  std::vector<double> across(plain.size());
  std::vector<double> down(plain.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<size_t>(i + radius)] * at(plain, w, mirror(x + i, w), y, c);
        at(across, w, x, y, c) = sum;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += kernel[static_cast<size_t>(i + radius)] * at(across, w, x, mirror(y + i, h), c);
        at(down, w, x, y, c) = sum;
      }
    }
  }
  QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      quint32 pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= static_cast<quint32>(std::clamp(std::lround(at(down, w, x, y, c)), 0L, 255L)) << (8 * c);
      line[x] = pixel;
    }
  }
  return out;
}

// The largest difference of one channel between two pictures of one size, on
// the pixels at least `inset` from every edge.
int largestDifference(const QImage& a, const QImage& b, int inset = 0) {
  const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  for (int y = inset; y < left.height() - inset; ++y) {
    const auto* l = reinterpret_cast<const quint32*>(left.constScanLine(y));
    const auto* r = reinterpret_cast<const quint32*>(right.constScanLine(y));
    for (int x = inset; x < left.width() - inset; ++x) {
      for (int c = 0; c < 4; ++c) {
        largest = std::max(largest, std::abs(static_cast<int>((l[x] >> (8 * c)) & 0xFF) - static_cast<int>((r[x] >> (8 * c)) & 0xFF)));
      }
    }
  }
  return largest;
}

// A picture with what a page shows: a soft gradient, a block with hard
// edges, thin lines and a small checked patch.
QImage pagePicture(const QSize& size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) picture.setPixelColor(x, y, QColor(40 + 3 * x % 200, 60 + 2 * y % 180, 200 - x % 150));
  }
  QPainter painter(&picture);
  painter.fillRect(QRect(size.width() / 4, size.height() / 5, size.width() / 3, size.height() / 2), QColor(250, 250, 240));
  painter.fillRect(QRect(0, size.height() / 2, size.width(), 2), Qt::black);
  painter.fillRect(QRect(size.width() * 3 / 4, 0, 1, size.height()), QColor(255, 0, 0));
  for (int y = 2; y < 14 && y < size.height(); ++y) {
    for (int x = size.width() - 14; x < size.width() - 2; ++x) {
      if ((x / 3 + y / 3) % 2 == 0) picture.setPixelColor(x, y, Qt::white);
    }
  }
  return picture;
}

// The client's blur against the kept reference, for small sigmas (box passes
// at full size) and large ones (a reduced copy), at widths off the reduced
// grid. Within two reduced blocks of the picture's edges the reduced copy
// mirrors about its own grid, not the picture's edge, and strays further (a
// few per cent; the page under a dialog is dimmed as well). A grabbed picture
// (opaque pixels) blurs as its premultiplied copy would, and keeps its pixel
// ratio. Fault this catches: a blur that drifts from a Gaussian of its sigma
// (a wrong box radius, a shifted block, lost edges), which a comparison of the
// blur with itself never would.
TEST(BlurTest, TheBlurStaysCloseToAPlainGaussianAndOpaquePicturesBlurAsTheirPremultipliedCopies) {
  constexpr int kTolerance = 13;
  constexpr int kEdgeTolerance = 40;
  constexpr int kEdge = 8;
  for (const QSize size : {QSize(64, 48), QSize(67, 45), QSize(129, 33)}) {
    QImage opaque = pagePicture(size);
    opaque.setDevicePixelRatio(2);
    const QImage premultiplied = opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const double sigma : {2.0, 5.0, 12.0}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " sigma " << sigma);
      const QImage blurred = gaussianBlur(opaque, sigma);
      const QImage reference = referenceBlur(opaque, sigma);
      EXPECT_LE(largestDifference(blurred, reference, kEdge), kTolerance);
      EXPECT_LE(largestDifference(blurred, reference), kEdgeTolerance);
      // The comparison tells blurs apart: a Gaussian a third wider lies outside it.
      EXPECT_GT(largestDifference(referenceBlur(opaque, sigma * 4 / 3), reference, kEdge), kTolerance);
      EXPECT_EQ(blurred, gaussianBlur(premultiplied, sigma));
      EXPECT_EQ(blurred.devicePixelRatio(), 2);
      EXPECT_EQ(blurred.pixelColor(size.width() - 1, size.height() - 1).alpha(), 255);
    }
  }
}

TEST(LayoutBuilderTest, TheCodeHasTheShapeOfThePage) {
  QWidget page;
  auto* title = new QLabel("title");
  auto* name = new QLabel("name");
  auto* save = new QLabel("save");
  auto* body = new QLabel("body");
  Column{Margins{16}, Spacing{8}, title, Row{Spacing{4}, name, Stretch{}, save}, Space{24}, Item{body, 1}}.attachTo(&page);
  auto* column = qobject_cast<QBoxLayout*>(page.layout());
  ASSERT_TRUE(column);
  EXPECT_EQ(column->direction(), QBoxLayout::TopToBottom);
  EXPECT_EQ(column->contentsMargins(), QMargins(16, 16, 16, 16));
  EXPECT_EQ(column->spacing(), 8);
  ASSERT_EQ(column->count(), 4);
  EXPECT_EQ(column->itemAt(0)->widget(), title);
  auto* row = qobject_cast<QBoxLayout*>(column->itemAt(1)->layout());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->direction(), QBoxLayout::LeftToRight);
  EXPECT_EQ(row->itemAt(0)->widget(), name);
  EXPECT_TRUE(row->itemAt(1)->spacerItem());
  EXPECT_EQ(row->itemAt(2)->widget(), save);
  EXPECT_EQ(column->itemAt(2)->spacerItem()->sizeHint().height(), 24);
  EXPECT_EQ(column->itemAt(3)->widget(), body);
  EXPECT_EQ(column->stretch(3), 1);
  EXPECT_EQ(body->parentWidget(), &page);
}

// A list of widgets is spliced in (a section's header and rows), a box can be
// one widget, and a sideways strip is as tall as its content plus its bar,
// whatever its content becomes (it was fixed at the height it was built with).
TEST(LayoutBuilderTest, ListsSplicePartsAreWidgetsAndStripsFollowTheirContent) {
  auto* a = new QLabel("a");
  auto* b = new QLabel("b");
  QWidget* part = Column{std::vector<QWidget*>{a, nullptr, b}, Stretch{}}.widget();
  auto* column = qobject_cast<QBoxLayout*>(part->layout());
  ASSERT_TRUE(column);
  ASSERT_EQ(column->count(), 3) << "a null widget is skipped";
  EXPECT_EQ(column->itemAt(0)->widget(), a);
  EXPECT_EQ(column->itemAt(1)->widget(), b);

  QWidget page;
  auto* label = new QLabel("Standard");
  auto* strip = new CommonScrollView(Row{Margins{16, 0, 16, 0}, label, Stretch{}}.widget(), Qt::Horizontal);
  strip->setGutter(metrics::kScrollBarGutter);
  Column{strip, Stretch{}}.attachTo(&page);
  page.resize(60, 400);
  page.show();
  QCoreApplication::processEvents();
  const int bar = metrics::kScrollBarGutter;
  EXPECT_EQ(strip->height(), label->sizeHint().height() + bar);
  QFont bigger = label->font();
  bigger.setPixelSize(bigger.pixelSize() > 0 ? bigger.pixelSize() * 2 : 32);
  label->setFont(bigger);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(strip->height(), label->sizeHint().height() + bar);
  delete part;
}

TEST(PageTableTest, EightPagesInOrderWithTheirLayouts) {
  using M = NavigationItemMode;
  const auto items = Navigation::getOriginalItems();
  ASSERT_EQ(items.size(), 8u);
  const std::vector<PageLabel> order{PageLabel::dashboard, PageLabel::proxies,     PageLabel::profiles,
                                     PageLabel::requests,  PageLabel::connections, PageLabel::resources,
                                     PageLabel::logs,      PageLabel::tools};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(items[i].label, order[i]);
  EXPECT_EQ(items[5].modes, std::vector<M>{M::more});
  for (const size_t i : {3u, 4u, 6u}) EXPECT_EQ(items[i].modes, (std::vector<M>{M::desktop, M::more}));
  EXPECT_EQ(items[0].keep, false);
  EXPECT_EQ(items[3].description, QString("requestsDesc"));
  EXPECT_EQ(items[0].icon, "space_dashboard");
  // The same builder across calls, so the shell can tell the items apart.
  EXPECT_EQ(items[6].builder, Navigation::getOriginalItems()[6].builder);

  // Until a screen registers its page, the entry builds an empty page titled with its label.
  std::unique_ptr<QWidget> placeholder(items[6].builder(nullptr));
  auto* scaffold = qobject_cast<CommonScaffold*>(placeholder.get());
  ASSERT_TRUE(scaffold);
  EXPECT_EQ(scaffold->findChild<QLabel*>()->text(), "Logs");
  Navigation::registerPage(PageLabel::logs, [](QWidget* parent) -> QWidget* { return new QLabel("logs page", parent); });
  std::unique_ptr<QWidget> registered(items[6].builder(nullptr));
  EXPECT_EQ(qobject_cast<QLabel*>(registered.get())->text(), "logs page");
  Navigation::registerPage(PageLabel::logs, {});
}

}  // namespace

namespace {

TEST(ShapesTest, RoundedSurfacesFillTheInsideAndRoundTheCorners) {
  QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    fillRoundedRect(painter, QRectF(0, 0, 60, 40), 10, Qt::red);
  }
  // Inside and the middle of every edge are filled; the very corners are not.
  for (const QPoint p : {QPoint(30, 20), QPoint(30, 0), QPoint(30, 39), QPoint(0, 20), QPoint(59, 20)}) {
    EXPECT_EQ(image.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
  }
  for (const QPoint p : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)}) {
    EXPECT_EQ(image.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
  }
  // A point just inside each corner's arc is covered: every corner faces the right way.
  for (const QPoint p : {QPoint(4, 4), QPoint(55, 4), QPoint(4, 35), QPoint(55, 35)}) {
    EXPECT_GT(image.pixelColor(p).alpha(), 200) << p.x() << "," << p.y();
  }

  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    strokeRoundedRect(painter, QRectF(0, 0, 60, 40), 8, Qt::blue);
  }
  EXPECT_EQ(image.pixelColor(30, 0), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(30, 39), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(59, 20), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(30, 20).alpha(), 0);  // an outline only
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(PaintCacheTest, RedrawsOnlyWhenTheKeyOrSizeChanges) {
  QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
  PaintCache cache;
  int draws = 0;
  const auto paint = [&](size_t key, QSize size) {
    QPainter painter(&target);
    cache.paint(painter, size, key, [&](QPainter& p) {
      ++draws;
      p.fillRect(QRect(QPoint(), size), Qt::green);
    });
  };
  paint(1, {10, 10});
  paint(1, {10, 10});
  EXPECT_EQ(draws, 1);
  paint(2, {10, 10});
  paint(2, {12, 10});
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::green));
}

TEST(TextCacheTest, SizesMatchTheFontsMetrics) {
  const QFont font = theme().font(TextRole::bodyMedium);
  const QSizeF size = cachedTextSize("Proxy group 7", font);
  EXPECT_NEAR(size.width(), QFontMetricsF(font).horizontalAdvance("Proxy group 7"), 1.0);
  EXPECT_GT(size.height(), 0);
  EXPECT_TRUE(cachedTextSize(QString(), font).isEmpty());
}

}  // namespace

namespace {

QColor colorAt(const QImage& image, QPoint at) { return image.pixelColor(at); }

}  // namespace

// A widget Qt draws itself keeps the style named by theme entries, not the
// values it was built with: dark text on a dark surface was the fault.
TEST_F(ThemeTest, BoundTextFollowsEveryThemeChange) {
  struct Case {
    const char* what;
    ThemeText text;
  };
  const std::vector<Case> cases{
      {"title", {.role = TextRole::bodyLarge}},
      {"subtitle", {.role = TextRole::bodyMedium, .color = &ColorScheme::onSurfaceVariant}},
      {"header", {.role = TextRole::labelLarge, .color = &ColorScheme::onSurfaceVariant, .weight = QFont::DemiBold,
                  .alpha = 204}},
      {"monospace", {.role = TextRole::bodyMedium, .mono = true}},
  };
  for (const auto& c : cases) {
    ThemedLabel label(QStringLiteral("text"), c.text);
    QPlainTextEdit editor;
    bindText(&editor, c.text);
    theme().setBrightness(Brightness::dark);
    theme().setTextScale(1.4);
    theme().setSeed(QColor(0x8E, 0x24, 0xAA));
    const TextStyle now = c.text.resolve();
    EXPECT_EQ(now.font.pixelSize(), theme().font(c.text.role).pixelSize()) << c.what;
    for (QWidget* widget : std::initializer_list<QWidget*>{&label, &editor}) {
      EXPECT_EQ(widget->font(), now.font) << c.what;
      EXPECT_EQ(widget->palette().color(QPalette::WindowText), now.color) << c.what;
      EXPECT_EQ(widget->palette().color(QPalette::Text), now.color) << c.what;
    }
    if (c.text.alpha) {
      EXPECT_EQ(label.palette().color(QPalette::WindowText).alpha(), *c.text.alpha) << c.what;
    }
    if (c.text.weight) {
      EXPECT_EQ(label.font().weight(), *c.text.weight) << c.what;
    }
    TearDown();
  }
}

TEST_F(ThemeTest, TextWithoutAColourKeepsTheParentsAndRebindingReplaces) {
  QWidget card;
  QPalette p = card.palette();
  p.setColor(QPalette::WindowText, Qt::red);
  card.setPalette(p);
  auto* label = new ThemedLabel(QStringLiteral("in a card"), {.role = TextRole::bodyMedium, .color = nullptr}, &card);
  theme().setBrightness(Brightness::dark);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
  label->setTextStyle({.role = TextRole::titleLarge});
  theme().setTextScale(1.2);
  EXPECT_EQ(label->font().pixelSize(), theme().font(TextRole::titleLarge).pixelSize());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), theme().scheme().onSurface);
  int bindings = 0;
  for (QObject* child : label->children()) bindings += child->objectName() == QStringLiteral("themeTextBinding");
  EXPECT_EQ(bindings, 1) << "one subscription, however often the style changes";
  // The subscription goes with the widget.
  delete label;
  theme().setBrightness(Brightness::light);
}

// QWidget::grab() fills what a widget leaves transparent with the application
// palette's window colour, which never follows the theme.
TEST_F(ThemeTest, SnapshotsInDarkModeStandOnTheGroundTheyAreGiven) {
  theme().setBrightness(Brightness::dark);
  QWidget page;
  page.resize(120, 60);
  auto* label = new ThemedLabel(QStringLiteral("Title"), {.role = TextRole::titleLarge}, &page);
  label->move(40, 20);
  const QColor surface = theme().scheme().surface;
  const QImage over = snapshot(&page, surface).toImage();
  EXPECT_EQ(colorAt(over, {2, 2}), surface);
  const QImage own = snapshot(&page).toImage();
  EXPECT_EQ(own.pixelColor(2, 2).alpha(), 0) << "nothing but the widget's own pixels";
  const QImage laidOut = snapshot(&page, QSize(200, 80), surface).toImage();
  EXPECT_EQ(laidOut.size(), QSize(200, 80));
  EXPECT_EQ(colorAt(laidOut, {190, 70}), surface);
}

// The disabled mask greys only its child's pixels: the page's dark surface
// stays dark around them (it was a near-white slab with invisible titles).
TEST_F(ThemeTest, DisabledMaskInDarkModeKeepsTheSurfaceAndShowsTheTitle) {
  theme().setBrightness(Brightness::dark);
  auto* content = new QWidget();
  auto* title = new ThemedLabel(QStringLiteral("Allow LAN"), {.role = TextRole::titleLarge}, content);
  title->move(8, 8);
  title->adjustSize();
  DisabledMask mask(content, true);
  mask.resize(200, 60);
  mask.show();
  QCoreApplication::processEvents();
  const QImage shot = snapshot(&mask, theme().scheme().surface).toImage();
  EXPECT_EQ(colorAt(shot, {190, 50}), theme().scheme().surface);
  // Some title pixels stand out clearly against the surface.
  int bright = 0;
  for (int y = title->y(); y < title->y() + title->height(); ++y) {
    for (int x = title->x(); x < title->x() + title->width(); ++x) bright += shot.pixelColor(x, y).lightness() > 128;
  }
  EXPECT_GT(bright, 10);
}

// Medium roles render a real Medium face, ahead of the CJK fallback; the
// monospace family answers to the name the editor and the rule rows give it.
TEST_F(ThemeTest, FontsHaveRealWeightsAndAMonospaceFamily) {
  Theme::registerFonts();
  struct Case {
    TextRole role;
    const char* style;
  };
  for (const auto& c : std::vector<Case>{{TextRole::bodyMedium, "Regular"},
                                         {TextRole::titleMedium, "Medium"},
                                         {TextRole::labelLarge, "Medium"}}) {
    const QFontInfo info(theme().font(c.role));
    EXPECT_EQ(info.family(), QStringLiteral("Roboto"));
    EXPECT_EQ(info.styleName(), QString::fromUtf8(c.style)) << static_cast<int>(c.role);
  }
  EXPECT_EQ(QFontInfo(theme().style(TextRole::bodyMedium).toBold().font).styleName(), QStringLiteral("Bold"));
  const QFontInfo mono(theme().style(TextRole::bodyMedium).toJetBrainsMono().font);
  EXPECT_EQ(mono.family(), QStringLiteral("JetBrains Mono"));
  EXPECT_TRUE(mono.fixedPitch());
  EXPECT_EQ(QFontInfo(QFont(QStringLiteral("JetBrainsMono"))).family(), QStringLiteral("JetBrains Mono"));
}

namespace {

constexpr auto kFontsAloneFlag = "NORVALE_TEST_FONTS_ALONE";

}  // namespace

// Run by FontsTravelWithTheClient in a process that sees no system font at all
// (a machine without Roboto, JetBrains Mono or the icon font, as Windows is).
TEST(ThemeFontsAlone, BundledFacesServeEveryFamily) {
  if (!qEnvironmentVariableIsSet(kFontsAloneFlag)) GTEST_SKIP() << "run by FontsTravelWithTheClient";
  Theme::registerFonts();
  struct Case {
    QFont font;
    const char* family;
    const char* style;
  };
  QFont iconFont(Theme::iconFamily());
  for (const auto& c : std::vector<Case>{{theme().font(TextRole::bodyMedium), "Roboto", "Regular"},
                                         {theme().font(TextRole::titleMedium), "Roboto", "Medium"},
                                         {theme().style(TextRole::bodyMedium).toBold().font, "Roboto", "Bold"},
                                         {theme().style(TextRole::bodyMedium).toJetBrainsMono().font, "JetBrains Mono",
                                          "Regular"},
                                         {iconFont, "Material Icons", "Regular"}}) {
    const QFontInfo info(c.font);
    EXPECT_EQ(info.family(), QString::fromUtf8(c.family));
    EXPECT_EQ(info.styleName(), QString::fromUtf8(c.style)) << c.family;
  }
}

TEST(ThemeFonts, FontsTravelWithTheClient) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A font configuration that names no font folder: only the client's own faces exist.
  const QString config = dir.filePath(QStringLiteral("fonts.conf"));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<cachedir>" +
               dir.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir>\n</fontconfig>\n");
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
  env.insert(QString::fromUtf8(kFontsAloneFlag), QStringLiteral("1"));
  // The child runs its one test whatever shard this process is.
  env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
  env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString program = QCoreApplication::applicationFilePath();
  const QStringList filter{QStringLiteral("--gtest_filter=ThemeFontsAlone.BundledFacesServeEveryFamily")};
  // Where the system lets a user hide a folder (a mount namespace of its own),
  // the system's font folder is hidden too, so no face can come from its files.
  const QString empty = dir.filePath(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkpath(empty));
  const bool hideable = QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) == 0;
  if (hideable) {
    child.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("mount --bind \"$0\" /usr/share/fonts && exec \"$@\""), empty, program} +
                    filter);
  } else {
    child.start(program, filter);
  }
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
