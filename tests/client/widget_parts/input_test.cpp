/*
 * Checks the editable list and map inputs, from the model up to the pages built on it. The model
 * tests call InputListModel directly and address entries by id, which keeps equal texts apart. The
 * page tests push an input page over a blank root, work it with clicks and back presses, and read
 * the route's result from an Outcome after the page has closed. The clock is stepped by hand, so a
 * step that opens or closes a route has to be settled before its effect is checked.
 */
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "fixture.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/input/input_list_model.h"
#include "widgets/input/input_pages.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/sheet/sheets.h"
#include "widgets/theme/theme.h"

namespace {

// The target is a gap counted while the moved row is still in place, so a move down lands one
// lower. From 0 to 2, taking out a leaves b, c, d, and inserting at 2 - 1 = 1 gives b, a, c, d.
// Target 4 is the gap after the last of four rows. A move up needs no correction, since the rows
// before the target do not shift.
TEST(InputListModelTest, ReorderAsTheListReportsIt) {
  const struct {
    int from, to;
    QStringList expected;
    const char* fault;
  } cases[] = {
      {0, 2, {"b", "a", "c", "d"}, "down by one: the reported index is lowered by one"},
      {0, 4, {"b", "c", "d", "a"}, "to the end"},
      {3, 0, {"d", "a", "b", "c"}, "up to the top"},
      {2, 1, {"a", "c", "b", "d"}, "up by one"},
      {1, 1, {"a", "b", "c", "d"}, "in place"},
  };
  // A fresh model for each case keeps one move from feeding into the next.
  for (const auto& c : cases) {
    auto model = InputListModel::fromList({"a", "b", "c", "d"});
    model.reorder(c.from, c.to);
    EXPECT_EQ(model.list(), c.expected) << c.fault;
  }
}

// Both x entries have the same text, so acting by text would hit the first one or both. The test
// takes the id at position 2 and expects the entry at position 0 to be left alone.
TEST(InputListModelTest, DuplicatesActOnTheEntryTouched) {
  auto model = InputListModel::fromList({"x", "y", "x"});
  const quint64 second = model.entries()[2].id;
  model.toggleSelected(second);
  EXPECT_FALSE(model.isSelected(model.entries()[0].id)) << "selecting one x must not select the other";
  // Deleting also ends the selection, because the selected id no longer exists in the list.
  model.deleteSelected();
  EXPECT_EQ(model.list(), (QStringList{"x", "y"}));
  EXPECT_FALSE(model.isSelecting());

  // Matching by text would have changed the first x and given z, y, x.
  auto edited = InputListModel::fromList({"x", "y", "x"});
  edited.addOrEdit(edited.entries()[2].id, {}, QStringLiteral("z"));
  EXPECT_EQ(edited.list(), (QStringList{"x", "y", "z"})) << "the edited x, not the first equal one";
}

TEST(InputListModelTest, SelectAllTogglesAndUniqueTest) {
  auto model = InputListModel::fromList({"a", "b"});
  model.toggleSelected(model.entries()[0].id);
  // With one of two entries selected, the call completes the selection instead of clearing it; the
  // clearing happens when it finds nothing left to select.
  model.selectAll();
  EXPECT_EQ(model.selection().size(), 2u);
  model.selectAll();
  EXPECT_TRUE(model.selection().empty()) << "everything selected: select all clears";

  // The second argument is the id of the entry being edited, and that entry is left out of the
  // comparison. With no id, as when adding, the text is compared with all entries.
  const QString label = QStringLiteral("Value");
  EXPECT_EQ(model.uniqueError("a", std::nullopt, label), AppLocalizations::current().existsTip(label));
  EXPECT_EQ(model.uniqueError("c", std::nullopt, label), std::nullopt);
  EXPECT_EQ(model.uniqueError("a", model.entries()[0].id, label), std::nullopt) << "editing, unchanged";
  EXPECT_NE(model.uniqueError("b", model.entries()[0].id, label), std::nullopt) << "editing into another's text";
}

// A list counts as changed when its texts differ in content or order from the start, while a map
// compares the entries themselves.
TEST(InputListModelTest, ChangeTestByTextOnListsAndIdentityOnMaps) {
  auto list = InputListModel::fromList({"a", "b"});
  list.addOrEdit(list.entries()[0].id, {}, QStringLiteral("a"));
  EXPECT_FALSE(list.isChanged()) << "an edit that keeps the text is no change on a list";
  // Gap 2 is the end of a two-row list, so a moves behind b and the texts now differ by order
  // alone.
  list.reorder(0, 2);
  EXPECT_TRUE(list.isChanged());
  list.reset();
  EXPECT_FALSE(list.isChanged());

  auto map = InputListModel::fromMap({{"k", "v"}});
  // Key and value equal the old ones, so nothing but the replaced entry can make the map count as
  // changed.
  map.addOrEdit(map.entries()[0].id, QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_TRUE(map.isChanged()) << "a replaced map entry is a change even with equal key and value";
  EXPECT_EQ(map.map(), (InputListModel::MapEntries{{"k", "v"}}));
}

// The field's own validator runs before the test for empty text. An empty string passes this
// validator, since it is not "bad", and is then refused with the empty message. A single space
// gets through both, because the text is not trimmed.
TEST(AddDialogTest, OwnValidatorThenEmptyText) {
  const auto l10n = AppLocalizations::current();
  const Field field{.label = QStringLiteral("Anything"),
                    .validator = Field::Validator([](const QString& t) -> std::optional<QString> {
                      return t == "bad" ? std::optional<QString>(QStringLiteral("own")) : std::nullopt;
                    })};
  EXPECT_EQ(AddDialog::check(field, l10n.value(), "bad"), QStringLiteral("own"));
  EXPECT_EQ(AddDialog::check(field, l10n.value(), ""), l10n.emptyTip(l10n.value()))
      << "the empty message names Value, whatever the field's own label";
  EXPECT_EQ(AddDialog::check(field, l10n.value(), " "), std::nullopt) << "spaces count as text";
}

// A field's hint is drawn in the theme's variant text colour, in the brightness
// it was built in and after a switch either way (the ticket reply's hint was
// near-black on the dark surface).
TEST(OutlinedTextFieldTest, TheHintFollowsTheTheme) {
  for (const Brightness built : {Brightness::light, Brightness::dark}) {
    theme().setBrightness(built);
    // The field is built in one brightness and stays alive through the switch. A colour fixed at
    // construction would pass the first round of the inner loop and fail the second.
    OutlinedTextField field({.hintText = QStringLiteral("hint")});
    const Brightness other = built == Brightness::light ? Brightness::dark : Brightness::light;
    for (const Brightness shown : {built, other}) {
      theme().setBrightness(shown);
      EXPECT_EQ(field.editor()->palette().color(QPalette::PlaceholderText), theme().scheme().onSurfaceVariant)
          << "built " << (built == Brightness::dark ? "dark" : "light") << ", shown "
          << (shown == Brightness::dark ? "dark" : "light");
    }
  }
  // The theme outlives the test, so it is left light whatever brightness the loops ended on.
  theme().setBrightness(Brightness::light);
}

class InputPageTest : public PartsTest {
 protected:
  // Pushes the page over a blank root and leaves a coroutine waiting for the route's result, which
  // reaches `out` when the page is popped. The lambda takes its inputs as parameters rather than
  // captures: parameters are copied into the coroutine's frame, while captures would be lost with
  // the lambda when open() returns, long before the result arrives.
  template <class Page>
  Page* open(Page* page, std::shared_ptr<Outcome<std::any>> out) {
    setRoot(new QWidget());
    auto task = [](Navigator* n, QWidget* p, std::shared_ptr<Outcome<std::any>> o) -> QCoro::Task<> {
      Route* route = n->pushRoute(p, PageTransition::none);
      o->value = co_await route->result();
      o->finished = true;
    };
    task(navigator.get(), page, out);
    settle();
    return page;
  }
  // Clicks row `index` of the page's list.
  void clickRow(InputPage* page, int index, bool checkBox = false) {
    InputListView* view = page->view();
    const QPoint at = checkBox ? view->checkBoxRect(index).center() : view->rowRect(index).center() - QPoint(40, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    settle();
  }
};

TEST_F(InputPageTest, AddingAnExistingValueIsRefusedAndEditingUnchangedAccepted) {
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new ListInputPage(QStringLiteral("Rules"), {"a", "b"}), out);
  click(page->addButton());
  settle();
  auto* dialog = top<AddDialog>();
  ASSERT_NE(dialog, nullptr);
  // The text a is already in the list, so submit() must leave the dialog on top and put the
  // message on the field.
  dialog->valueField()->setText(QStringLiteral("a"));
  dialog->submit();
  settle();
  EXPECT_EQ(top<AddDialog>(), dialog) << "the dialog stays open";
  EXPECT_EQ(dialog->valueField()->error(), AppLocalizations::current().existsTip(AppLocalizations::current().value()));
  // After a refused submit the error follows the text: emptying the field swaps the "exists"
  // message for the "empty" one without another submit.
  dialog->valueField()->setText(QString());
  EXPECT_EQ(dialog->valueField()->error(), AppLocalizations::current().emptyTip(AppLocalizations::current().value()));
  dialog->valueField()->setText(QStringLiteral("c"));
  dialog->submit();
  settle();
  EXPECT_EQ(page->model().list(), (QStringList{"a", "b", "c"}));

  // Row 1 is b. The dialog is looked up again because the earlier one closed with its accepted
  // value. Submitting b unchanged passes, as an entry does not clash with itself.
  clickRow(page, 1);
  dialog = top<AddDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->valueField()->text(), QStringLiteral("b"));
  dialog->submit();
  settle();
  EXPECT_EQ(top<AddDialog>(), nullptr) << "confirming an unchanged edit is accepted";
  EXPECT_TRUE(page->resetButton()->isVisible()) << "the list changed by the add";
}

TEST_F(InputPageTest, MapPageRefusesTakenKeyAndEmptyValue) {
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new MapInputPage(QStringLiteral("Hosts"), {{"a.com", "1.1.1.1"}}), out);
  click(page->addButton());
  settle();
  auto* dialog = top<AddDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->keyField(), nullptr);
  // The key is taken and the value is still blank. Both fields show their own error after one
  // submit, so the check does not stop at the first failure.
  dialog->keyField()->setText(QStringLiteral("a.com"));
  dialog->submit();
  settle();
  const auto l10n = AppLocalizations::current();
  EXPECT_EQ(dialog->keyField()->error(), l10n.existsTip(l10n.key()));
  EXPECT_EQ(dialog->valueField()->error(), l10n.emptyTip(l10n.value()));
  dialog->keyField()->setText(QStringLiteral("b.com"));
  dialog->valueField()->setText(QStringLiteral("2.2.2.2"));
  dialog->submit();
  settle();
  EXPECT_EQ(page->model().map(), (InputListModel::MapEntries{{"a.com", "1.1.1.1"}, {"b.com", "2.2.2.2"}}));
  // The add dialog has closed by now, so back acts on the page and its route gives the edited
  // entries as the result.
  navigator->handleBack();
  settle();
  ASSERT_TRUE(out->finished);
  EXPECT_EQ(resultAs<InputListModel::MapEntries>(*out->value), page == nullptr ? InputListModel::MapEntries{}
                                                                               : InputListModel::MapEntries({{"a.com", "1.1.1.1"}, {"b.com", "2.2.2.2"}}));
}

TEST_F(InputPageTest, SelectingChangesPressesAndBackClearsBeforeLeaving) {
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new ListInputPage(QStringLiteral("Rules"), {"x", "y", "x"}), out);
  // Ticking a check box starts the selection, which swaps the add button for delete and select
  // all. Row 2 is the second x, so the selection is checked by that entry's id.
  clickRow(page, 2, true);
  EXPECT_TRUE(page->model().isSelected(page->model().entries()[2].id));
  EXPECT_TRUE(page->deleteButton()->isVisible());
  EXPECT_TRUE(page->selectAllButton()->isVisible());
  EXPECT_FALSE(page->addButton()->isVisible());
  EXPECT_FALSE(page->resetButton()->isVisible()) << "no reset while selecting";
  // While selecting, a press toggles instead of opening the edit dialog.
  clickRow(page, 1);
  EXPECT_EQ(top<AddDialog>(), nullptr);
  // Two entries: row 2 from its check box and row 1 from the plain press.
  EXPECT_EQ(page->model().selection().size(), 2u);
  // Back clears the selection and keeps the page.
  navigator->handleBack();
  settle();
  EXPECT_FALSE(out->finished);
  EXPECT_FALSE(page->model().isSelecting());
  // Select the second x and delete: the first x stays.
  clickRow(page, 2, true);
  click(page->deleteButton());
  settle();
  EXPECT_EQ(page->model().list(), (QStringList{"x", "y"}));
  // Back now leaves with the list.
  navigator->handleBack();
  settle();
  ASSERT_TRUE(out->finished);
  EXPECT_EQ(resultAs<QStringList>(*out->value), (QStringList{"x", "y"}));
}

TEST_F(InputPageTest, ResetAsksFirstAndEmptyListShowsNoData) {
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new ListInputPage(QStringLiteral("Rules"), {"a"}), out);
  clickRow(page, 0, true);
  click(page->deleteButton());
  settle();
  EXPECT_TRUE(page->isShowingEmpty());
  ASSERT_TRUE(page->resetButton()->isVisible());
  // Declining keeps the change.
  click(page->resetButton());
  settle();
  // Depth 3 is the blank root, the input page and the question on top of it. Popping with false or
  // true answers the question without going through its buttons.
  ASSERT_GE(navigator->depth(), 3);
  navigator->pop(false);
  settle();
  EXPECT_TRUE(page->model().list().isEmpty());
  click(page->resetButton());
  settle();
  // Confirming brings back the list the page was opened with, and with nothing left to undo the
  // reset button hides.
  navigator->pop(true);
  settle();
  EXPECT_EQ(page->model().list(), QStringList{"a"});
  EXPECT_FALSE(page->resetButton()->isVisible());
  // Leaving an empty list gives an empty list.
  clickRow(page, 0, true);
  click(page->deleteButton());
  settle();
  navigator->handleBack();
  settle();
  ASSERT_TRUE(out->finished);
  // resultAs gives an optional, so an empty list compares equal here while a missing value would
  // not.
  EXPECT_EQ(resultAs<QStringList>(*out->value), QStringList());
}

TEST_F(InputPageTest, LongPressLiftsARowAndDraggingMovesIt) {
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new ListInputPage(QStringLiteral("Rules"), {"a", "b", "c", "d"}), out);
  InputListView* view = page->view();
  QWidget* vp = view->viewport();
  const QPoint start = view->rowRect(0).center();
  QTest::mousePress(vp, Qt::LeftButton, {}, start);
  // The clock is pumped directly because settle() would step 600 ms at once and run past the
  // moment under test. The press has lasted 300 ms here and 550 ms after the next pump, so the
  // long-press time has to lie between the two.
  frameClock().pump(300);
  EXPECT_FALSE(view->isDragging()) << "not before the long-press time";
  frameClock().pump(250);
  ASSERT_TRUE(view->isDragging());
  // The event is built by hand so that it reports the left button as still held during the move,
  // two row heights below the start.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 2 * view->rowHeight())),
                   vp->mapToGlobal(QPointF(start + QPoint(0, 2 * view->rowHeight()))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(vp, &move);
  // This index is where the row ends up, not a gap as in InputListModel::reorder. Dropping a at 2
  // gives b, c, a, d, whereas reorder(0, 2) would give b, a, c, d; the matching gap is 3.
  EXPECT_EQ(view->dropIndex(), 2);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, start + QPoint(0, 2 * view->rowHeight()));
  settle();
  EXPECT_FALSE(view->isDragging());
  EXPECT_EQ(page->model().list(), (QStringList{"b", "c", "a", "d"}));
  EXPECT_EQ(top<AddDialog>(), nullptr) << "a drop is not a press";
}

TEST_F(InputPageTest, LongListsPaintOnlyTheRowsOnScreen) {
  QStringList rules;
  for (int i = 0; i < 20000; ++i) rules << QStringLiteral("DOMAIN-SUFFIX,host%1.example,DIRECT").arg(i);
  auto out = std::make_shared<Outcome<std::any>>();
  auto* page = open(new ListInputPage(QStringLiteral("Rules"), rules), out);
  InputListView* view = page->view();
  view->viewport()->repaint();
  // The added 1 stands for a row cut off at the edge, and the checks allow three more. A viewport
  // of 500 pixels with rows of 60 would give 8 + 1 = 9 and accept up to 12 painted rows, however
  // long the list is.
  const int onScreen = view->viewport()->height() / view->rowHeight() + 1;
  EXPECT_GT(view->lastPaintedRows(), 0);
  EXPECT_LE(view->lastPaintedRows(), onScreen + 3);
  // At the far end the paint count must stay as small, and the last row's rectangle must map back
  // to its own index.
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  view->viewport()->repaint();
  EXPECT_LE(view->lastPaintedRows(), onScreen + 3);
  EXPECT_EQ(view->indexAt(view->rowRect(19999).center()), 19999);
}

}  // namespace
