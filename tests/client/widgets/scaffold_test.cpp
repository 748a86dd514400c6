/*
 * Checks page scaffolds, the spacing of action buttons and dialogs, mostly inside a live navigator
 * driven by clicks, keys and back requests. The scaffold fixture records what the search and
 * keyword callbacks receive, and its tests compare those records with the scaffold's state and its
 * visible widgets. Results that may depend on queued events or deferred deletions are read after
 * flush(). The frame clock is manual wherever a navigator is used, so a transition advances only
 * when a test pumps it.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/icons/common_chip.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/back_block.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/gen_actions.h"

namespace {

// Deferred deletions need their own call, because processEvents() leaves them out when no event
// loop is running. The rounds repeat because handling one event can post another: a deletion may
// queue a layout pass, which the next round delivers.
void flush() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A searching page inside a navigator, with its typed texts and keyword lists recorded.
class ScaffoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frameClock().setManual(true);
    navigator = std::make_unique<Navigator>();
    navigator->resize(400, 600);
    action = new QLabel(QStringLiteral("action"));
    scaffold = new CommonScaffold({
        .title = QStringLiteral("Connections"),
        .body = new QLabel(QStringLiteral("body")),
        .actions = {action},
        .searchState = AppBarSearchState{.onSearch = onSearch, .autoAddSearch = true},
        .onKeywordsUpdate = [this](const QStringList& k) { keywordCalls.push_back(k); },
    });
    navigator->setRoot(scaffold);
    navigator->show();
    flush();
  }
  void TearDown() override {
    // The pages go first and the flush follows, so callbacks fired on the way out still find the
    // fixture's records alive.
    navigator.reset();
    flush();
  }

  // Reads the chip widgets themselves rather than the keyword list, in child order. A chip waiting
  // for deletion is still a child and would be listed, so call flush() after a change before
  // comparing.
  [[nodiscard]] QStringList chipLabels() const {
    QStringList labels;
    for (auto* chip : scaffold->keywordRow()->findChildren<CommonChip*>()) labels << chip->label();
    return labels;
  }

  std::vector<QString> searched;
  std::vector<QStringList> keywordCalls;
  // Kept as a member so that two search states can carry the very same function object, which the
  // equality test below depends on.
  SharedFunction<void(const QString&)> onSearch{[this](const QString& text) { searched.push_back(text); }};
  std::unique_ptr<Navigator> navigator;
  CommonScaffold* scaffold = nullptr;
  QLabel* action = nullptr;
};

TEST_F(ScaffoldTest, SearchModeHidesActionsAndClosesInTwoSteps) {
  EXPECT_FALSE(scaffold->isSearching());
  // isVisible() is true only when the ancestors are shown too, which is why SetUp() shows the
  // navigator.
  EXPECT_TRUE(scaffold->searchButton()->isVisible());
  EXPECT_TRUE(action->isVisible());

  QTest::mouseClick(scaffold->searchButton(), Qt::LeftButton);
  EXPECT_TRUE(scaffold->isSearching());
  EXPECT_EQ(scaffold->appBarState().searchState->query, QString());
  EXPECT_TRUE(scaffold->searchField()->isVisible());
  EXPECT_FALSE(action->isVisible());
  EXPECT_FALSE(scaffold->searchButton()->isVisible());
  EXPECT_TRUE(scaffold->closeButton()->isVisible());

  QTest::keyClicks(scaffold->searchField(), "ab");
  // Each keystroke reports the whole text so far, not just the new letter.
  EXPECT_EQ(searched, (std::vector<QString>{"a", "ab"}));
  // Typing does not store the query.
  EXPECT_EQ(scaffold->appBarState().searchState->query, QString());

  // First close: the field empties, onSearch hears "", search stays.
  QTest::mouseClick(scaffold->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(scaffold->isSearching());
  EXPECT_EQ(scaffold->searchField()->text(), QString());
  EXPECT_EQ(searched.back(), QString());
  // Second close: search ends and the page's actions come back.
  QTest::mouseClick(scaffold->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(scaffold->isSearching());
  EXPECT_TRUE(action->isVisible());
  EXPECT_TRUE(scaffold->searchButton()->isVisible());
}

TEST_F(ScaffoldTest, BackWhileSearchingLeavesSearchAndKeepsThePage) {
  QTest::mouseClick(scaffold->searchButton(), Qt::LeftButton);
  QTest::keyClicks(scaffold->searchField(), "x");
  flush();
  EXPECT_TRUE(backBlock().isBlocked());

  // True means the request was used up. It was spent on closing the search, so the depth stays 1.
  EXPECT_TRUE(navigator->handleBack());
  flush();
  EXPECT_FALSE(scaffold->isSearching());
  EXPECT_EQ(scaffold->searchField()->text(), QString());
  EXPECT_EQ(searched.back(), QString());
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_FALSE(backBlock().isBlocked());

  // The next back request is no longer the scaffold's: it reaches the root.
  EXPECT_FALSE(navigator->handleBack());
}

TEST_F(ScaffoldTest, SearchStateReplacedOnlyWhenUnequal) {
  QTest::mouseClick(scaffold->searchButton(), Qt::LeftButton);
  // The page rebuilds with an equal state (same function object): search stays open.
  scaffold->setSearchState(AppBarSearchState{.onSearch = onSearch, .autoAddSearch = true});
  EXPECT_TRUE(scaffold->isSearching());
  // A different state without a query closes it.
  scaffold->setSearchState(AppBarSearchState{.onSearch = onSearch, .autoAddSearch = false});
  EXPECT_FALSE(scaffold->isSearching());
  // Without autoAddSearch there is no search button.
  EXPECT_FALSE(scaffold->searchButton()->isVisible());
}

TEST_F(ScaffoldTest, KeywordChipsFollowTheList) {
  flush();
  // An assertion that stops the test, since back() on an empty vector is undefined.
  ASSERT_FALSE(keywordCalls.empty());
  EXPECT_TRUE(keywordCalls.back().isEmpty());  // heard after the first build
  EXPECT_FALSE(scaffold->keywordRow()->isVisible());

  scaffold->addKeyword("chrome");
  scaffold->addKeyword("DIRECT");
  scaffold->addKeyword("chrome");  // already listed: nothing changes
  // One flush serves all three calls; the last list heard must hold both keywords in the order
  // they were added.
  flush();
  EXPECT_EQ(scaffold->keywords(), (QStringList{"chrome", "DIRECT"}));
  EXPECT_EQ(chipLabels(), (QStringList{"chrome", "DIRECT"}));
  EXPECT_EQ(keywordCalls.back(), (QStringList{"chrome", "DIRECT"}));
  EXPECT_TRUE(scaffold->keywordRow()->isVisible());

  // Deleting a chip through its cancel icon removes its keyword.
  CommonChip* chrome = nullptr;
  for (auto* chip : scaffold->keywordRow()->findChildren<CommonChip*>()) {
    if (chip->label() == "chrome") chrome = chip;
  }
  ASSERT_TRUE(chrome);
  // The click has to land on the icon's rectangle, because a click elsewhere on the chip leaves
  // the keyword in place, as the end of this test shows.
  QTest::mouseClick(chrome, Qt::LeftButton, {}, chrome->targetRect().center());
  flush();
  EXPECT_EQ(scaffold->keywords(), QStringList{"DIRECT"});
  EXPECT_EQ(chipLabels(), QStringList{"DIRECT"});
  EXPECT_EQ(keywordCalls.back(), QStringList{"DIRECT"});
  // A press on the label of a delete chip deletes nothing.
  auto* direct = scaffold->keywordRow()->findChild<CommonChip*>();
  // Four pixels from the left edge at mid height, away from the cancel icon.
  QTest::mouseClick(direct, Qt::LeftButton, {}, QPoint(4, direct->height() / 2));
  flush();
  EXPECT_EQ(scaffold->keywords(), QStringList{"DIRECT"});

  // The scaffold can be found from a widget inside it.
  EXPECT_EQ(CommonScaffold::of(scaffold->body()), scaffold);
}

TEST_F(ScaffoldTest, PushedPageShowsBackButton) {
  // The root page has nothing to go back to.
  EXPECT_FALSE(scaffold->backButton()->isVisible());
  auto* page = new BaseScaffold(QStringLiteral("Details"), {}, new QLabel(QStringLiteral("x")));
  // Without a transition the page stands in place at once and the manual clock needs no pumping.
  navigator->pushRoute(page, PageTransition::none);
  flush();
  EXPECT_TRUE(page->backButton()->isVisible());
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 1);
}

TEST(GenActionsTest, SpacesButtons) {
  QWidget a, b, c;
  using S = ActionSlot;
  // A gap follows each button but the last, and a fixed 8 closes the row. The second argument
  // changes the gaps alone, from 4 to 8 here, and an empty list still yields the closing 8.
  EXPECT_EQ(genActions({&a, &b, &c}), (std::vector<S>{&a, 4, &b, 4, &c, 8}));
  EXPECT_EQ(genActions({&a, &b, &c}, 8), (std::vector<S>{&a, 8, &b, 8, &c, 8}));
  EXPECT_EQ(genActions({}), (std::vector<S>{8}));
}

TEST(CommonDialogTest, ContentBoxFollowsTheView) {
  struct Case {
    QSize view;
    QSize box;
  };
  // The box is the view less 40 each way, at most 300 by 500 and never negative. So 340 x 900
  // gives 300 and 860 cut to 500, 320 x 400 gives 280 x 360 with no cap reached, and 30 x 20 would
  // give -10 x -20, raised to 0 x 0.
  for (const auto& c : std::vector<Case>{{{340, 900}, {300, 500}},
                                         {{320, 400}, {280, 360}},
                                         {{1280, 800}, {300, 500}},
                                         {{30, 20}, {0, 0}}}) {
    EXPECT_EQ(CommonDialog::contentBox(c.view), c.box) << c.view.width() << "x" << c.view.height();
  }
}

TEST(CommonDialogTest, TallContentScrollsInsideWhileTitleAndActionsStay) {
  frameClock().setManual(true);
  Navigator navigator;
  navigator.resize(320, 400);
  navigator.setRoot(new QLabel());
  navigator.show();
  auto* tall = new QLabel();
  tall->setFixedHeight(2000);
  auto* ok = new TextButton(QStringLiteral("OK"));
  auto* dialog = new CommonDialog(QStringLiteral("Title"), tall, {ok});
  navigator.showModalRoute(dialog, {});
  // Steps the clock through the opening before any geometry is read.
  frameClock().pump(300);
  EXPECT_EQ(dialog->viewSize(), QSize(320, 400));
  EXPECT_EQ(dialog->scrollArea()->viewport()->width(), 280) << "the content's width";
  // The 360 cap gives way further so that the title and the actions stay in the view.
  EXPECT_LE(dialog->scrollArea()->height(), 360);
  // The lower bound makes sure the content is not squeezed away to make room for the rest.
  EXPECT_GT(dialog->scrollArea()->height(), 100);
  EXPECT_LE(dialog->sizeHint().height(), 400);
  // The 2000 high label exceeds the area, so the bar must have a range.
  EXPECT_GT(dialog->scrollArea()->verticalScrollBar()->maximum(), 0);
  // The window grows: the box follows.
  navigator.resize(900, 900);
  // 900 less 40 is 860, above both caps, so the box takes its full 300 x 500. The title and the
  // actions now fit beside that height, and no pumping is needed after the resize.
  EXPECT_EQ(dialog->scrollArea()->viewport()->width(), 300);
  EXPECT_EQ(dialog->scrollArea()->height(), 500);
  EXPECT_EQ(dialog->titleLabel()->text(), "Title");
  EXPECT_EQ(dialog->actions(), std::vector<QWidget*>{ok});
}

}  // namespace
