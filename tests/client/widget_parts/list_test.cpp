/*
 * Checks the rows, sections and card lists that settings pages are built from, along with the
 * dialogs and pages a row opens. A test usually builds rows with a delegate, puts them in a column
 * as the root page, clicks, and compares what the callbacks recorded with an expected list. A row
 * reports a new value through its callback and does not store it, so repeated clicks start from
 * the same value unless the test sets another. Dialogs sit in the navigator's top route and are
 * looked up again after each opening.
 */
#include <QPushButton>
#include <QVBoxLayout>
#include "widgets/card/common_card.h"
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/theme/theme.h"
#include "widgets/transition/open_container.h"

namespace {

class ListTest : public PartsTest {
 protected:
  // A page holding the widgets in a column.
  QWidget* pageOf(std::vector<QWidget*> items) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    for (QWidget* item : items) column->addWidget(item);
    column->addStretch(1);
    setRoot(page);
    return page;
  }
};

TEST_F(ListTest, SwitchRowTapsNegateAndTheSwitchPassesItsValue) {
  std::vector<bool> calls;
  auto* row = new ListItem({.title = ListItem::text(QStringLiteral("Allow LAN")),
                            .trailing = new QLabel(QStringLiteral("hidden")),
                            .delegate = SwitchDelegate{true, [&](bool v) { calls.push_back(v); }}});
  pageOf({row});
  // The point lies near the left edge, over the title and away from the switch, so this is a press
  // on the row.
  click(row, QPoint(20, row->height() / 2));
  ASSERT_NE(row->switchControl(), nullptr);
  click(row->switchControl());
  // The value stays true between the two clicks, so both report false: the row by negating it, the
  // switch by passing on its own new value. Had the first click changed the row, the second would
  // have reported true.
  EXPECT_EQ(calls, (std::vector<bool>{false, false}));
  // The row's own trailing element is replaced by the switch.
  EXPECT_EQ(row->findChildren<QLabel*>().size(), 1);
  // The row does not change by itself; the page sets the value.
  EXPECT_TRUE(row->switchControl()->value());
}

// A switch on its own is a Tab stop that Space and Return turn, with a ring
// that shows on either value; in a row the row takes the keyboard instead.
TEST_F(ListTest, ASwitchOnItsOwnTakesTheKeyboardAndARowsSwitchDoesNot) {
  std::vector<bool> calls;
  // Declared before it is assigned so that the callback can refer to it. The callback runs on a
  // key press, by which time the pointer is set.
  CommonSwitch* alone = nullptr;
  alone = new CommonSwitch(false, [&](bool v) {
    calls.push_back(v);
    alone->setValue(v);
  });
  auto* row = new ListItem({.title = ListItem::text(QStringLiteral("Allow LAN")), .delegate = SwitchDelegate{true, {}}});
  pageOf({alone, row});
  // A widget has the keyboard focus only while its window is active, so the test waits for that
  // before it compares pictures.
  alone->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(alone->window()));
  EXPECT_EQ(alone->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(row->switchControl()->focusPolicy(), Qt::NoFocus) << "two Tab stops for one setting";
  // The loop keeps step with the callback: Space turns the switch from false to true, so the
  // second round really starts at true, and Return turns it back.
  for (const bool value : {false, true}) {
    alone->clearFocus();
    settle();
    // The plain picture is taken with the focus gone and the animations run out, so the focus is
    // all that differs in the second one. No clock step lies between the two, which means the ring
    // has to show at once.
    const QImage plain = alone->grab().toImage();
    alone->setFocus(Qt::TabFocusReason);
    const QImage ringed = alone->grab().toImage();
    // Counts pixels whose grey level differs by more than 80 of 255, which leaves out a faint
    // tint. At least as many as the switch is high must stand out, on either value.
    int standingOut = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QColor a = plain.pixelColor(x, y);
        const QColor b = ringed.pixelColor(x, y);
        standingOut += std::abs(qGray(a.rgb()) - qGray(b.rgb())) > 80;
      }
    EXPECT_GE(standingOut, alone->height()) << "the ring on " << value;
    QTest::keyClick(alone, value ? Qt::Key_Return : Qt::Key_Space);
    EXPECT_EQ(calls.back(), !value);
  }
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// A row given new options shows them in place: the same row, the same labels
// with the new texts, the same switch with the new value and the new action;
// the focus it holds and its height stay.
TEST_F(ListTest, NewOptionsAreShownInPlace) {
  std::vector<std::pair<char, bool>> calls;
  // `who` marks which set of options a callback came from. It is captured by value because the
  // parameter is gone once the options are returned, while `calls` outlives the callbacks and is
  // captured by reference.
  const auto options = [&](bool value, const char* subtitle, char who) {
    return ListItem::Options{.title = ListItem::text(QStringLiteral("Allow LAN")),
                             .subtitle = ListItem::subtitleText(QString::fromLatin1(subtitle)),
                             .delegate = SwitchDelegate{value, [&calls, who](bool v) { calls.emplace_back(who, v); }}};
  };
  auto* row = new ListItem(options(false, "off", 'a'));
  auto* other = new ListItem({.title = ListItem::text(QStringLiteral("Other")), .onTap = [] {}});
  pageOf({row, other});
  row->setFocus(Qt::TabFocusReason);
  // Remembered as pointers and compared after the change: a rebuilt label or switch would have
  // another address even if it looked the same.
  const auto labels = row->findChildren<QLabel*>();
  CommonSwitch* control = row->switchControl();
  const QRect geometry = row->geometry();

  row->setOptions(options(true, "on", 'b'));
  // Runs deferred deletions and queued layout work now, so widgets the row was about to discard
  // cannot pass for kept ones.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(row->findChildren<QLabel*>(), labels) << "the labels only took their new texts";
  EXPECT_EQ(labels.at(1)->text(), "on");
  EXPECT_EQ(row->switchControl(), control);
  EXPECT_TRUE(control->value());
  EXPECT_EQ(row->window()->focusWidget(), row) << "the focus stays on the row";
  EXPECT_EQ(row->geometry(), geometry);
  // The value is now true and neither press stores a new one, so the switch and the row both
  // report false. The mark b shows that the old callback has been replaced.
  click(control);
  row->tap();
  EXPECT_EQ(calls, (std::vector<std::pair<char, bool>>{{'b', false}, {'b', false}})) << "the new action, the new value";

  // A subtitle of another kind takes the old one's place.
  auto* composite = new QWidget();
  auto* column = new QVBoxLayout(composite);
  column->addWidget(new QLabel(QStringLiteral("secret")));
  ListItem::Options next = options(false, "", 'c');
  // options() has already made a label for the subtitle and holds it by plain pointer. It is
  // deleted before the pointer is overwritten, as nothing would own it afterwards.
  delete next.subtitle;
  next.subtitle = composite;
  row->setOptions(std::move(next));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(composite->isVisible());
  EXPECT_TRUE(row->isAncestorOf(composite));
  // Both positions are mapped into the row's coordinates, since the title and the new subtitle may
  // have different parents.
  EXPECT_GT(composite->mapTo(row, QPoint()).y(), labels.at(0)->mapTo(row, QPoint()).y()) << "under the title";
  EXPECT_EQ(row->window()->focusWidget(), row);
}

// A row with neither a delegate nor onTap does not count as tappable, and clicking it runs
// nothing. The second row shows that the same kind of click does work where there is an action.
TEST_F(ListTest, RowWithoutDelegateOrTapIsInert) {
  int taps = 0;
  auto* inert = new ListItem({.title = ListItem::text(QStringLiteral("Inert"))});
  auto* tappable = new ListItem({.title = ListItem::text(QStringLiteral("Tap")), .onTap = [&] { ++taps; }});
  pageOf({inert, tappable});
  EXPECT_FALSE(inert->isTappable());
  click(inert);
  click(tappable);
  EXPECT_EQ(taps, 1);
}

TEST_F(ListTest, InputRowGivesTextResetValueOrNone) {
  std::vector<std::optional<QString>> calls;
  auto* row = new ListItem(
      {.title = ListItem::text(QStringLiteral("Port")),
       .delegate = InputDelegate{.title = QStringLiteral("Port"),
                                 .value = QStringLiteral("7890"),
                                 .onChanged = [&](std::optional<QString> v) { calls.push_back(v); },
                                 .validator = Field::Validator([](const QString& t) -> std::optional<QString> {
                                   // toInt() reports through `ok` whether the whole text is a
                                   // number, so 9090 passes and abc is refused.
                                   bool ok = false;
                                   t.toInt(&ok);
                                   return ok ? std::nullopt : std::optional<QString>(QStringLiteral("not a number"));
                                 }),
                                 .resetValue = QStringLiteral("1080")}});
  pageOf({row});

  // Dismissed: none.
  click(row);
  settle();
  ASSERT_NE(top<InputDialog>(), nullptr);
  // Popping without a value stands for a dismissal, which still reaches onChanged, as none.
  navigator->pop();
  settle();
  // Invalid text keeps the dialog open; valid text closes it with the text.
  click(row);
  settle();
  auto* dialog = top<InputDialog>();
  ASSERT_NE(dialog, nullptr);
  // The refused submit must not call onChanged, or an extra entry would show up in the list
  // compared at the end.
  dialog->field()->setText(QStringLiteral("abc"));
  dialog->submit();
  settle();
  EXPECT_EQ(top<InputDialog>(), dialog);
  EXPECT_EQ(dialog->field()->error(), QStringLiteral("not a number"));
  dialog->field()->setText(QStringLiteral("9090"));
  dialog->submit();
  settle();
  // Reset gives the reset value without validation.
  click(row);
  settle();
  dialog = top<InputDialog>();
  ASSERT_NE(dialog, nullptr);
  // There is a reset button because the current value 7890 differs from the reset value 1080.
  ASSERT_NE(dialog->resetButton(), nullptr);
  // The validator would refuse this text. The dialog still closes and gives 1080, so reset passes
  // over both the typed text and the check.
  dialog->field()->setText(QStringLiteral("garbage"));
  click(dialog->resetButton());
  settle();
  EXPECT_EQ(calls, (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("9090"), QStringLiteral("1080")}));
}

// The button is there when a reset value is given and differs from the value the dialog was built
// with. In the first case both are a, so there is none, and typing a different text does not bring
// it up.
TEST_F(ListTest, ResetButtonDependsOnTheInitialValueOnly) {
  const struct {
    QString value;
    std::optional<QString> reset;
    bool shown;
  } cases[] = {{"a", "a", false}, {"a", "b", true}, {"a", std::nullopt, false}};
  for (const auto& c : cases) {
    InputDialog dialog({.title = QStringLiteral("t"), .value = c.value, .resetValue = c.reset});
    EXPECT_EQ(dialog.resetButton() != nullptr, c.shown) << c.value.toStdString();
    dialog.field()->setText(QStringLiteral("typed"));
    EXPECT_EQ(dialog.resetButton() != nullptr, c.shown) << "typing neither adds nor removes it";
  }
}

TEST_F(ListTest, OptionsRowGivesChosenOptionOrNone) {
  std::vector<std::optional<int>> calls;
  // The delegate is written for int, and erase() turns it into the form the row's options take.
  auto* row = new ListItem(
      {.title = ListItem::text(QStringLiteral("Level")),
       .delegate = OptionsDelegate<int>{.title = QStringLiteral("Level"),
                                        .options = {10, 20, 30},
                                        .value = 20,
                                        .textBuilder = [](const int& v) { return QString::number(v); },
                                        .onChanged = [&](std::optional<int> v) { calls.push_back(v); }}
                       .erase()});
  pageOf({row});
  // Tapping the current option's row returns it.
  click(row);
  settle();
  auto* dialog = top<OptionsDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->rows().size(), 3u);
  // The click lands 20 pixels from the right edge, clear of the radio button, so it tests the row
  // and not the toggle. Row 1 is the current option, 20.
  click(dialog->rows()[1], QPoint(dialog->rows()[1]->width() - 20, dialog->rows()[1]->height() / 2));
  settle();
  // Toggling the current option's radio off returns none.
  click(row);
  settle();
  dialog = top<OptionsDialog>();
  ASSERT_NE(dialog, nullptr);
  // The radio button of the current option is already on, so pressing it turns it off, where a
  // press on the rest of the row chose the option again.
  click(dialog->rows()[1]->radio());
  settle();
  // Another option; then a dismissal.
  click(row);
  settle();
  dialog = top<OptionsDialog>();
  click(dialog->rows()[2]);
  settle();
  click(row);
  settle();
  navigator->pop();
  settle();
  // Turning the option off and dismissing the dialog both arrive as none, so the callback cannot
  // tell one from the other.
  EXPECT_EQ(calls, (std::vector<std::optional<int>>{20, std::nullopt, 30, std::nullopt}));
}

TEST_F(ListTest, OpenRowBringsThePageResultBackInEveryViewMode) {
  // The two widths lie on either side of 600, the limit used below for the container transform.
  // The results are collected afresh for each width.
  for (const int width : {500, 900}) {
    navigator->resize(width, 600);
    std::vector<QString> results;
    // The row calls the page builder with a `close` function, and whatever the page passes to it
    // comes back in onChanged as std::any. The click handler copies `close`, since the builder's
    // parameter is gone by the time the button is pressed.
    auto* row = new ListItem({.title = ListItem::text(QStringLiteral("Rules")),
                              .delegate = OpenDelegate{.page =
                                                           [](std::function<void(std::any)> close) {
                                                             auto* page = new QPushButton(QStringLiteral("done"));
                                                             QObject::connect(page, &QPushButton::clicked, [close] {
                                                               close(QStringLiteral("from page"));
                                                             });
                                                             return page;
                                                           },
                                                       .onChanged = [&](const std::any& r) {
                                                         // A result that is not a string converts to none and
                                                         // is skipped, so a single entry means that exactly
                                                         // one string came back.
                                                         if (auto s = resultAs<QString>(r)) results.push_back(*s);
                                                       }}});
    pageOf({row});
    click(row);
    settle();
    ASSERT_EQ(navigator->depth(), 2) << width;
    EXPECT_EQ(navigator->topRoute()->kind(), Route::Kind::page) << "a pushed page in every mode";
    if (width < 600) {
      EXPECT_TRUE(row->openContainer()->isOpen()) << "the container transform on mobile";
    }
    // The page is itself the button. top() finds it because it searches below the route's frame,
    // where the page sits.
    auto* button = top<QPushButton>();
    ASSERT_NE(button, nullptr);
    click(button);
    settle();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(results, std::vector<QString>{QStringLiteral("from page")}) << width;
  }
}

TEST_F(ListTest, SectionsHeadersAndDividers) {
  EXPECT_TRUE(generateSection({}, QStringLiteral("Title")).empty()) << "no items: nothing, not even the header";
  // The third argument picks the tighter header, with a top padding of 8 instead of 24 before the
  // theme's scaling. Two items give four widgets, as a divider goes between items and not after
  // the last.
  auto first = generateSection({new QLabel("a"), new QLabel("b")}, QStringLiteral("T"), true);
  ASSERT_EQ(first.size(), 4u);  // header, a, divider, b
  auto* header = qobject_cast<ListHeader*>(first[0]);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->padding().top(), theme().apInt(8));
  EXPECT_NE(qobject_cast<Divider*>(first[2]), nullptr);
  auto plain = generateSection({new QLabel("a")}, QStringLiteral("T"));
  ASSERT_EQ(plain.size(), 2u) << "one item has no divider";
  EXPECT_EQ(qobject_cast<ListHeader*>(plain[0])->padding().top(), theme().apInt(24));
  auto untitled = generateSection({new QLabel("a")});
  EXPECT_EQ(untitled.size(), 1u);
  // These widgets were not put into a layout or given a parent, so the test has to delete them
  // itself.
  for (auto* w : first) delete w;
  for (auto* w : plain) delete w;
  for (auto* w : untitled) delete w;

  // generateSectionV2 returns one widget that holds the whole section, so a single owner is
  // enough. Without items it drops the header but keeps the group; with two items it makes one
  // header and a card for each.
  std::unique_ptr<QWidget> empty(generateSectionV2({}, QStringLiteral("T")));
  EXPECT_TRUE(empty->findChildren<ListHeader*>().isEmpty());
  EXPECT_NE(empty->findChild<QWidget*>(QStringLiteral("sectionGroup")), nullptr) << "the empty group is still there";
  std::unique_ptr<QWidget> two(generateSectionV2({new QLabel("a"), new QLabel("b")}, QStringLiteral("T")));
  EXPECT_EQ(two->findChildren<ListHeader*>().size(), 1);
  EXPECT_EQ(two->findChildren<CommonCard*>().size(), 2);
}

// The first two corners are rounded on the first row and the last two on the last, so a lone row
// gets all four. A row has a divider unless it is the last. The drag copy has square corners and
// no divider, even when it is both first and last.
TEST_F(ListTest, InputListItemCornersAndSelectionPresses) {
  const struct {
    bool first, last, decorator;
    std::array<double, 4> corners;
    bool divider;
  } cases[] = {
      {true, true, false, {24, 24, 24, 24}, false},
      {true, false, false, {24, 24, 0, 0}, true},
      {false, false, false, {0, 0, 0, 0}, true},
      {false, true, false, {0, 0, 24, 24}, false},
      {true, true, true, {0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    CommonInputListItem item({.decorator = c.decorator, .isFirst = c.first, .isLast = c.last,
                              .title = new QLabel("t")});
    EXPECT_EQ(item.corners(), c.corners);
    EXPECT_EQ(item.hasDivider(), c.divider);
  }
  int selected = 0;
  int pressed = 0;
  // pressAction() picks the callback from the options as they stand at the call: onPressed
  // normally, onSelected while selecting, and an empty function for the drag copy. The last one is
  // tested as a condition because calling an empty std::function throws.
  CommonSelectedInputListItem::Options o{.onSelected = [&] { ++selected; }, .onPressed = [&] { ++pressed; }};
  CommonSelectedInputListItem::pressAction(o)();
  o.selecting = true;
  CommonSelectedInputListItem::pressAction(o)();
  o.decorator = true;
  EXPECT_FALSE(CommonSelectedInputListItem::pressAction(o)) << "the drag copy is not pressable";
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(selected, 1);
}

// A long list measures its row once per theme: a text scale set while it is
// shown must not leave the old height behind, in either direction (its rows
// and its height are those of a list built at the new scale).
TEST_F(ListTest, SelectableCardListRowsFollowTheTextScale) {
  const SelectableCardList::Source source{.count = [] { return 3; },
                                          .text = [](int) { return QStringLiteral("DOMAIN,a.example,DIRECT"); },
                                          .selected = [](int) { return false; }};
  auto* shown = new SelectableCardList(source, {}, {.monospace = true});
  pageOf({shown});
  // The height at the starting scale, used to show that the other scales really change it and that
  // going back restores it.
  const int before = shown->rowHeight();
  // The steps go up, then down past the start, then back to 1.0, which also leaves the shared
  // theme as later tests expect it.
  for (const double scale : {1.4, 0.8, 1.0}) {
    theme().setTextScale(scale);
    settle();
    // Built after the scale was set, so it gives the height that the list already on screen has to
    // match.
    const SelectableCardList fresh(source, {}, {.monospace = true});
    EXPECT_EQ(shown->rowHeight(), fresh.rowHeight()) << scale;
    // Three rows and nothing else: the list's own height has to be laid out again along with its
    // rows.
    EXPECT_EQ(shown->height(), 3 * fresh.rowHeight()) << scale;
    // If both lists ignored the scale they would still agree with each other, so the height must
    // also differ from the one at the start.
    if (scale != 1.0) {
      EXPECT_NE(shown->rowHeight(), before) << scale;
    }
  }
  EXPECT_EQ(shown->rowHeight(), before);
}

}  // namespace
