#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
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
