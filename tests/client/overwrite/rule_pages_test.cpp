// The added-rules page, the override page and the rule dialog, driven as a
// user would: dialogs answered through their own buttons.

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include "common/detached.h"
#include "features/overwrite/overwrite_view.h"
#include "features/overwrite/rule_widgets.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "widgets/list/controls.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "views/config/added_rules_view.h"
#include "widget_parts/fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/selectable_card_list.h"
#include "widgets/paint/snapshot.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/setting/setting_cards.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/theme/theme.h"

namespace {

Rule rule(const QString& id, const QString& line) { return Rule{.id = id, .value = line}; }

// Takes the rule lines only, so a comparison through it ignores ids.
std::vector<QString> lines(const std::vector<Rule>& rules) {
  std::vector<QString> out;
  for (const auto& r : rules) out.push_back(r.value);
  return out;
}

// Runs the pages on the app-wide rule and profile providers. Both are saved before a test and put
// back after it, because what a test sets there would otherwise reach the next one. Every test
// starts with the global rules a, b and c in that order.
class RulePagesTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    savedRules_ = rulesProvider().value();
    savedProfiles_ = profilesProvider().value();
    rulesProvider().set({rule(QStringLiteral("a"), QStringLiteral("DOMAIN,a.example,DIRECT")),
                          rule(QStringLiteral("b"), QStringLiteral("DOMAIN,b.example,DIRECT")),
                          rule(QStringLiteral("c"), QStringLiteral("DOMAIN,c.example,DIRECT"))});
  }
  void TearDown() override {
    PartsTest::TearDown();
    rulesProvider().set(savedRules_);
    profilesProvider().set(savedProfiles_);
  }

  // The open rule dialog, filled with `content` and confirmed.
  void confirmRuleDialog(const QString& content) {
    // The dialog is opened by a task running on its own, so pending work is let through before
    // looking for it. A failed ASSERT here leaves only this helper; the calling test goes on.
    settle();
    auto* dialog = top<AddOrEditRuleDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->contentField()->setText(content);
    click(dialog->confirmButton());
    settle();
  }

  // Presses the message dialog's button with `text`.
  void answer(const QString& text) {
    settle();
    Route* route = navigator->topRoute();
    ASSERT_NE(route, nullptr);
    // Searches only the topmost route, so a button with the same text on the page beneath is not
    // pressed. The text must match exactly, in the language currently loaded.
    for (auto* button : route->frame()->findChildren<TextButton*>()) {
      if (button->text() == text) {
        click(button);
        settle();
        // Stops right after the press: the click can close the dialog and take the remaining
        // buttons of the list with it.
        return;
      }
    }
    FAIL() << "no button " << text.toStdString();
  }

  std::vector<Rule> savedRules_;
  std::vector<Profile> savedProfiles_;
};

TEST_F(RulePagesTest, AddedRulesAddFirstEditInPlaceSelectDeleteResetAndBack) {
  auto* view = new AddedRulesView();
  setRoot(view);
  EXPECT_FALSE(view->resetButton()->isVisible());

  // The task ends only after its dialog has been answered, so it is started without waiting and
  // the next line plays the user.
  runDetached(view->add(), QStringLiteral("add"));
  confirmRuleDialog(QStringLiteral("new.example"));
  // Three seeded rules and the new one. It stands in front, which moves a, b and c to the indexes
  // 1, 2 and 3.
  ASSERT_EQ(rulesProvider().value().size(), 4u);
  EXPECT_EQ(rulesProvider().value().front().value, QStringLiteral("DOMAIN,new.example,DIRECT"));
  EXPECT_TRUE(view->resetButton()->isVisible()) << "the list differs from the one at opening";

  // This is rule "b", pushed from index 1 to 2 by the rule just added. It is copied, so its id can
  // still be compared after the list has changed.
  const Rule second = rulesProvider().value()[2];
  runDetached(view->edit(second), QStringLiteral("edit"));
  confirmRuleDialog(QStringLiteral("b2.example"));
  EXPECT_EQ(rulesProvider().value()[2].id, second.id) << "an edited rule keeps its id and place";
  EXPECT_EQ(rulesProvider().value()[2].value, QStringLiteral("DOMAIN,b2.example,DIRECT"));

  // Select all toggles; the selection swaps the actions.
  view->selectAll();
  // The selection is kept in a provider under the view's key and not in the list of rules, so it
  // is read from there.
  EXPECT_EQ(selectedItemsProvider(view->selectionKey()).value().size(), 4u);
  EXPECT_TRUE(view->deleteButton()->isVisible());
  EXPECT_FALSE(view->addButton()->isVisible());
  EXPECT_FALSE(view->resetButton()->isVisible()) << "no reset while selecting";
  view->selectAll();
  EXPECT_TRUE(selectedItemsProvider(view->selectionKey()).value().empty());

  // Delete asks first; Cancel keeps everything.
  view->toggleSelected(QStringLiteral("a"));
  runDetached(view->deleteSelected(), QStringLiteral("delete"));
  answer(QStringLiteral("Cancel"));
  EXPECT_EQ(rulesProvider().value().size(), 4u);
  runDetached(view->deleteSelected(), QStringLiteral("delete"));
  answer(QStringLiteral("Confirm"));
  // Of the four rules, "a" is gone and the new one, the edited b and c remain. The selection is
  // emptied along with the deletion, so no id of a deleted rule stays selected.
  EXPECT_EQ(rulesProvider().value().size(), 3u);
  EXPECT_TRUE(selectedItemsProvider(view->selectionKey()).value().empty());

  // Reset restores the list at opening.
  runDetached(view->reset(), QStringLiteral("reset"));
  answer(QStringLiteral("Confirm"));
  // One reset undoes the addition, the edit and the deletion together, back to the three lines
  // seeded in SetUp.
  EXPECT_EQ(lines(rulesProvider().value()), lines(view->originRules()));
  EXPECT_FALSE(view->resetButton()->isVisible());

  // Back empties a selection first.
  view->toggleSelected(QStringLiteral("b"));
  // False means that the back press was used up by clearing the selection and the page stays. With
  // nothing selected the next press returns true and the page may close.
  EXPECT_FALSE(view->handleBack());
  EXPECT_TRUE(selectedItemsProvider(view->selectionKey()).value().empty());
  EXPECT_TRUE(view->handleBack());
}

TEST_F(RulePagesTest, TheRuleDialogKeepsFlagsOnlyForKindsThatTakeThemAndRefusesEmptyFields) {
  auto* root = new QWidget();
  setRoot(root);
  // Shared between the test and the running dialog task, so the test can look at any moment
  // whether the dialog has ended and with which rule.
  auto out = std::make_shared<Outcome<Rule>>();
  runDetached(keep(showRuleDialog(root, rule(QStringLiteral("g"), QStringLiteral("GEOIP,CN,DIRECT,no-resolve"))),
                   out),
              QStringLiteral("dialog"));
  settle();
  auto* dialog = top<AddOrEditRuleDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->kindButton()->text(), QStringLiteral("GEOIP"));
  EXPECT_EQ(dialog->contentField()->text(), QStringLiteral("CN"));
  EXPECT_TRUE(dialog->noResolveCard()->isSelected());
  EXPECT_FALSE(dialog->sourceCard()->isSelected());

  // An empty content is refused under the field; the dialog stays.
  dialog->contentField()->setText(QString());
  click(dialog->confirmButton());
  settle();
  // Confirm was pressed, yet the task is still waiting: the refusal did not end the dialog with an
  // empty rule.
  EXPECT_FALSE(out->finished);
  EXPECT_EQ(dialog->contentField()->error(), QStringLiteral("Content cannot be empty"));

  dialog->contentField()->setText(QStringLiteral("CN"));
  // Source is switched on last but is written before no-resolve, which came with the rule. The id
  // "g" is kept, so the result stands for the same rule.
  click(dialog->sourceCard());
  click(dialog->confirmButton());
  settle();
  ASSERT_TRUE(out->finished && out->value);
  EXPECT_EQ(out->value->id, QStringLiteral("g"));
  EXPECT_EQ(out->value->value, QStringLiteral("GEOIP,CN,DIRECT,src,no-resolve"));
}

TEST_F(RulePagesTest, OverridesKeepEveryPartAcrossModesAndResetRestoresThemTogether) {
  Profile profile = Profile::normal(QStringLiteral("P"));
  profile.id = QStringLiteral("p1");
  // The profile starts in standard mode but already has a script chosen. That choice must survive
  // the edits and the mode changes below.
  profile.overwrite.scriptOverwrite.scriptId = QStringLiteral("s1");
  profilesProvider().set({profile});
  auto* view = new OverwriteView(QStringLiteral("p1"));
  setRoot(view);
  // Reads the provider anew and returns a copy on every call, so the checks see the stored state
  // of the moment and not an earlier one.
  auto overwrite = [] { return profilesProvider().value().front().overwrite; };
  EXPECT_FALSE(view->resetButton()->isVisible()) << "nothing changed yet";

  runDetached(view->standardContent()->add(), QStringLiteral("add"));
  confirmRuleDialog(QStringLiteral("x.example"));
  // The new rule's id is made by the dialog, so it has to be read from the stored profile.
  view->standardContent()->toggleSelected(overwrite().standardOverwrite.addedRules.front().id);
  EXPECT_FALSE(view->handleBack()) << "the first back empties the selection";
  EXPECT_TRUE(view->handleBack());

  // Switches the global rule "b" off for this profile only: its id goes into the profile's
  // disabledRuleIds while the shared rule list keeps all three.
  EditGlobalAddedRules global(QStringLiteral("p1"));
  global.toggle(QStringLiteral("b"));
  view->setType(OverwriteType::script);
  EXPECT_TRUE(view->handleBack()) << "script mode closes at once";
  view->setType(OverwriteType::standard);
  EXPECT_EQ(overwrite().standardOverwrite.addedRules.size(), 1u);
  EXPECT_EQ(overwrite().standardOverwrite.disabledRuleIds, std::vector<QString>{QStringLiteral("b")});
  EXPECT_EQ(overwrite().scriptOverwrite.scriptId, QStringLiteral("s1"));
  EXPECT_EQ(rulesProvider().value().size(), 3u) << "the global list itself never changes here";
  EXPECT_TRUE(view->resetButton()->isVisible());

  runDetached(view->reset(), QStringLiteral("reset"));
  answer(QStringLiteral("Confirm"));
  // Compares the whole value: the added rule and the disabled id are gone, and the script "s1"
  // from the start is still chosen.
  EXPECT_EQ(overwrite(), profile.overwrite);
  EXPECT_FALSE(view->resetButton()->isVisible());
}

// A rule's row is one Tab stop: the card takes the keyboard and Space turns
// the rule; its switch is no second stop for the same thing.
TEST_F(RulePagesTest, ARulesRowIsOneTabStopThatSpaceTurns) {
  // Records every call of the handler. One press of Space must give exactly one entry, and it is
  // false because the row starts switched on.
  std::vector<bool> turned;
  auto* item = new RuleStatusItem(true, rule(QStringLiteral("a"), QStringLiteral("DOMAIN,a.example,DIRECT")),
                                  [&](bool on) { turned.push_back(on); });
  setRoot(item);
  EXPECT_EQ(item->switchControl()->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(item->card()->focusPolicy() & Qt::TabFocus, 0);
  item->card()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(item->card(), Qt::Key_Space);
  EXPECT_EQ(turned, std::vector<bool>{false});
}

// 20,000 rows: only those on screen are painted; a long press and a drag move one.
TEST_F(RulePagesTest, TheRuleListPaintsOnlyWhatIsShownAndMovesARowByLongPressAndDrag) {
  std::vector<Rule> many;
  // The id is the row's starting index as text, so after the drag the ids show directly which row
  // went where.
  for (int i = 0; i < 20000; ++i) many.push_back(rule(QString::number(i), QStringLiteral("DOMAIN,%1.example,DIRECT").arg(i)));
  rulesProvider().set(many);
  auto* view = new AddedRulesView();
  setRoot(view);
  SelectableCardList* list = view->list()->list();
  (void)snapshot(view->scrollArea()->viewport());
  // Without this lower bound, a list that painted nothing at all would pass the limit below.
  EXPECT_GT(list->lastPaintedRows(), 0);
  EXPECT_LT(list->lastPaintedRows(), 40);

  // The first row dropped below the third lands third.
  const QPoint from = list->cardRect(0).center();
  QTest::mousePress(list, Qt::LeftButton, {}, from);
  // Holding the button still while the clock moves on is what starts the drag. A move sent before
  // that would not test the long press.
  frameClock().pump(600);
  ASSERT_TRUE(list->isDragging());
  // A move has no button of its own but reports the left one as held. The distance of two row
  // heights leads from the middle of the first row to the middle of the third.
  QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 2 * list->rowHeight())), QPointF(), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(list, &move);
  QTest::mouseRelease(list, Qt::LeftButton, {}, from + QPoint(0, 2 * list->rowHeight()));
  settle();
  // Rows 1 and 2 each moved up by one and row 0 took index 2, so the order now starts 1, 2, 0.
  EXPECT_EQ(rulesProvider().value()[0].id, QStringLiteral("1"));
  EXPECT_EQ(rulesProvider().value()[1].id, QStringLiteral("2"));
  EXPECT_EQ(rulesProvider().value()[2].id, QStringLiteral("0"));
}

}  // namespace

namespace {

// Whether `widget` is wholly inside `area` (both mapped to the navigator).
bool whollyInside(const QWidget* widget, const QWidget* area, const QWidget* top) {
  const QRect shown(widget->mapTo(top, QPoint()), widget->size());
  const QRect room(area->mapTo(top, QPoint()), area->size());
  return room.contains(shown);
}

// The rule dialog at the narrowest window and the largest text, in the
// language with the longest words: each option card shows its whole label
// (wrapped, never cut), inside the dialog; the target's drop-down arrow sits
// inside its field's outline, on its middle line.
TEST_F(RulePagesTest, TheRuleDialogShowsItsOptionsWholeAndTheArrowInItsField) {
  navigator->resize(380, 600);
  const struct {
    const char* language;
    double scale;
  } looks[] = {{"ru", 1.4}, {"ru", 1.0}, {"en", 1.4}, {"ja", 1.4}};
  for (const auto& look : looks) {
    SCOPED_TRACE(std::string(look.language) + " " + std::to_string(look.scale));
    // The names in the table above must match those of languages(). An unmatched name loads
    // nothing and leaves the previous language in place.
    for (const auto& language : language_sight::languages())
      if (language.name == std::string(look.language)) AppLocalizations::load(language.locale);
    // Language and text size are set before the page and the dialog are built, so both are laid
    // out with them from the start.
    theme().setTextScale(look.scale);
    auto* root = new QWidget();
    setRoot(root);
    runDetached(showRuleDialog(root, rule(QStringLiteral("g"), QStringLiteral("GEOIP,CN,DIRECT"))),
                QStringLiteral("dialog"));
    settle();
    auto* dialog = top<AddOrEditRuleDialog>();
    ASSERT_NE(dialog, nullptr);
    for (SettingTextCard* card : {dialog->sourceCard(), dialog->noResolveCard()}) {
      auto* label = card->findChild<QLabel*>();
      ASSERT_NE(label, nullptr);
      SCOPED_TRACE(label->text().toStdString());
      EXPECT_TRUE(card->isVisible());
      EXPECT_TRUE(whollyInside(card, dialog, navigator.get())) << "the card is cut by the dialog";
      EXPECT_TRUE(whollyInside(label, card, navigator.get())) << "the label is cut by its card";
      // Every line of the label, as it wraps at its width, has room.
      const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                             Qt::TextWordWrap, label->text());
      // Word wrapping does not break inside a word, so a single word wider than the label makes
      // this width exceed the label's. The height allowed above is only ample room; the result is
      // as tall as the wrapped lines need.
      EXPECT_LE(needed.width(), label->width());
      EXPECT_LE(needed.height(), label->height());
    }
    OutlinedTextField* field = dialog->targetField();
    QWidget* arrow = dialog->targetMenuButton();
    const QRect outline = field->frameRect();
    const QRect at(arrow->mapTo(field, QPoint()), arrow->size());
    EXPECT_TRUE(outline.contains(at)) << "the arrow stands outside its field";
    // One pixel of slack, because the middle of a QRect is a whole number: a height of 48 from 0
    // has its middle at 23, not 23.5.
    EXPECT_LE(std::abs(at.center().y() - outline.center().y()), 1) << "the arrow is off the field's middle";
    EXPECT_TRUE(whollyInside(field, dialog, navigator.get()));
    // Closes the dialog before the next round, which would otherwise find this one still open
    // beneath its own.
    navigator->popRoute(navigator->topRoute());
    settle();
  }
}

}  // namespace
