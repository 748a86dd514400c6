// Undo and redo across imports in the override script's editor, as the user
// walks them: typing, "Import from file", the undo and redo keys. After every
// step the editor shows the text the history says, the menu offers undo and
// redo exactly where they lead somewhere, and the save icon says "changed"
// exactly when the text differs from the stored one; leaving asks only then.

#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>

#include "common/detached.h"
#include "common/picker.h"
#include "pages/editor/editor_page.h"
#include "providers/settings_cells.h"
#include "views/config/script_editing.h"
#include "views/config/scripts_view.h"
#include "widget_parts/fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/icons/icon.h"

namespace {

// The open dialog answers with the path set last.
class HistoryPickedPath final : public PickerDialogs {
 public:
  explicit HistoryPickedPath(QString* path) : path_(path) {}
  std::optional<QString> openFile(const QString&) override { return *path_; }
  std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QImage> pickImage(const QString&) override { return std::nullopt; }

 private:
  QString* path_;
};

// A long profile-like text of about `bytes` bytes.
QString longText(qsizetype bytes) {
  QByteArray text;
  text.reserve(bytes + 128);
  for (int i = 0; text.size() < bytes; ++i)
    text += "  - name: \"proxy " + QByteArray::number(i) + "\"\n    server: host" + QByteArray::number(i) + ".test\n";
  return QString::fromUtf8(text);
}

// A text as a failure message shows it: whole when short.
std::string brief(const QString& text) {
  if (text.size() <= 120) return text.toStdString();
  return QStringLiteral("[%1 characters: %2…]").arg(text.size()).arg(text.left(60)).toStdString();
}

enum class Act { type, import, undo, redo };

struct HistoryStep {
  Act act;
  // What is typed (at the start of the text), or the name of the text imported.
  QString what;
  // The name of the text shown afterwards, and where undo and redo lead.
  QString shows;
  bool undo;
  bool redo;
};

struct HistoryCase {
  const char* name;
  // The stored script's text, by name.
  QString stored;
  std::vector<HistoryStep> steps;
};

class EditorHistoryTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    texts_[QStringLiteral("template")] = ScriptEditing::newScriptTemplate();
    texts_[QStringLiteral("A")] = QStringLiteral("// A\nconst main = (c) => ({...c, mode: 'global'});\n");
    texts_[QStringLiteral("B")] = QStringLiteral("// B 中文\nconst main = (c) => c;\n");
    picker().setDialogs(std::make_unique<HistoryPickedPath>(&picked_));
  }
  void TearDown() override {
    picker().setDialogs(nullptr);
    PartsTest::TearDown();
    scriptsProvider().set(savedScripts_);
  }

  void addLongText() {
    if (texts_.contains(QStringLiteral("L"))) return;
    texts_[QStringLiteral("L")] = longText(qsizetype{50} * 1000 * 1000);
  }

  // The file holding the text of that name.
  QString fileOf(const QString& name) {
    const QString path = dir_.filePath(name + QStringLiteral(".js"));
    if (!QFile::exists(path)) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(texts_.value(name).toUtf8());
    }
    return path;
  }

  // The scripts page with a stored script of that text, and its editor open with the text shown.
  EditorPage* openStored(const QString& name) {
    const Script script = Script::create(QStringLiteral("mine"), texts_.value(name));
    scriptsProvider().set({script});
    scripts_ = new ScriptsView();
    setRoot(scripts_);
    scripts_->tapScript(script.id);
    EditorPage* page = scripts_->openEditor();
    settle();
    if (!page || !page->editor()) {
      ADD_FAILURE() << "the editor module is not built beside the tests";
      return nullptr;
    }
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->opened().isFinished(); }, 60000)) << "the text never came";
    settle();
    return page;
  }

  void run(EditorPage* page, const HistoryStep& step) {
    QWidget* view = page->editor()->widget();
    switch (step.act) {
      case Act::type:
        view->setFocus();
        page->editor()->setSelection(0, 0);
        QTest::keyClicks(view, step.what);
        break;
      case Act::import: {
        picked_ = fileOf(step.what);
        auto importing = page->importFromFile();
        ASSERT_TRUE(QTest::qWaitFor([&importing] { return importing.isReady(); }, 60000)) << "the import never ended";
        break;
      }
      case Act::undo:
      case Act::redo: {
        const auto key = step.act == Act::undo ? QKeySequence::Undo : QKeySequence::Redo;
        const QKeyCombination combination = QKeySequence::keyBindings(key).value(0)[0];
        QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
        break;
      }
    }
    settle(50);
  }

  // Whether the more menu offers the entry labelled so.
  static bool offers(EditorPage* page, const QString& label) {
    for (const auto& item : page->menuItems())
      if (item.label == label) return item.isEnabled();
    return false;
  }

  // The text named: a base text with what was typed before it ("x·A").
  QString textNamed(const QString& name) const {
    const qsizetype dot = name.lastIndexOf(QChar(u'·'));
    if (dot < 0) return texts_.value(name);
    return name.left(dot) + texts_.value(name.mid(dot + 1));
  }

  void walk(const HistoryCase& c) {
    EditorPage* page = openStored(c.stored);
    if (!page) return;
    const QString stored = texts_.value(c.stored);
    int index = 0;
    for (const auto& step : c.steps) {
      SCOPED_TRACE(testing::Message() << "step " << ++index << " (" << static_cast<int>(step.act) << " "
                                      << step.what.toStdString() << ")");
      run(page, step);
      const QString expected = textNamed(step.shows);
      const QString shown = page->text();
      EXPECT_TRUE(shown == expected) << "shows " << brief(shown) << "\nnot " << step.shows.toStdString() << ": "
                                     << brief(expected);
      EXPECT_EQ(offers(page, QStringLiteral("undo")), step.undo) << "the menu's undo";
      EXPECT_EQ(offers(page, QStringLiteral("redo")), step.redo) << "the menu's redo";
      EXPECT_EQ(page->editor()->canUndo(), step.undo);
      EXPECT_EQ(page->editor()->canRedo(), step.redo);
      EXPECT_EQ(page->saveButton()->isEnabled(), expected != stored) << "the save icon";
    }
    // Leaving: a question only when the text differs from the stored one.
    const bool differs = page->text() != stored;
    QPointer<EditorPage> alive(page);
    navigator->handleBack();
    // The leave check decodes the text away from the window: it answers once that is done.
    static_cast<void>(QTest::qWaitFor(
        [&] { return differs ? top<CommonDialog>() != nullptr : !(alive && alive->isVisible()); }, 20000));
    settle();
    EXPECT_EQ(top<CommonDialog>() != nullptr, differs) << "the question on leaving";
    EXPECT_EQ(alive && alive->isVisible(), differs) << "the editor stays open under the question";
  }

  QTemporaryDir dir_;
  QString picked_;
  QHash<QString, QString> texts_;
  ScriptsView* scripts_ = nullptr;
  std::vector<Script> savedScripts_ = scriptsProvider().value();
};

const QString kT = QStringLiteral("template");
const QString kMine = QStringLiteral("// mine ");

TEST_F(EditorHistoryTest, AnImportIsOneStepAfterWhatWasTyped) {
  const HistoryCase cases[] = {
      {"type, import, then undo and redo both ways",
       kT,
       {{Act::type, kMine, kMine + "·template", true, false},
        {Act::import, "A", "A", true, false},
        {Act::undo, {}, kMine + "·template", true, true},
        {Act::redo, {}, "A", true, false},
        {Act::undo, {}, kMine + "·template", true, true},
        {Act::undo, {}, "template", false, true},
        {Act::redo, {}, kMine + "·template", true, true},
        {Act::redo, {}, "A", true, false}}},
      {"import twice, undo twice, redo twice",
       kT,
       {{Act::import, "A", "A", true, false},
        {Act::import, "B", "B", true, false},
        {Act::undo, {}, "A", true, true},
        {Act::undo, {}, "template", false, true},
        {Act::redo, {}, "A", true, true},
        {Act::redo, {}, "B", true, false},
        {Act::undo, {}, "A", true, true},
        {Act::undo, {}, "template", false, true}}},
      {"import, type into it, undo",
       kT,
       {{Act::import, "A", "A", true, false},
        {Act::type, "x", "x·A", true, false},
        {Act::undo, {}, "A", true, true},
        {Act::undo, {}, "template", false, true},
        {Act::redo, {}, "A", true, true},
        {Act::redo, {}, "x·A", true, false}}},
      {"typing between imports",
       kT,
       {{Act::type, kMine, kMine + "·template", true, false},
        {Act::import, "A", "A", true, false},
        {Act::type, "x", "x·A", true, false},
        {Act::import, "B", "B", true, false},
        {Act::undo, {}, "x·A", true, true},
        {Act::undo, {}, "A", true, true},
        {Act::undo, {}, kMine + "·template", true, true},
        {Act::undo, {}, "template", false, true},
        {Act::redo, {}, kMine + "·template", true, true},
        {Act::redo, {}, "A", true, true},
        {Act::redo, {}, "x·A", true, true},
        {Act::redo, {}, "B", true, false}}},
      {"an import undone, then typing ends its redo",
       kT,
       {{Act::import, "A", "A", true, false},
        {Act::undo, {}, "template", false, true},
        {Act::type, "z", "z·template", true, false},
        {Act::redo, {}, "z·template", true, false},
        {Act::undo, {}, "template", false, true}}},
      {"the stored text imported again is no change",
       kT,
       {{Act::import, "A", "A", true, false},
        {Act::import, "template", "template", true, false},
        {Act::undo, {}, "A", true, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    walk(c);
  }
}

// The same with a 50 MB text imported, and one stored and opened.
TEST_F(EditorHistoryTest, AnImportIsOneStepWithALongTextToo) {
  addLongText();
  const HistoryCase cases[] = {
      {"a long text imported between typing and a short import",
       kT,
       {{Act::type, kMine, kMine + "·template", true, false},
        {Act::import, "L", "L", true, false},
        {Act::type, "x", "x·L", true, false},
        {Act::undo, {}, "L", true, true},
        {Act::import, "A", "A", true, false},
        {Act::undo, {}, "L", true, true},
        {Act::undo, {}, kMine + "·template", true, true},
        {Act::undo, {}, "template", false, true},
        {Act::redo, {}, kMine + "·template", true, true},
        {Act::redo, {}, "L", true, true},
        {Act::redo, {}, "A", true, false}}},
      {"a long text opened, typed into and imported over",
       QStringLiteral("L"),
       {{Act::type, "x", "x·L", true, false},
        {Act::import, "A", "A", true, false},
        {Act::undo, {}, "x·L", true, true},
        {Act::undo, {}, "L", false, true},
        {Act::redo, {}, "x·L", true, true},
        {Act::redo, {}, "A", true, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    walk(c);
  }
}

}  // namespace
