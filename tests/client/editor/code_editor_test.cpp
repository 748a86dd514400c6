#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "pages/editor/code_editor.h"

namespace {

using editor_runtime::CodeEditor;
using editor_runtime::CodeLanguage;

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
  editor_->setText(QStringLiteral("a: 1\n"));
  EXPECT_FALSE(editor_->canUndo()) << "the history starts with the given text";
  editor_->replaceText(QStringLiteral("# 中文注释\nb: 2\nc: 3\n"));
  EXPECT_EQ(editor_->text(), QStringLiteral("# 中文注释\nb: 2\nc: 3\n"));
  ASSERT_TRUE(editor_->canUndo());
  editor_->undo();
  EXPECT_EQ(editor_->text(), QStringLiteral("a: 1\n"));
  EXPECT_FALSE(editor_->canUndo());
  EXPECT_TRUE(editor_->canRedo());
  editor_->redo();
  EXPECT_EQ(editor_->text(), QStringLiteral("# 中文注释\nb: 2\nc: 3\n"));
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
      editor_->setText(QStringLiteral("x: 0\n"));
      editor_->replaceText(c.text);
    } else {
      editor_->setText(c.text);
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
  editor_->setText(QStringLiteral("名前: a\n"));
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
  editor_->replaceText(QStringLiteral("x"));
  EXPECT_TRUE(editor_->isModified());
}

TEST_F(CodeEditorTest, SelectionsCountUtf16UnitsAcrossWideCharacters) {
  const QString text = QStringLiteral("名前: 😀 proxy\nproxy: 2");
  editor_->setText(text);
  const int start = static_cast<int>(text.indexOf(QStringLiteral("proxy")));
  editor_->setSelection(start, start + 5);
  EXPECT_EQ(editor_->selection(), std::make_pair(start, start + 5));
  EXPECT_EQ(editor_->selectedText(), QStringLiteral("proxy"));
  EXPECT_LT(editor_->selectionStartRect().x(), editor_->selectionEndRect().x());
}

TEST_F(CodeEditorTest, ClipboardOperationsAndReadOnly) {
  editor_->setText(QStringLiteral("key: value"));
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
  editor_->replaceText(QStringLiteral("other"));
  EXPECT_EQ(editor_->text(), QStringLiteral("key: value")) << "a read-only text never changes";
  editor_->setText(QStringLiteral("given: again"));
  EXPECT_EQ(editor_->text(), QStringLiteral("given: again")) << "its owner can still give it a text";
}

TEST_F(CodeEditorTest, TellsAboutEveryChange) {
  int texts = 0;
  int selections = 0;
  editor_->setHandlers({.textChanged = [&] { ++texts; }, .selectionChanged = [&] { ++selections; }});
  editor_->setText(QStringLiteral("x"));
  editor_->replaceText(QStringLiteral("y"));
  editor_->selectAll();
  EXPECT_GE(texts, 2);
  EXPECT_GE(selections, 1);
}

}  // namespace
