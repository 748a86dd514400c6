#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <memory>

#include "pages/editor/code_editor.h"

namespace {

using editor_runtime::CodeEditor;
using editor_runtime::CodeLanguage;

// Gives the editor a text and waits until it is shown.
void giveAndWait(CodeEditor* editor, const QString& text) {
  bool shown = false;
  editor->setText(text, [&shown] { shown = true; });
  ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown; }, 20000)) << "the text given never came";
}

// Replaces the editor's text and waits until the new text is shown.
void replaceAndWait(CodeEditor* editor, const QByteArray& utf8) {
  bool replaced = false;
  editor->replaceText(utf8, [&replaced] { replaced = true; });
  ASSERT_TRUE(QTest::qWaitFor([&replaced] { return replaced; }, 20000)) << "the import never ended";
}

// Presses the platform's own keys for `key` (undo, redo).
void press(QWidget* widget, QKeySequence::StandardKey key) {
  const QKeyCombination combination = QKeySequence::keyBindings(key).value(0)[0];
  QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

// The editor module loaded beside the tests, inside a window of its own.
class CodeEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    editor_ = createCodeEditor(window_.get());
    ASSERT_NE(editor_, nullptr) << "the editor module is not built beside the tests";
    editor_->widget()->resize(400, 300);
    editor_->setStyle(CodeLanguage::yaml, QFont(), atomOneLight());
  }

  std::unique_ptr<QWidget> window_;
  CodeEditor* editor_ = nullptr;
};

TEST_F(CodeEditorTest, AnImportIsOneStepThatUndoTakesBack) {
  giveAndWait(editor_, QStringLiteral("a: 1\n"));
  EXPECT_FALSE(editor_->canUndo()) << "the history starts with the given text";
  replaceAndWait(editor_, QStringLiteral("# 中文注释\nb: 2\nc: 3\n").toUtf8());
  EXPECT_EQ(editor_->text(), QStringLiteral("# 中文注释\nb: 2\nc: 3\n"));
  ASSERT_TRUE(editor_->canUndo());
  editor_->undo();
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n"));
  EXPECT_FALSE(editor_->canUndo());
  EXPECT_TRUE(editor_->canRedo());
  editor_->redo();
  EXPECT_EQ(editor_->text(), QStringLiteral("# 中文注释\nb: 2\nc: 3\n"));
}

// A long import is built away from the window and shown at once; nothing
// typed or undone gets in meanwhile, and it stays one step for undo and redo,
// by the menu's calls and by the keys alike. A change made after undoing it
// ends the redo.
TEST_F(CodeEditorTest, AnImportIsOneStepForUndoAndRedoByCallAndByKey) {
  giveAndWait(editor_, QStringLiteral("a: 1\n"));
  int changes = 0;
  editor_->setHandlers({.textChanged = [&changes] { ++changes; }});
  QByteArray text;
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "名前" + QByteArray::number(i) + ": value\n";
  bool replaced = false;
  editor_->replaceText(text, [&replaced] { replaced = true; });
  EXPECT_FALSE(replaced) << "told of an end before the text is shown";
  QTest::keyClick(editor_->widget(), Qt::Key_Z);
  editor_->undo();
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n")) << "something got in while the import ran";
  ASSERT_TRUE(QTest::qWaitFor([&replaced] { return replaced; }, 20000));
  EXPECT_EQ(editor_->text().toUtf8(), text);
  EXPECT_GE(changes, 1) << "the change is told";
  EXPECT_TRUE(editor_->isModified());
  ASSERT_TRUE(editor_->canUndo());
  editor_->undo();
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n"));
  EXPECT_FALSE(editor_->canUndo());
  ASSERT_TRUE(editor_->canRedo());
  press(editor_->widget(), QKeySequence::Redo);
  EXPECT_EQ(editor_->text().toUtf8(), text) << "the redo key brings the import back";
  // Typed into the imported text, the import's own steps undo first.
  editor_->setSelection(0, 0);
  QTest::keyClick(editor_->widget(), Qt::Key_X);
  EXPECT_EQ(editor_->text().toUtf8(), "x" + text);
  press(editor_->widget(), QKeySequence::Undo);
  EXPECT_EQ(editor_->text().toUtf8(), text);
  press(editor_->widget(), QKeySequence::Undo);
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n")) << "the undo key goes back across the import";
  // A change here ends what could be redone.
  QTest::keyClick(editor_->widget(), Qt::Key_B);
  EXPECT_FALSE(editor_->canRedo());
  editor_->redo();
  EXPECT_FALSE(editor_->text().toUtf8().contains("名前")) << "an import came back after a change";
  // The owner's new text starts the history again.
  giveAndWait(editor_, QStringLiteral("c: 3\n"));
  EXPECT_FALSE(editor_->canUndo());
  EXPECT_FALSE(editor_->canRedo());
  EXPECT_FALSE(editor_->isModified());
}

// A new import takes over from one under way (whose waiter hears that it
// ended), and an editor closed during an import still lets its waiter go on.
TEST_F(CodeEditorTest, AnImportUnderWayEndsWhenANewOneStartsOrTheEditorCloses) {
  const QByteArray longText(4 * 1024 * 1024, 'x');
  std::vector<QString> ended;
  giveAndWait(editor_, QStringLiteral("a: 1\n"));
  editor_->replaceText(longText, [&ended] { ended.push_back(QStringLiteral("first")); });
  editor_->replaceText("b: 2\n", [&ended] { ended.push_back(QStringLiteral("second")); });
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.size() == 2; }, 20000));
  EXPECT_EQ(ended, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
  EXPECT_EQ(editor_->text(), QStringLiteral("b: 2\n"));
  editor_->undo();
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n")) << "the import taken over left a step behind";

  editor_->replaceText(longText, [&ended] { ended.push_back(QStringLiteral("closed")); });
  window_.reset();
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.size() == 3; }, 20000));
  EXPECT_EQ(ended.back(), QStringLiteral("closed"));
}


// A text given is laid out away from the window too: until it is shown the
// editor takes no keys and offers no undo, its text is the one given and it is
// unchanged; an import asked for meanwhile follows it as a step of its own,
// and a text given over an import under way ends that import.
TEST_F(CodeEditorTest, AGivenTextIsLaidOutAwayFromTheWindowAndAnImportFollowsIt) {
  QString longText;
  for (int i = 0; longText.size() < 4 * 1024 * 1024; ++i) longText += QStringLiteral("名前%1: value\n").arg(i);
  std::vector<QString> ended;
  editor_->setText(longText, [&ended] { ended.push_back(QStringLiteral("given")); });
  EXPECT_EQ(editor_->text(), longText);
  EXPECT_FALSE(editor_->isModified());
  QTest::keyClick(editor_->widget(), Qt::Key_Z);
  EXPECT_FALSE(editor_->canUndo());
  editor_->replaceText("b: 2\n", [&ended] { ended.push_back(QStringLiteral("import")); });
  EXPECT_EQ(editor_->text(), longText) << "the import came before the text given";
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.size() == 2; }, 20000));
  EXPECT_EQ(ended, (std::vector<QString>{QStringLiteral("given"), QStringLiteral("import")}));
  EXPECT_EQ(editor_->text(), QStringLiteral("b: 2\n"));
  EXPECT_TRUE(editor_->isModified());
  editor_->undo();
  EXPECT_TRUE(editor_->text() == longText) << "the undo did not lead back to the text given";
  EXPECT_FALSE(editor_->isModified());
  EXPECT_FALSE(editor_->canUndo());

  ended.clear();
  editor_->replaceText(longText.toUtf8(), [&ended] { ended.push_back(QStringLiteral("import")); });
  editor_->setText(QStringLiteral("c: 3\n"), [&ended] { ended.push_back(QStringLiteral("given")); });
  ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.size() == 2; }, 20000));
  EXPECT_EQ(ended, (std::vector<QString>{QStringLiteral("import"), QStringLiteral("given")}));
  EXPECT_EQ(editor_->text(), QStringLiteral("c: 3\n"));
  EXPECT_FALSE(editor_->canUndo()) << "the import taken over left a step behind";
}

// A text given or imported keeps room to type in: keystrokes well past a few
// (where the editor once had to move the whole text) land where they are typed,
// in a long text as in a short one, and undo takes each back to the text given.
TEST_F(CodeEditorTest, ManyKeystrokesInAGivenOrImportedTextLandWhereTyped) {
  QString longText;
  for (int i = 0; longText.size() < 256 * 1024; ++i) longText += QStringLiteral("名前%1: value\n").arg(i);
  const struct {
    const char* name;
    QString text;
    bool imported;
  } cases[] = {{"a short text given", QStringLiteral("a: 1\n"), false},
               {"a long text given", longText, false},
               {"a long text imported", longText, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.imported) {
      giveAndWait(editor_, QStringLiteral("x: 0\n"));
      replaceAndWait(editor_, c.text.toUtf8());
    } else {
      giveAndWait(editor_, c.text);
    }
    editor_->widget()->setFocus();
    QString expected = c.text;
    const int middle = static_cast<int>(c.text.indexOf(QLatin1Char('\n'), c.text.size() / 2) + 1);
    for (const int at : {0, middle}) {
      editor_->setSelection(at, at);
      QTest::keyClicks(editor_->widget(), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
      expected.insert(at, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
    }
    EXPECT_EQ(editor_->text(), expected);
    EXPECT_TRUE(editor_->isModified());
    while (editor_->text() != c.text && editor_->canUndo()) editor_->undo();
    EXPECT_EQ(editor_->text(), c.text);
    EXPECT_EQ(editor_->isModified(), c.imported) << "only the import itself is left to undo";
  }
}

// The change check compares with the given text inside the editor: an edit
// that brings the text back to it is no change, whatever the history says.
TEST_F(CodeEditorTest, TheChangeCheckComparesWithTheGivenText) {
  giveAndWait(editor_, QStringLiteral("名前: a\n"));
  EXPECT_FALSE(editor_->isModified());
  const int end = static_cast<int>(QStringLiteral("名前: a").size());
  struct Step {
    const char* what;
    int from;
    int to;
    const char* typed;
    bool modified;
  };
  const std::vector<Step> steps = {
      {"a character typed", end, end, "b", true},
      {"and deleted again", end, end + 1, "", false},
      {"one character replaced by another", end - 1, end, "z", true},
      {"and put back", end - 1, end, "a", false},
      {"a wide character for a narrow one", end - 1, end, "字", true},
  };
  for (const auto& step : steps) {
    editor_->setSelection(step.from, step.to);
    for (const QChar c : QString::fromUtf8(step.typed)) {
      // As the keyboard types it (QTest only makes ASCII keys).
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(editor_->widget(), &press);
    }
    if (*step.typed == '\0') QTest::keyClick(editor_->widget(), Qt::Key_Delete);
    EXPECT_EQ(editor_->isModified(), step.modified) << step.what << ": " << editor_->text().toStdString();
  }
  while (editor_->canUndo()) editor_->undo();
  EXPECT_FALSE(editor_->isModified()) << "undone back to the given text";
  replaceAndWait(editor_, "x");
  EXPECT_TRUE(editor_->isModified());
  editor_->undo();
  EXPECT_FALSE(editor_->isModified()) << "the import undone";
}

// An imported text is shown as the same text given: coloured by its language,
// its wide characters whole, its lines numbered, with the same marks beside them.
TEST_F(CodeEditorTest, AnImportedTextLooksAndSelectsAsAGivenOne) {
  const QString text = QStringLiteral("# 注释\nname: 名前 😀\nports:\n  - 443\n  - 8443\n");
  window_->resize(400, 300);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const auto shown = [this] {
    QApplication::processEvents();
    return editor_->widget()->grab().toImage();
  };
  giveAndWait(editor_, text);
  const QImage given = shown();
  giveAndWait(editor_, QStringLiteral("x: 0\n"));
  replaceAndWait(editor_, text.toUtf8());
  const QImage imported = shown();
  EXPECT_EQ(imported, given) << "the imported text is drawn otherwise than the same text given";
  int commentPixels = 0;
  for (int y = 0; y < imported.height(); ++y) {
    for (int x = 0; x < imported.width(); ++x) commentPixels += imported.pixelColor(x, y) == atomOneLight().comment;
  }
  EXPECT_GT(commentPixels, 0) << "the comment is not coloured";
  const int at = static_cast<int>(text.indexOf(QStringLiteral("8443")));
  editor_->setSelection(at, at + 4);
  EXPECT_EQ(editor_->selectedText(), QStringLiteral("8443"));
  EXPECT_EQ(editor_->selection(), std::make_pair(at, at + 4));
}

TEST_F(CodeEditorTest, SelectionsCountUtf16UnitsAcrossWideCharacters) {
  const QString text = QStringLiteral("名前: 😀 proxy\nproxy: 2");
  giveAndWait(editor_, text);
  const int start = static_cast<int>(text.indexOf(QStringLiteral("proxy")));
  editor_->setSelection(start, start + 5);
  EXPECT_EQ(editor_->selection(), std::make_pair(start, start + 5));
  EXPECT_EQ(editor_->selectedText(), QStringLiteral("proxy"));
  EXPECT_LT(editor_->selectionStartRect().x(), editor_->selectionEndRect().x());
}

TEST_F(CodeEditorTest, ClipboardOperationsAndReadOnly) {
  giveAndWait(editor_, QStringLiteral("key: value"));
  editor_->setSelection(5, 10);
  editor_->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("value"));
  editor_->cut();
  EXPECT_EQ(editor_->text(), QStringLiteral("key: "));
  editor_->paste();
  EXPECT_EQ(editor_->text(), QStringLiteral("key: value"));

  editor_->setReadOnly(true);
  editor_->selectAll();
  editor_->cut();
  replaceAndWait(editor_, "other");
  EXPECT_EQ(editor_->text(), QStringLiteral("key: value")) << "a read-only text never changes";
  giveAndWait(editor_, QStringLiteral("given: again"));
  EXPECT_EQ(editor_->text(), QStringLiteral("given: again")) << "its owner can still give it a text";
}

TEST_F(CodeEditorTest, TellsAboutEveryChange) {
  int texts = 0;
  int selections = 0;
  editor_->setHandlers({.textChanged = [&] { ++texts; }, .selectionChanged = [&] { ++selections; }});
  giveAndWait(editor_, QStringLiteral("x"));
  replaceAndWait(editor_, "y");
  editor_->selectAll();
  EXPECT_GE(texts, 2);
  EXPECT_GE(selections, 1);
}

}  // namespace
