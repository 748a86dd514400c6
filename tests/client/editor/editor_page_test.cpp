// The editor page as its owners use it: the save button, the read-only
// viewer, the find panel, the selection toolbar, a file import and the close
// checks of the scripts page.

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <QTemporaryDir>

#include "editor/editor_fixture.h"
#include "common/detached.h"
#include "common/picker.h"
#include "pages/editor/editor_page.h"
#include "pages/editor/find_controller.h"
#include "pages/editor/find_panel.h"
#include "providers/settings_cells.h"
#include "views/config/scripts_view.h"
#include "widget_parts/fixture.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/setting/compact_buttons.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_dialogs.h"

namespace {

class OpenFileAnswer final : public PickerDialogs {
 public:
  explicit OpenFileAnswer(QString path) : path_(std::move(path)) {}
  std::optional<QString> openFile(const QString&) override { return path_; }
  std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QImage> pickImage(const QString&) override { return std::nullopt; }

 private:
  QString path_;
};

class EditorPageTest : public EditorPartsTest {
 protected:
  void TearDown() override {
    picker().setDialogs(nullptr);
    EditorPartsTest::TearDown();
    scriptsProvider().set(savedScripts_);
  }

  // Settles first so that a dialog just asked for is on the top route before its buttons are
  // looked up. It returns right after the click, because the click may close the dialog and the
  // list of buttons must not be walked further. FAIL ends only this helper; the calling test runs
  // on.
  void answer(const QString& text) {
    settle();
    for (auto* button : navigator->topRoute()->frame()->findChildren<TextButton*>()) {
      if (button->text() == text) {
        click(button);
        settle();
        return;
      }
    }
    FAIL() << "no button " << text.toStdString();
  }

  // Puts label and enabled state into one string, so a single comparison covers order, wording and
  // state: a disabled undo reads "undo (off)".
  static std::vector<QString> labels(const std::vector<PopupMenuItemData>& items) {
    std::vector<QString> out;
    for (const auto& item : items) out.push_back(item.label + (item.isEnabled() ? "" : " (off)"));
    return out;
  }

  // Copied when the fixture is built, which GoogleTest does anew for each test before its body
  // runs, so it holds the list from before the test's own set().
  std::vector<Script> savedScripts_ = scriptsProvider().value();
};

TEST_F(EditorPageTest, SaveFollowsTextAndTitleAndAFileImportIsOneUndoStep) {
  int saves = 0;
  EditorPage* page = open({.title = QStringLiteral("t"),
                           .content = QStringLiteral("a: 1\n"),
                           .languages = {Language::yaml},
                           .titleEditable = true,
                           .supportRemoteDownload = true,
                           .onSave = [&saves](QWidget*, const QString&, const QString&) { ++saves; }});
  if (!page->editor()) return;
  EXPECT_FALSE(page->saveButton()->isEnabled());
  // Offset 5 is the end of "a: 1\n", which is five characters long.
  page->editor()->setSelection(5, 5);
  page->editor()->replaceText("a: 1\nb");
  EXPECT_TRUE(QTest::qWaitFor([page] { return page->saveButton()->isEnabled(); }, 5000));
  page->editor()->undo();
  EXPECT_FALSE(page->saveButton()->isEnabled()) << "back to the text it was given";
  page->titleField()->setText(QStringLiteral("t2"));
  EXPECT_TRUE(page->saveButton()->isEnabled());
  // The title given has 42 characters; the page keeps 20 of them.
  page->titleField()->setText(QStringLiteral("a title much longer than twenty characters"));
  EXPECT_EQ(page->currentTitle().size(), 20);
  // The text is back to what was given, so this save rests on the changed title alone.
  click(page->saveButton());
  // The text is decoded away from the window, then handed over once.
  EXPECT_TRUE(QTest::qWaitFor([&saves] { return saves == 1; }, 5000));
  EXPECT_EQ(saves, 1);

  // A UTF-8 file replaces the whole text; one undo brings the old text back.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("in.yaml"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("# 中文注释\nc: 3\n").toUtf8());
  // Closing flushes the buffered bytes to disk; the import opens the same path by itself and would
  // otherwise find the file still empty.
  file.close();
  picker().setDialogs(std::make_unique<OpenFileAnswer>(path));
  runDetached(page->importFromFile(), QStringLiteral("import"));
  EXPECT_TRUE(QTest::qWaitFor([page] { return page->text() == QStringLiteral("# 中文注释\nc: 3\n"); }, 5000));
  page->editor()->undo();
  EXPECT_EQ(page->text(), QStringLiteral("a: 1\n"));
  // Undo is off because the first edit was undone before and the import has now been undone too;
  // redo is on because the import can be made again.
  EXPECT_EQ(labels(page->menuItems()),
            (std::vector<QString>{QStringLiteral("Search"), QStringLiteral("undo (off)"), QStringLiteral("redo"),
                                  QStringLiteral("External fetch")}));
}

TEST_F(EditorPageTest, AReadOnlyPageOffersNoSavingNoImportAndNoPasteOrCut) {
  // No onSave is given, and that makes the page read-only. Remote download is asked for all the
  // same, to show that the menu then leaves "External fetch" out.
  EditorPage* page = open({.title = QStringLiteral("p"), .content = QStringLiteral("a: 1\nb: 2\n"),
                           .languages = {Language::yaml}, .supportRemoteDownload = true});
  if (!page->editor()) return;
  EXPECT_TRUE(page->readOnly());
  EXPECT_EQ(page->saveButton(), nullptr);
  EXPECT_EQ(page->editor()->widget()->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(page->titleField()->isEnabled());
  EXPECT_EQ(labels(page->menuItems()), (std::vector<QString>{QStringLiteral("Search"), QStringLiteral("undo (off)"),
                                                             QStringLiteral("redo (off)")}));
  // Without a selection there is nothing to offer; with one only copying and selecting all.
  page->showTextMenu({10, 10});
  EXPECT_EQ(page->textMenu(), nullptr);
  // Offsets 0 to 4 cover "a: 1", the first line without its line break.
  page->editor()->setSelection(0, 4);
  page->showTextMenu({10, 10});
  ASSERT_NE(page->textMenu(), nullptr);
  std::vector<QString> entries;
  for (auto* button : page->textMenu()->findChildren<TextButton*>()) entries.push_back(button->text());
  EXPECT_EQ(entries, (std::vector<QString>{QStringLiteral("Copy"), QStringLiteral("Select all")}));
}

TEST_F(EditorPageTest, TheFindPanelCountsMatchesAndHasTheHeightOfItsLayout) {
  EditorPage* page = open({.content = QStringLiteral("x = 1\nx = 2\nx = 3\n"),
                           .onSave = [](QWidget*, const QString&, const QString&) {}});
  FindPanel* panel = page->findPanel();
  // The height is handed over while the panel is closed, so it must count as 0 until open() and as
  // 52 + 8 = 60 after it.
  panel->setMobile(false, 52 + 8);
  EXPECT_EQ(panel->preferredHeight(), 0);
  page->findController()->open();
  EXPECT_EQ(panel->preferredHeight(), 60);
  // The search runs away from the window: the panel counts once it has ended.
  const auto counted = [panel](const QString& text) {
    return QTest::qWaitFor([panel, &text] { return panel->resultLabel()->text() == text; }, 20000);
  };
  page->findController()->setQuery(QStringLiteral("nothing"));
  EXPECT_TRUE(counted(QStringLiteral("none")));
  EXPECT_FALSE(panel->nextButton()->isEnabled());
  page->findController()->setQuery(QStringLiteral("x"));
  EXPECT_FALSE(panel->nextButton()->isEnabled()) << "no match to move to before the search has ended";
  EXPECT_TRUE(counted(QStringLiteral("1/3")));
  // Moving between known matches needs no new search, so the label is read without waiting.
  page->findController()->next();
  EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("2/3"));
  EXPECT_TRUE(panel->previousButton()->isEnabled());
  // The layout changes while the panel is open, and the new height, 104 + 8 = 112, applies at
  // once.
  panel->setMobile(true, 104 + 8);
  EXPECT_EQ(panel->preferredHeight(), 112);
  page->findController()->close();
  EXPECT_EQ(panel->preferredHeight(), 0);
}

// The scripts page's close check: unchanged closes, dismissal keeps the text,
// Cancel drops it, Confirm on a nameless new script asks for a name.
TEST_F(EditorPageTest, TheScriptCloseCheckOnlyDropsChangesOnAnExplicitCancel) {
  // Starts from an empty list, so that the check for an empty list at the end proves nothing was
  // stored.
  scriptsProvider().set({});
  auto* scripts = new ScriptsView();
  setRoot(scripts);
  EditorPage* editor = scripts->openEditor();
  settle();
  // Starts a close check against an empty title and the text "T", and returns while a question may
  // still be open. The coroutine lambda captures nothing and takes its values as parameters: these
  // are kept in the coroutine's frame, whereas captures would die with the temporary lambda. The
  // outcome is shared, so it lives as long as either side needs it.
  auto closeWith = [&](const QString& title, const QString& text) {
    auto out = std::make_shared<Outcome<bool>>();
    runDetached(
        [](QCoro::Task<bool> check, std::shared_ptr<Outcome<bool>> o) -> QCoro::Task<> {
          o->value = co_await std::move(check);
          o->finished = true;
        }(scripts->checkClose(editor, std::nullopt, QString(), QStringLiteral("T"), title, text), out),
        QStringLiteral("close"));
    return out;
  };
  // Title and text equal the starting ones, so the check ends without a question and its outcome
  // is read without settling.
  auto unchanged = closeWith(QString(), QStringLiteral("T"));
  EXPECT_TRUE(unchanged->finished && unchanged->value == true);

  auto dismissed = closeWith(QString(), QStringLiteral("T2"));
  settle();
  navigator->handleBack();  // dismisses the question
  settle();
  EXPECT_TRUE(dismissed->finished && dismissed->value == false);

  auto cancelled = closeWith(QString(), QStringLiteral("T2"));
  answer(QStringLiteral("Cancel"));
  EXPECT_TRUE(cancelled->finished && cancelled->value == true);

  auto confirmed = closeWith(QString(), QStringLiteral("T2"));
  answer(QStringLiteral("Confirm"));
  EXPECT_TRUE(confirmed->finished && confirmed->value == false) << "the save runs and the editor stays for now";
  EXPECT_NE(top<InputDialog>(), nullptr) << "a nameless script asks for a name";
  answer(QStringLiteral("Submit"));  // empty: refused, the dialog stays
  EXPECT_NE(top<InputDialog>(), nullptr);
  // Leaves the name dialog without a name, which must end the save and not the editor.
  navigator->handleBack();
  settle();
  EXPECT_TRUE(scriptsProvider().value().empty()) << "nothing stored";
  EXPECT_EQ(Navigator::routeOf(editor), navigator->topRoute()) << "the editor stays open";
}

// Choosing a script marks it in place: every row stays, with the keyboard on
// the one used; a renamed script gets a new row, the others keep theirs.
TEST_F(EditorPageTest, ChoosingAScriptMarksItsRowInPlace) {
  Script a = Script::create(QStringLiteral("a"), QStringLiteral("1"));
  Script b = Script::create(QStringLiteral("b"), QStringLiteral("2"));
  scriptsProvider().set({a, b});
  auto* scripts = new ScriptsView();
  setRoot(scripts);
  // Qt gives keyboard focus only within the active window, so without this the hasFocus check
  // below could not hold.
  QApplication::setActiveWindow(navigator.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
  settle();
  // A QPointer turns null when its widget is destroyed, so testing both again after the choice
  // shows whether the rows survived it.
  QPointer<CommonSelectedListItem> rowA(qobject_cast<CommonSelectedListItem*>(scripts->rowOf(a.id)));
  QPointer<CommonSelectedListItem> rowB(qobject_cast<CommonSelectedListItem*>(scripts->rowOf(b.id)));
  ASSERT_TRUE(rowA && rowB);
  rowB->card()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(rowB->card(), Qt::Key_Space);
  settle();
  ASSERT_TRUE(rowA && rowB) << "a row was built anew";
  EXPECT_TRUE(rowB->card()->hasFocus());
  EXPECT_TRUE(rowB->card()->isSelected());
  EXPECT_FALSE(rowA->card()->isSelected());
  EXPECT_TRUE(scripts->deleteButton()->isVisible());

  // Only the label changes; the id stays, so rowOf still finds the script and the choice can carry
  // over to its new row.
  b.label = QStringLiteral("b2");
  scriptsProvider().set({a, b});
  settle();
  EXPECT_TRUE(rowA);
  EXPECT_EQ(scripts->rowOf(a.id), rowA.data());
  auto* renamed = qobject_cast<CommonSelectedListItem*>(scripts->rowOf(b.id));
  ASSERT_NE(renamed, nullptr);
  // Holds whether the old row is already destroyed, leaving rowB null, or still waits to be, as
  // the new row is neither.
  EXPECT_NE(renamed, rowB.data());
  EXPECT_TRUE(renamed->card()->isSelected()) << "the renamed script is still the chosen one";
}

}  // namespace
