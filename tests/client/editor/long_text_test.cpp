// A long text in the editor, typed anywhere: keys land where they are typed,
// the change check follows the edits both ways, the input method hears about
// the cursor's line only, Ctrl+End reaches the end, and a save hands over
// the whole text.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QInputMethodQueryEvent>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <memory>

#include "pages/editor/code_editor.h"
#include "pages/editor/editor_page.h"
#include "widget_parts/fixture.h"

namespace {

using editor_runtime::CodeEditor;
using editor_runtime::CodeLanguage;

// A few megabytes of YAML without a blank line (one paragraph), each line its
// own: a line's text tells where it stands. Non-ASCII names make UTF-16 and
// byte positions differ.
QString manyLines() {
  static const QString text = [] {
    QString made;
    for (int i = 0; made.size() < 3 * 1024 * 1024; ++i) made += QStringLiteral("名前%1: value %1\n").arg(i);
    return made;
  }();
  return text;
}

void pressStandard(QWidget* widget, QKeySequence::StandardKey key) {
  const QKeyCombination combination = QKeySequence::keyBindings(key).value(0)[0];
  QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

class LongTextEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(500, 400);
    editor_ = createCodeEditor(window_.get());
    ASSERT_NE(editor_, nullptr) << "the editor module is not built beside the tests";
    editor_->widget()->resize(500, 400);
    editor_->setStyle(CodeLanguage::yaml, QFont(), atomOneLight());
    window_->show();
    bool shown = false;
    editor_->setText(manyLines(), [&shown] { shown = true; });
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown; }, 60000)) << "the text given never came";
    editor_->widget()->setFocus();
  }

  [[nodiscard]] QWidget* view() const { return editor_->widget(); }

  std::unique_ptr<QWidget> window_;
  CodeEditor* editor_ = nullptr;
};

// Each case: where the cursor stands (UTF-16 position) before two keys.
struct Place {
  const char* name;
  int position;
};

TEST_F(LongTextEditorTest, KeysLandWhereTypedAndTheChangeCheckFollowsThemBothWays) {
  const QString given = manyLines();
  // A line start in the middle (so the keys start a name), and the very end.
  const int middle = static_cast<int>(given.indexOf(QLatin1Char('\n'), given.size() / 2)) + 1;
  for (const Place& place : {Place{"start", 0}, Place{"middle", middle}, Place{"end", static_cast<int>(given.size())}}) {
    SCOPED_TRACE(place.name);
    editor_->setSelection(place.position, place.position);
    QTest::keyClick(view(), Qt::Key_X);
    QTest::keyClick(view(), Qt::Key_Y);
    QString expected = given;
    expected.insert(place.position, QStringLiteral("xy"));
    EXPECT_EQ(editor_->text(), expected) << "the keys land where the cursor stood";
    EXPECT_TRUE(editor_->isModified());
    QTest::keyClick(view(), Qt::Key_Backspace);
    QTest::keyClick(view(), Qt::Key_Backspace);
    EXPECT_EQ(editor_->text(), given);
    EXPECT_FALSE(editor_->isModified()) << "typed and deleted back to the given text";
    if (place.position < given.size()) {
      // One character typed over: as long as the given text, not the same.
      editor_->setSelection(place.position, place.position + 1);
      QTest::keyClick(view(), Qt::Key_Q);
      EXPECT_EQ(editor_->text().size(), given.size());
      EXPECT_TRUE(editor_->isModified()) << "as long as the given text, one character replaced";
      editor_->undo();
      EXPECT_EQ(editor_->text(), given);
      EXPECT_FALSE(editor_->isModified()) << "undone back to the given text";
    }
  }
  // Undone step by step back to the given text.
  while (editor_->canUndo()) editor_->undo();
  EXPECT_EQ(editor_->text(), given);
  EXPECT_FALSE(editor_->isModified());
  editor_->redo();
  EXPECT_TRUE(editor_->isModified());
}

TEST_F(LongTextEditorTest, TheInputMethodHearsOfTheCursorsLineOnly) {
  const QString given = manyLines();
  const int lineStart = static_cast<int>(given.indexOf(QStringLiteral("名前5000:")));
  ASSERT_GT(lineStart, 0);
  const QString line = QStringLiteral("名前5000: value 5000");
  // The cursor after "名前50".
  editor_->setSelection(lineStart + 4, lineStart + 4);
  QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                               Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor);
  QCoreApplication::sendEvent(view(), &query);
  EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), line) << "the line, not the paragraph (the whole text)";
  EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 4);
  EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 4);
  EXPECT_EQ(query.value(Qt::ImTextBeforeCursor).toString(), QStringLiteral("名前50"));
  EXPECT_EQ(query.value(Qt::ImTextAfterCursor).toString(), QStringLiteral("00: value 5000"));
}

// Assistive technology reads the text in UTF-16 offsets of the whole text: the
// cursor's offset, the line around it, a piece by its offsets.
TEST_F(LongTextEditorTest, AssistiveTechnologyReadsTheCursorAndItsLine) {
  const QString given = manyLines();
  const int lineStart = static_cast<int>(given.indexOf(QStringLiteral("名前70000:")));
  ASSERT_GT(lineStart, 0);
  editor_->setSelection(lineStart + 3, lineStart + 3);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view());
  ASSERT_NE(accessible, nullptr);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->cursorPosition(), lineStart + 3);
  EXPECT_EQ(text->characterCount(), given.size());
  int start = 0;
  int end = 0;
  EXPECT_EQ(text->textAtOffset(lineStart + 3, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("名前70000: value 70000\n"));
  EXPECT_EQ(start, lineStart);
  EXPECT_EQ(end, lineStart + 21);
  EXPECT_EQ(text->text(lineStart, lineStart + 7), QStringLiteral("名前70000"));
  text->setCursorPosition(lineStart + 9);
  EXPECT_EQ(editor_->selection().first, lineStart + 9);
}

TEST_F(LongTextEditorTest, CtrlEndShowsTheEndAndUndoAfterTypingThereGivesTheTextBack) {
  const QString given = manyLines();
  pressStandard(view(), QKeySequence::MoveToEndOfDocument);
  const auto cursor = editor_->selection();
  EXPECT_EQ(cursor.first, given.size());
  EXPECT_EQ(cursor.second, given.size());
  EXPECT_TRUE(view()->rect().contains(editor_->selectionEndRect().center())) << "the end is in view";
  QTest::keyClick(view(), Qt::Key_A);
  EXPECT_EQ(editor_->text(), given + QLatin1Char('a'));
  pressStandard(view(), QKeySequence::Undo);
  EXPECT_EQ(editor_->text(), given);
  EXPECT_FALSE(editor_->isModified());
  pressStandard(view(), QKeySequence::Redo);
  EXPECT_EQ(editor_->text(), given + QLatin1Char('a'));
}

class LongTextPageTest : public PartsTest {};

TEST_F(LongTextPageTest, ASaveHandsOverTheWholeTextAsTyped) {
  std::vector<QString> saved;
  auto* page = new EditorPage({.title = QStringLiteral("long"),
                               .content = manyLines(),
                               .languages = {Language::javaScript},
                               .onSave = [&saved](QWidget*, const QString&, const QString& text) { saved.push_back(text); }});
  setRoot(page);
  settle();
  ASSERT_NE(page->editor(), nullptr) << "the editor module is not built beside the tests";
  ASSERT_TRUE(QTest::qWaitFor([page] { return page->opened().isFinished(); }, 60000));
  QWidget* view = page->editor()->widget();
  view->setFocus();
  pressStandard(view, QKeySequence::MoveToEndOfDocument);
  QTest::keyClick(view, Qt::Key_Z);
  ASSERT_TRUE(page->saveButton()->isEnabled());
  click(page->saveButton());
  ASSERT_TRUE(QTest::qWaitFor([&saved] { return !saved.empty(); }, 20000));
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved.front(), manyLines() + QLatin1Char('z'));
}

}  // namespace
