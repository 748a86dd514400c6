// A script typed in the editor is never lost to a settings file the disk
// refuses: the editor stays open with the text, the notice says why until it
// is read, and once there is room a save writes the script and closes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include "account_shell.h"
#include "common/detached.h"
#include "features/overwrite/overwrite_view.h"
#include "features/overwrite/rule_widgets.h"
#include "common/preferences.h"
#include "l10n/app_localizations.h"
#include "models/common_message.h"
#include "pages/editor/editor_page.h"
#include "providers/settings_cells.h"
#include "views/config/added_rules_view.h"
#include "views/config/scripts_view.h"
#include "views/profiles/edit_profile_view.h"
#include "widgets/icons/icon.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/notice/toast.h"

// Named: the shell's tests are built as one unit.
namespace unsaved_editor {

using account_shell::shownRect;

class EditorOnARefusedStore : public account_shell::AccountShell {
 protected:
  void SetUp() override {
    AccountShell::SetUp();
    if (IsSkipped()) return;
    // A file where the store's folder should be: every write of it fails.
    blocker_ = home_.filePath(QStringLiteral("blocked"));
    QFile file(blocker_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    refused_ = std::make_unique<Preferences>(blocker_ + QStringLiteral("/shared_preferences.json"));
    configure = [this](AppControllerOptions& options) { options.preferences = refused_.get(); };
    prepare();
    build();
    attachWindowPort();
    awaitTask(controller_->init());
    globalState().setAppController(controller_.get());
    show(1024, 720);
    QApplication::setActiveWindow(shell_->window());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !queue_->held(); }, 10000));
    // What the start-up told is read and closed: the tests look at what follows.
    for (int closed = 0; closed < 8 && !queue_->shownMessages().value().empty(); ++closed)
      queue_->cancelMessage(queue_->shownMessages().value().front().id);
    rest();
  }
  void TearDown() override {
    globalState().setAppController(nullptr);
    AccountShell::TearDown();
    if (refused_) refused_->waitForWrites();
    refused_.reset();
  }

  // The editor of `script` on the scripts page, once its text is shown.
  EditorPage* openEditorOf(const Script& script) {
    auto* scripts = new ScriptsView();
    runDetached(shell_->navigator()->push<bool>(scripts), QStringLiteral("scripts"));
    rest();
    scripts->tapScript(script.id);
    EditorPage* editor = scripts->openEditor();
    rest();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->opened().isFinished(); }, 30000));
    rest();
    return editor;
  }

  // The editor of a new script on the scripts page, once its text is shown.
  EditorPage* openNewEditor() {
    auto* scripts = new ScriptsView();
    runDetached(shell_->navigator()->push<bool>(scripts), QStringLiteral("scripts"));
    rest();
    EditorPage* editor = scripts->openEditor();
    rest();
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->opened().isFinished(); }, 30000));
    rest();
    return editor;
  }

  // Waits until a save has ended: a notice shows or the editor closed.
  void waitForTheSave(const QPointer<EditorPage>& editor) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          rest();
          return card() != nullptr || !editor || !onTop(editor);
        },
        30000));
    rest();
  }

  [[nodiscard]] bool onTop(const EditorPage* editor) const {
    return shell_->navigator()->topRoute() == Navigator::routeOf(editor);
  }

  QString blocker_;
  std::unique_ptr<Preferences> refused_;
};

// The script edited: one stored already, or a new one, whose first save asks
// for its name (a second save after a refused one edits the script the first
// stored, under that name, rather than asking again or taking it for another).
struct ScriptCase {
  const char* name;
  bool stored;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptOnARefusedStore : public EditorOnARefusedStore, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  // Gives the name the open name dialog asks for.
  void name(const QString& label) {
    auto* dialog = shell_->navigator()->findChild<InputDialog*>();
    ASSERT_NE(dialog, nullptr) << "no name was asked for";
    dialog->field()->setText(label);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  }
};

TEST_P(ScriptOnARefusedStore, TheEditorStaysWithTheTextAndSaysWhyThenSavesOnceThereIsRoom) {
  const auto& c = GetParam();
  const QString original = QStringLiteral("const main = (config) => config;\n");
  const Script script = Script::create(QStringLiteral("mine"), original);
  scriptsProvider().set(c.stored ? std::vector<Script>{script} : std::vector<Script>{});
  QPointer<EditorPage> editor = c.stored ? openEditorOf(script) : openNewEditor();
  ASSERT_TRUE(editor && editor->editor());
  QWidget* text = editor->editor()->widget();
  text->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(text, QStringLiteral("// mine"));
  QTest::keyClick(text, Qt::Key_Return);
  rest();
  const QString typed = editor->text();
  ASSERT_NE(typed, original);

  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  if (!c.stored) {
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          rest();
          return shell_->navigator()->findChild<InputDialog*>() != nullptr;
        },
        30000));
    name(QStringLiteral("typed"));
  }
  waitForTheSave(editor);
  ASSERT_TRUE(editor) << "the editor went with the text typed into it";
  EXPECT_TRUE(onTop(editor)) << "the editor closed as after a save that landed";
  EXPECT_FALSE(shownRect(text).isEmpty()) << "the text is not in view";
  EXPECT_EQ(editor->text(), typed);
  EXPECT_EQ(editor->currentTitle(), c.stored ? QStringLiteral("mine") : QStringLiteral("typed"));
  EXPECT_TRUE(editor->saveButton()->isEnabled()) << "the save cannot be pressed again";
  // The notice says why, and stays long past a brief notice's time.
  clock_.advance(CommonMessage::kDefaultDuration * 20);
  rest();
  Toast* notice = card();
  ASSERT_NE(notice, nullptr) << "nothing says why the editor stays";
  const QString said = notice->shownLines().join(QLatin1Char(' '));
  EXPECT_TRUE(said.contains(AppLocalizations::current().settingsNotSaved(QString()).left(20))) << said.toStdString();
  EXPECT_FALSE(shownRect(notice).isEmpty());

  // Room again: the next save writes the script and closes the editor.
  ASSERT_TRUE(QFile::remove(blocker_));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        rest();
        return !editor || !onTop(editor) || shell_->navigator()->findChild<InputDialog*>() != nullptr;
      },
      30000));
  EXPECT_EQ(shell_->navigator()->findChild<InputDialog*>(), nullptr) << "the name was asked for again";
  ASSERT_TRUE(!editor || !onTop(editor)) << "the editor stayed after the save landed";
  const auto stored = Preferences(refused_->filePath()).getConfig();
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->scripts.size(), 1U);
  EXPECT_EQ(stored->scripts.front().content, typed);
  EXPECT_EQ(stored->scripts.front().label, c.stored ? QStringLiteral("mine") : QStringLiteral("typed"));
  rest();
  EXPECT_EQ(card(), nullptr) << "the notice still says the settings are not saved";
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptOnARefusedStore,
                         ::testing::Values(ScriptCase{"stored", true}, ScriptCase{"new", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rule dialogs that store into the settings (the global added rules and
// a profile's own): confirmed while the file cannot be written, the dialog
// stays with the rule; confirmed again once there is room, it closes and the
// file holds the rule once.
struct RulePage {
  const char* name;
  std::function<QWidget*(const QString& profileId)> make;
  std::function<QCoro::Task<>(QWidget* page)> add;
  std::function<std::vector<Rule>(const Config& config, const QString& profileId)> rules;
};

void PrintTo(const RulePage& page, std::ostream* os) { *os << page.name; }

class RuleOnARefusedStore : public EditorOnARefusedStore, public ::testing::WithParamInterface<RulePage> {};

TEST_P(RuleOnARefusedStore, TheDialogStaysWithTheRuleUntilTheSettingsHoldIt) {
  const auto& c = GetParam();
  const QString profileId = globalState().config.currentProfileId.value_or(QString());
  ASSERT_FALSE(profileId.isEmpty());
  QWidget* page = c.make(profileId);
  runDetached(shell_->navigator()->push<bool>(page), QStringLiteral("rules"));
  rest();
  runDetached(c.add(page), QStringLiteral("add"));
  rest();
  QPointer<AddOrEditRuleDialog> dialog = shell_->navigator()->findChild<AddOrEditRuleDialog*>();
  ASSERT_TRUE(dialog);
  dialog->contentField()->setText(QStringLiteral("kept.example"));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        rest();
        return card() != nullptr || !dialog || !dialog->isVisible();
      },
      30000));
  ASSERT_TRUE(dialog && dialog->isVisible()) << "the dialog closed with the rule not written";
  EXPECT_EQ(dialog->contentField()->text(), QStringLiteral("kept.example"));
  EXPECT_NE(card(), nullptr) << "nothing says why the dialog stays";

  ASSERT_TRUE(QFile::remove(blocker_));
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        rest();
        return !dialog || !dialog->isVisible();
      },
      30000))
      << "the dialog stayed after the rule was written";
  const auto stored = Preferences(refused_->filePath()).getConfig();
  ASSERT_TRUE(stored.has_value());
  int kept = 0;
  for (const Rule& rule : c.rules(*stored, profileId)) kept += rule.value.contains(QStringLiteral("kept.example")) ? 1 : 0;
  EXPECT_EQ(kept, 1) << "the rule is not in the file once";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleOnARefusedStore,
    ::testing::Values(
        RulePage{"added",
                 [](const QString&) -> QWidget* { return new AddedRulesView(); },
                 [](QWidget* page) { return static_cast<AddedRulesView*>(page)->add(); },
                 [](const Config& config, const QString&) { return config.rules; }},
        RulePage{"profile",
                 [](const QString& profileId) -> QWidget* { return new StandardContent(profileId); },
                 [](QWidget* page) { return static_cast<StandardContent*>(page)->add(); },
                 [](const Config& config, const QString& profileId) {
                   for (const Profile& profile : config.profiles)
                     if (profile.id == profileId) return profile.overwrite.standardOverwrite.addedRules;
                   return std::vector<Rule>{};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// The profile's edit page (its name typed goes into the settings): saved
// while the file cannot be written, the page stays with the name; saved again
// once there is room, it closes and the file holds the new name.
TEST_F(EditorOnARefusedStore, TheProfilePageStaysWithTheNameUntilTheSettingsHoldIt) {
  const QString profileId = globalState().config.currentProfileId.value_or(QString());
  const auto profile = ProfilesExt::getProfile(globalState().config.profiles, profileId);
  ASSERT_TRUE(profile.has_value());
  QPointer<EditProfileView> page = new EditProfileView(*profile);
  runDetached(shell_->navigator()->push<bool>(page), QStringLiteral("profile"));
  rest();
  page->nameField()->setText(QStringLiteral("Renamed"));
  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        rest();
        return card() != nullptr || !page || !page->isVisible();
      },
      30000));
  ASSERT_TRUE(page && page->isVisible()) << "the page closed with the name not written";
  EXPECT_EQ(page->nameField()->text(), QStringLiteral("Renamed"));

  ASSERT_TRUE(QFile::remove(blocker_));
  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        rest();
        return !page || !page->isVisible();
      },
      30000))
      << "the page stayed after the name was written";
  const auto stored = Preferences(refused_->filePath()).getConfig();
  ASSERT_TRUE(stored.has_value());
  const auto renamed = ProfilesExt::getProfile(stored->profiles, profileId);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->name(), QStringLiteral("Renamed"));
}

}  // namespace unsaved_editor
