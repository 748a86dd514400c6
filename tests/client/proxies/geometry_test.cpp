// The proxies screens' geometry as tables: card and header heights, the
// selected-row offset, the list's extents, the sticky header, bringing a
// header into view, grid cells and the delay look.

#include <gtest/gtest.h>

#include "providers/computed_cells.h"
#include "views/proxies/canvas.h"
#include "views/proxies/card.h"
#include "views/proxies/common.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/theme/theme.h"

namespace {

using namespace proxies;

struct ThemeScale {
  explicit ThemeScale(double scale) { theme().setTextScale(scale); }
  ~ThemeScale() { theme().setTextScale(1.0); }
};

TEST(ProxiesGeometry, CardHeightsFollowTheTextMetricsAtEveryScale) {
  for (double scale : {0.8, 1.0, 1.4}) {
    ThemeScale s(scale);
    const double m = theme().lineHeight(TextRole::bodyMedium);
    const double sm = theme().lineHeight(TextRole::bodySmall);
    const double l = theme().lineHeight(TextRole::labelSmall);
    const double t = theme().lineHeight(TextRole::titleMedium);
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::shrink), 2 * m + sm + 28) << scale;
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::min), m + sm + 28) << scale;
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::expand), 2 * m + sm + l + 34) << scale;
    // min is one name line shorter than shrink; expand adds the delay line and its gap.
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::shrink) - getItemHeight(ProxyCardType::min), m);
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::expand) - getItemHeight(ProxyCardType::shrink), l + 6);
    EXPECT_DOUBLE_EQ(listHeaderHeight(), t + m + 26) << scale;
  }
}

TEST(ProxiesGeometry, SelectedRowOffsetIsRowTimesPitchLessOneGap) {
  struct Case {
    int index, columns;
    double h, expected;
  } cases[] = {
      {0, 3, 100, -8},   // first row: callers add their own inset
      {2, 3, 100, -8},   // still the first row
      {3, 3, 100, 100},  // row 1: 1 × 100 + 0 × 8
      {7, 3, 100, 208},  // row 2: 200 + 8
      {9, 2, 50, 224},   // row 4: 200 + 3 × 8
      {-1, 2, 50, -8},   // no match counts as the first proxy
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(selectedRowOffset(c.index, c.columns, c.h), c.expected) << c.index;
}

TEST(ProxiesGeometry, DelayLookByValue) {
  using Kind = DelayLook::Kind;
  struct Case {
    std::optional<int> value;
    Kind kind;
    QString text;
    QRgb color;
  } cases[] = {
      {std::nullopt, Kind::untested, {}, 0},
      {0, Kind::testing, {}, 0},
      {-1, Kind::timeout, QStringLiteral("Timeout"), 0xFFF44336},
      {-7, Kind::timeout, QStringLiteral("Timeout"), 0xFFF44336},
      {1, Kind::value, QStringLiteral("1 ms"), 0xFF4CAF50},
      {599, Kind::value, QStringLiteral("599 ms"), 0xFF4CAF50},
      {600, Kind::value, QStringLiteral("600 ms"), 0xFFC57F0A},
      {4000, Kind::value, QStringLiteral("4000 ms"), 0xFFC57F0A},
  };
  for (const auto& c : cases) {
    const auto look = delayLook(c.value);
    EXPECT_EQ(look.kind, c.kind) << c.value.value_or(-999);
    EXPECT_EQ(look.text, c.text);
    if (c.color != 0) {
      EXPECT_EQ(look.color.rgba(), c.color) << c.value.value_or(-999);
    }
  }
}

Group group(const QString& name, int proxies) {
  Group g{.name = name};
  for (int i = 0; i < proxies; ++i) g.all.push_back({.name = name + QString::number(i), .type = QStringLiteral("ss")});
  return g;
}

TEST(ProxiesGeometry, ListItemsAreHeaderGapAndOneRowPerColumnsProxiesEachWithAGap) {
  const std::vector<Group> groups{group("A", 5), group("B", 4), group("C", 0)};
  const double h = 60, r = 100;
  // Folded groups: header and gap only.
  auto folded = buildListLayout(groups, {}, 2, h, r);
  EXPECT_EQ(folded.items.size(), 6u);
  EXPECT_EQ(folded.headerOffsets, (std::vector<double>{0, 68, 136}));
  EXPECT_DOUBLE_EQ(folded.contentHeight, 3 * (h + 8));

  // A unfolded: 5 proxies in 2 columns make 3 rows (the last holds one card and one empty cell).
  auto open = buildListLayout(groups, {QStringLiteral("A"), QStringLiteral("C")}, 2, h, r);
  EXPECT_EQ(open.headerOffsets, (std::vector<double>{0, 68 + 3 * 108, 136 + 3 * 108}));
  int rowsOfA = 0;
  for (const auto& item : open.items) rowsOfA += item.kind == ListItem::Kind::row && item.group == 0;
  EXPECT_EQ(rowsOfA, 3);
  // An unfolded empty group adds no row.
  EXPECT_DOUBLE_EQ(open.contentHeight, 3 * 68 + 3 * 108);
  // Every item starts where the one before ends.
  for (size_t i = 1; i < open.items.size(); ++i)
    EXPECT_DOUBLE_EQ(open.items[i].offset, open.items[i - 1].offset + open.items[i - 1].extent);
}

TEST(ProxiesGeometry, StickyHeaderIsPushedUpByTheNextHeader) {
  const std::vector<double> offsets{0, 300, 600};
  const double h = 60;  // push starts at N − h − 8 = 232 for the second header
  struct Case {
    double position;
    int index;
    double push;
  } cases[] = {
      {0, 0, 0},     {100, 0, 0},   {232, 0, 0},   // not yet touching
      {250, 0, 18},  {299, 0, 67},                  // pushed up by P − (N − h − 8)
      {300, 1, 0},                                  // from P = N on: the next group, not pushed
      {540, 1, 8},   {600, 2, 0},   {900, 2, 0},    // last header: never pushed
  };
  for (const auto& c : cases) {
    const auto state = adjustHeader(offsets, c.position, h);
    EXPECT_EQ(state.currentIndex, c.index) << c.position;
    EXPECT_DOUBLE_EQ(state.offset, c.push) << c.position;
  }
}

TEST(ProxiesGeometry, BringingAHeaderIntoView) {
  const double viewport = 500, header = 60;
  struct Case {
    double position, offset;
    std::optional<double> target;
  } cases[] = {
      {0, 100, std::nullopt},             // fully inside
      {400, 100, 100},                    // above the view: jump to its offset
      {400, 340, 340},                    // ends at P exactly: jump to O
      {0, 600, 600 + 60 - 500 + 24},      // below: its end 8 px above the bottom (with the 16 inset)
      {0, 470, 470 + 60 - 500 + 24},      // cut by the bottom edge, mostly below
      {100, 80, 80},                      // cut by the top edge, mostly above
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrollToMakeVisibleWithPadding(viewport, c.position, c.offset, c.offset + header), c.target)
        << c.position << " " << c.offset;
  }
}

TEST(ProxiesGeometry, GridCellsAndWhatIsOnScreen) {
  const GridGeometry g{.width = 432, .columns = 3, .itemHeight = 100};
  // (432 − 32 − 2 × 8) / 3 = 128 per cell.
  EXPECT_DOUBLE_EQ(g.cellWidth(), 128);
  EXPECT_EQ(g.cellRect(0), QRectF(16, 16, 128, 100));
  EXPECT_EQ(g.cellRect(4), QRectF(16 + 136, 16 + 108, 128, 100));
  // 10 cards: 4 rows, plus the insets of 16 above and 96 below.
  EXPECT_DOUBLE_EQ(g.contentHeight(10), 16 + 4 * 100 + 3 * 8 + 96);
  EXPECT_DOUBLE_EQ(g.contentHeight(0), 16 + 96);
  // Rows 1 and 2 meet [130, 300): cells 3 to 8.
  EXPECT_EQ(g.visibleRange(130, 300, 10), std::pair(3, 9));
  EXPECT_EQ(g.visibleRange(0, 50, 10), std::pair(0, 3));
  EXPECT_EQ(g.visibleRange(300, 2000, 10), std::pair(6, 10));
}

// Cards snap to whole pixels with one size per cell size, wherever the cell
// lies, so that a grid's cards share one background picture.
TEST(ProxiesGeometry, EqualCellsGiveEqualCardsAtAnyFractionalPosition) {
  struct Case {
    QRectF cell;
    QRect card;
  } cases[] = {
      {{16, 16, 241.5, 78.3}, {16, 16, 242, 78}},
      {{265.6, 16, 241.5, 78.3}, {266, 16, 242, 78}},    // toAlignedRect would give 243 wide
      {{515, 102.3, 241.5, 78.3}, {515, 102, 242, 78}},  // and 79 high
      {{764.49, -39.6, 241.5, 78.3}, {764, -40, 242, 78}},
  };
  for (const auto& c : cases) EXPECT_EQ(cardRect(c.cell), c.card) << c.cell.x() << "," << c.cell.y();
}

TEST(ProxiesGeometry, ColumnsByContentWidth) {
  struct Case {
    double width;
    ProxiesLayout layout;
    int columns;
  } cases[] = {
      {300, ProxiesLayout::standard, 2}, {500, ProxiesLayout::standard, 2}, {501, ProxiesLayout::standard, 3},
      {1000, ProxiesLayout::standard, 4}, {1000, ProxiesLayout::loose, 3}, {1000, ProxiesLayout::tight, 5},
      {300, ProxiesLayout::loose, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputedCellsExt::proxiesColumns(c.width, c.layout), c.columns) << c.width;
}

TEST(ProxiesGeometry, HeaderIconRoomAndButtons) {
  const double header = 70;  // inside height 46
  EXPECT_DOUBLE_EQ(headerIconRoom(ProxiesIconStyle::none, header), 0);
  EXPECT_DOUBLE_EQ(headerIconRoom(ProxiesIconStyle::standard, header), 46 + 16);
  EXPECT_DOUBLE_EQ(headerIconRoom(ProxiesIconStyle::icon, header), 38 + 16);
  const QRectF card(16, 0, 400, header);
  const auto folded = headerButtons(card, false);
  EXPECT_FALSE(folded.locate);
  EXPECT_FALSE(folded.test);
  EXPECT_DOUBLE_EQ(folded.unfold.right(), 400);
  const auto open = headerButtons(card, true);
  ASSERT_TRUE(open.locate && open.test);
  EXPECT_DOUBLE_EQ(open.unfold.left() - open.test->right(), 6);
  EXPECT_DOUBLE_EQ(open.test->left() - open.locate->right(), 2);
}

}  // namespace

namespace {

TEST(ProxiesGeometry, TheTypeTextOfASmallCardHasATooltipOnlyWhenCut) {
  const Proxy proxy{.name = QStringLiteral("n"), .type = QStringLiteral("Shadowsocks with a very long plugin name")};
  const proxies::ProxyCard shrink{.proxy = proxy, .cardType = ProxyCardType::shrink};
  EXPECT_EQ(proxies::cutTypeText(QRectF(0, 0, 120, 80), shrink, 120), proxy.type);
  EXPECT_EQ(proxies::cutTypeText(QRectF(0, 0, 900, 80), shrink, 120), QString());
  // Expand cards show a description line of their own.
  const proxies::ProxyCard expand{.proxy = proxy, .cardType = ProxyCardType::expand};
  EXPECT_EQ(proxies::cutTypeText(QRectF(0, 0, 120, 80), expand, 120), QString());
}

// The laid-out card texts that every canvas shares are, after each change they
// depend on (the theme's text scale, the card's name, type and description),
// those a fresh layout of the card gives; a theme change drops the old ones.
TEST(ProxiesGeometry, SharedCardTextsFollowTheTextScaleAndTheCardsTexts) {
  const auto describe = [](const CardTexts& texts) {
    QStringList lines;
    auto add = [&lines](const CardTexts::Line& line) {
      lines << QStringLiteral("%1 %2x%3 at %4,%5")
                   .arg(line.text.text())
                   .arg(line.text.size().width())
                   .arg(line.text.size().height())
                   .arg(line.at.x())
                   .arg(line.at.y());
    };
    for (const auto& line : texts.name) add(line);
    if (texts.sub) add(*texts.sub);
    return lines.join(QLatin1Char('|'));
  };
  Proxy proxy;
  proxy.name = QStringLiteral("Tokyo relay number one with a long name");
  proxy.type = QStringLiteral("Shadowsocks");
  ProxyCard card{.groupName = QStringLiteral("G"), .proxy = proxy, .cardType = ProxyCardType::shrink};
  ProxyCardLook look;
  const QSize size(180, 90);
  const auto sharedNow = [&] { return describe(CardCanvas::sharedCardTexts(cardTextsKey(card, look, size), card, look)); };
  const auto freshNow = [&] { return describe(layoutCardTexts(QSizeF(size), card, look)); };
  EXPECT_EQ(sharedNow(), freshNow());
  QString before = freshNow();
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"text scale", [] { theme().setTextScale(1.4); }},
      {"name", [&] { card.proxy.name = QStringLiteral("Osaka"); }},
      {"type", [&] { card.proxy.type = QStringLiteral("Trojan"); }},
      {"description", [&] {
         card.cardType = ProxyCardType::expand;
         look.desc = QStringLiteral("A note");
       }},
  };
  for (const auto& step : steps) {
    step.change();
    const QString fresh = freshNow();
    EXPECT_NE(fresh, before) << step.what << ": the change shows";
    EXPECT_EQ(sharedNow(), fresh) << step.what;
    before = fresh;
  }
  theme().setTextScale(1.0);
  EXPECT_EQ(CardCanvas::sharedCardTextsCount(), 0u) << "a theme change drops the shared texts";
  EXPECT_EQ(sharedNow(), freshNow());
}

}  // namespace
