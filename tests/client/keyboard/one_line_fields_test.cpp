// Every field of the settings pages whose row shows one line holds one line:
// a line break typed (Shift+Return) or pasted is refused with the one-line
// tip, the field shows every line it was given (not the empty line after a
// break), and nothing with a line break reaches the stored settings. A text
// stored with a line break by an older version shows on one line in its row,
// and its dialog tells the fault at once.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <vector>

#include "base/string_ext.h"
#include "common/detached.h"
#include "features/overwrite/rule_widgets.h"
#include "keyboard/keys.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "views/config/dns_items.h"
#include "views/config/general_items.h"
#include "views/config/network_items.h"
#include "views/config/port_dialog.h"
#include "views/profiles/edit_profile_view.h"
#include "views/resources/resources_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/input/input_pages.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"

namespace {

using keys::focused;
using keys::nameOf;
using keys::press;
using keys::rest;
using keys::rowTitle;

// The settings a field could reach, as one comparable record.
struct Stored {
  KarvoConfig patch;
  NetworkProps network;
  AppSettingProps app;
  bool operator==(const Stored&) const = default;
};

Stored stored() {
  return {patchKarvoConfigProvider().value(), networkSettingProvider().value(), appSettingProvider().value()};
}

// Whether the field shows every line of its text that holds something: each
// such line lies inside the part of the editor the user sees.
bool showsEveryLine(const OutlinedTextField* field) {
  QPlainTextEdit* editor = field->editor();
  const QRect seen = editor->viewport()->rect();
  bool any = false;
  for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
      if (text.isEmpty()) continue;
      any = true;
      // Where the line stands in the editor's view: a caret at its start.
      QTextCursor start(block);
      start.setPosition(block.position() + line.textStart());
      if (!seen.contains(editor->cursorRect(start))) return false;
    }
  }
  return any;
}

class OneLineFields : public keys::KeysWindow {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    openWindow({1100, 800});
    root_ = new QWidget;
    navigator_->setRoot(root_);
  }

  // The error line under a field, when it shows in its dialog.
  static bool errorLineShows(const OutlinedTextField* field, const CommonDialog* dialog) {
    for (auto* label : field->findChildren<QLabel*>())
      if (label->isVisible() && field->error() && label->text() == *field->error()) return seenInDialog(label, dialog);
    return false;
  }

  // A line break given to `field` (pasted, or typed with Shift+Return) is
  // refused with the one-line tip naming `name`, shown whole with every line
  // the field holds; Return and the dialog's button leave the dialog open.
  void expectRefused(OutlinedTextField* field, const QString& name, QAbstractButton* submit, const CommonDialog* dialog,
                     bool typed) {
    const auto l10n = AppLocalizations::current();
    field->editor()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_A, Qt::ControlModifier);
    if (typed) {
      QTest::keyClicks(field->editor(), QStringLiteral("one.test"));
      press(Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(field->editor(), QStringLiteral("two.test"));
    } else {
      QGuiApplication::clipboard()->setText(QStringLiteral("one.test\ntwo.test"));
      press(Qt::Key_V, Qt::ControlModifier);
    }
    rest(3);
    ASSERT_TRUE(field->error().has_value()) << "a line break was taken";
    EXPECT_EQ(*field->error(), l10n.oneLineTip(name));
    EXPECT_TRUE(errorLineShows(field, dialog)) << "the tip is not seen";
    EXPECT_TRUE(showsEveryLine(field)) << "the field hides a line it holds";
    press(Qt::Key_Return);
    rest(3);
    ASSERT_TRUE(dialog->isVisible()) << "Return took a text of two lines";
    submit->click();
    rest(3);
    ASSERT_TRUE(dialog->isVisible()) << "the button took a text of two lines";
  }

  template <class T>
  T* top() const {
    const auto all = navigator_->findChildren<T*>();
    return all.isEmpty() ? nullptr : all.last();
  }

  QWidget* root_ = nullptr;
};

// Every row of the general, network and DNS settings that edits a text, a
// list or a map: each of its fields refuses a line break, pasted or typed,
// and the stored settings stay as they were.
TEST_F(OneLineFields, EveryTextFieldOfTheSettingsPagesRefusesALineBreak) {
  const auto l10n = AppLocalizations::current();
  const Stored before = stored();
  const std::function<QWidget*()> views[] = {[] { return new ConfigView(); }, [] { return new NetworkListView(); },
                                             [] { return new DnsListView(); }};
  int fields = 0;
  for (const auto& view : views) {
    for (const bool typed : {false, true}) {
      navigator_->setRoot(view());
      rest();
      for (ListItem* row : navigator_->findChildren<ListItem*>()) {
        const auto& delegate = row->delegate();
        const bool input = std::holds_alternative<InputDelegate>(delegate);
        if (!input && !std::holds_alternative<OpenDelegate>(delegate)) continue;
        SCOPED_TRACE(rowTitle(row).toStdString() + (typed ? ", typed" : ", pasted"));
        row->tap();
        rest(12);
        if (input) {
          auto* dialog = top<InputDialog>();
          ASSERT_NE(dialog, nullptr);
          expectRefused(dialog->field(), l10n.value(), qobject_cast<QAbstractButton*>(dialog->submitButton()),
                        dialog->frame(), typed);
          ++fields;
          press(Qt::Key_Escape);
          rest(12);
          continue;
        }
        auto* page = top<InputPage>();
        ASSERT_NE(page, nullptr);
        const int entries = page->model().size();
        page->addButton()->click();
        rest(12);
        auto* dialog = top<AddDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* confirm = qobject_cast<QAbstractButton*>(dialog->confirmButton());
        if (dialog->keyField()) {
          dialog->valueField()->setText(QStringLiteral("1.1.1.1"));
          expectRefused(dialog->keyField(), l10n.key(), confirm, dialog->frame(), typed);
          dialog->keyField()->setText(QStringLiteral("k.test"));
          ++fields;
        }
        expectRefused(dialog->valueField(), l10n.value(), confirm, dialog->frame(), typed);
        ++fields;
        press(Qt::Key_Escape);
        rest(12);
        EXPECT_EQ(page->model().size(), entries) << "an entry of two lines was added";
        navigator_->pop();
        rest(12);
      }
    }
  }
  // Hosts (key, value), test URL, keep-alive; bypass; listen, fake-IP range,
  // GeoIP code, eight lists, the policy (key, value): both ways.
  EXPECT_EQ(fields, 2 * (4 + 1 + 3 + 8 + 2));
  EXPECT_TRUE(stored() == before) << "a text of two lines was stored";
}

// The port dialog and the geo resources' address dialog hold one line in each field too.
TEST_F(OneLineFields, ThePortsAndTheGeoAddressesRefuseALineBreak) {
  const auto l10n = AppLocalizations::current();
  const Stored before = stored();
  auto* ports = new PortDialog();
  runDetached(showCommonDialog<bool>(root_, ports->dialog()), QStringLiteral("ports"));
  rest(12);
  ports->dialog()->findChild<QAbstractButton*>(QStringLiteral("portsMore"))->click();
  rest(12);
  QAbstractButton* submit = nullptr;
  for (auto* button : ports->dialog()->findChildren<QAbstractButton*>())
    if (button->text() == l10n.submit()) submit = button;
  ASSERT_NE(submit, nullptr);
  const QString labels[] = {l10n.mixedPort(), l10n.port(), l10n.socksPort(), l10n.redirPort(), l10n.tproxyPort()};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(labels[i].toStdString());
    expectRefused(ports->field(i), labels[i], submit, ports->dialog(), i % 2 == 0);
    ports->field(i)->setText(QString::number(7890 + 10 * i));
  }
  press(Qt::Key_Escape);
  rest(12);

  auto answer = std::make_shared<std::optional<QString>>();
  auto asked = [](QWidget* context, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
    auto shown = showGeoUrlDialog(context, QStringLiteral("GeoIp"), QStringLiteral("https://geo.test/geoip.dat"),
                                  std::nullopt);
    *out = co_await std::move(shown);
  };
  runDetached(asked(root_, answer), QStringLiteral("geo"));
  rest(12);
  auto* field = navigator_->findChild<OutlinedTextField*>(QStringLiteral("geoUrlField"));
  ASSERT_NE(field, nullptr);
  CommonDialog* dialog = nullptr;
  for (QWidget* up = field; up && !dialog; up = up->parentWidget()) dialog = qobject_cast<CommonDialog*>(up);
  ASSERT_NE(dialog, nullptr);
  expectRefused(field, QStringLiteral("GeoIp"), navigator_->findChild<QAbstractButton*>(QStringLiteral("geoUrlSubmit")),
                dialog, false);
  EXPECT_FALSE(answer->has_value()) << "an address of two lines was given back";
  press(Qt::Key_Escape);
  rest(12);
  EXPECT_TRUE(stored() == before);
}

// The rule dialog's content and target, and the profile page's name, URL and
// interval, are one line in their rows and cards too: a line break is refused
// there, and no rule or profile of two lines comes out.
TEST_F(OneLineFields, TheRuleDialogAndTheProfilePageRefuseALineBreak) {
  const auto l10n = AppLocalizations::current();
  auto answer = std::make_shared<std::optional<std::optional<Rule>>>();
  auto asked = [](QWidget* context, std::shared_ptr<std::optional<std::optional<Rule>>> out) -> QCoro::Task<> {
    auto shown = showRuleDialog(context, std::nullopt);
    *out = co_await std::move(shown);
  };
  runDetached(asked(root_, answer), QStringLiteral("rule"));
  rest(12);
  auto* rule = top<AddOrEditRuleDialog>();
  ASSERT_NE(rule, nullptr);
  auto* confirm = qobject_cast<QAbstractButton*>(rule->confirmButton());
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "pasted");
    expectRefused(rule->contentField(), l10n.content(), confirm, rule->frame(), typed);
    rule->contentField()->setText(QStringLiteral("a.test"));
    expectRefused(rule->targetField(), l10n.ruleTarget(), confirm, rule->frame(), typed);
    rule->targetField()->setText(QStringLiteral("DIRECT"));
  }
  EXPECT_FALSE(answer->has_value()) << "a rule of two lines was given back";
  press(Qt::Key_Escape);
  rest(12);

  auto* page = new EditProfileView(Profile::normal(QStringLiteral("sub"), QStringLiteral("https://sub.test/s")));
  navigator_->setRoot(page);
  rest(12);
  const std::pair<OutlinedTextField*, QString> fields[] = {
      {page->nameField(), l10n.name()}, {page->urlField(), l10n.url()}, {page->intervalField(), l10n.autoUpdateInterval()}};
  for (const auto& [field, name] : fields) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_NE(field, nullptr);
    field->editor()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field->editor(), QStringLiteral("2"));
    rest(3);
    ASSERT_TRUE(StringExtension::hasLineBreak(field->text()));
    EXPECT_EQ(field->error(), std::optional(l10n.oneLineTip(name))) << "a line break was taken";
    EXPECT_TRUE(showsEveryLine(field)) << "the field hides a line it holds";
  }
  // Saving checks every field again: each still tells its line break.
  runDetached(page->handleConfirm(), QStringLiteral("save"));
  rest(12);
  for (const auto& [field, name] : fields) EXPECT_EQ(field->error(), std::optional(l10n.oneLineTip(name))) << name.toStdString();
}

// A pasted entry that ends with its line break (a copied line) shows its text
// with the tip, not the empty line after it; taking the break away takes the tip away.
TEST_F(OneLineFields, APastedLineWithItsBreakShowsItsTextAndGoesOnceTheBreakGoes) {
  const auto l10n = AppLocalizations::current();
  auto answer = std::make_shared<std::optional<std::optional<AddDialog::Entry>>>();
  auto asked = [](QWidget* context, std::shared_ptr<std::optional<std::optional<AddDialog::Entry>>> out) -> QCoro::Task<> {
    const auto texts = AppLocalizations::current();
    AddDialog::Options options{.title = texts.add(),
                               .keyField = Field{.label = texts.key()},
                               .valueField = Field{.label = texts.value()}};
    auto shown = showAddDialog(context, std::move(options));
    *out = co_await std::move(shown);
  };
  runDetached(asked(root_, answer), QStringLiteral("add"));
  rest(12);
  auto* dialog = top<AddDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(focused(), dialog->keyField()->editor());
  QGuiApplication::clipboard()->setText(QStringLiteral("*.example\n"));
  press(Qt::Key_V, Qt::ControlModifier);
  rest(3);
  ASSERT_EQ(dialog->keyField()->error(), std::optional(l10n.oneLineTip(l10n.key())));
  EXPECT_TRUE(showsEveryLine(dialog->keyField())) << "the key shows the empty line after the break";
  press(Qt::Key_Backspace);
  rest(3);
  EXPECT_FALSE(dialog->keyField()->error().has_value()) << "the tip stayed after the break went";
  press(Qt::Key_Tab);
  QTest::keyClicks(focused(), QStringLiteral("5.5.5.5"));
  press(Qt::Key_Return);
  rest(12);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(answer->value(), AddDialog::Entry(QStringLiteral("*.example"), QStringLiteral("5.5.5.5")));
}

// An address long enough to wrap, pasted with a line break (or a line break
// typed at its end): the field grows and shows it from its start, not its
// head scrolled away above an empty line.
TEST_F(OneLineFields, AWrappingAddressWithALineBreakShowsFromItsStart) {
  const auto l10n = AppLocalizations::current();
  const QString address = QStringLiteral("https://www.gstatic.com/generate_204/") + QString(24, QLatin1Char('a'));
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "pasted");
    auto asked = [](QWidget* context, InputDialog::Options options) -> QCoro::Task<> {
      auto shown = showInputDialog(context, std::move(options));
      co_await std::move(shown);
    };
    runDetached(asked(root_, {.title = l10n.testUrl(), .value = typed ? address : QString()}), QStringLiteral("input"));
    rest(12);
    auto* dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    OutlinedTextField* field = dialog->field();
    ASSERT_EQ(focused(), field->editor());
    if (typed) {
      press(Qt::Key_End, Qt::ControlModifier);
      press(Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(field->editor(), QStringLiteral("x"));
    } else {
      QGuiApplication::clipboard()->setText(address + QStringLiteral("\nhttps://b.test/x"));
      press(Qt::Key_V, Qt::ControlModifier);
    }
    rest(12);
    const QTextLayout* first = field->editor()->document()->begin().layout();
    ASSERT_TRUE(first && first->lineCount() >= 2) << "the address does not wrap in this dialog";
    EXPECT_EQ(field->error(), std::optional(l10n.oneLineTip(l10n.value())));
    EXPECT_TRUE(showsEveryLine(field)) << "the field hides a line it holds";
    press(Qt::Key_Escape);
    rest(12);
  }
}

// A paste from an empty clipboard (nothing copied yet, or the program that
// copied it gone) brings nothing, and the field goes on taking keys.
TEST_F(OneLineFields, APasteFromAnEmptyClipboardBringsNothing) {
  auto answer = std::make_shared<std::optional<std::optional<QString>>>();
  auto asked = [](QWidget* context, std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
    InputDialog::Options options{.title = QStringLiteral("Listen"), .value = QStringLiteral("a.test")};
    auto shown = showInputDialog(context, std::move(options));
    *out = co_await std::move(shown);
  };
  runDetached(asked(root_, answer), QStringLiteral("input"));
  rest(12);
  auto* dialog = top<InputDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(focused(), dialog->field()->editor());
  // What the system gives when the program that copied has gone: data in no format.
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  press(Qt::Key_V, Qt::ControlModifier);
  rest(3);
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("a.test"));
  QTest::keyClicks(focused(), QStringLiteral(".x"));
  press(Qt::Key_Return);
  rest(12);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(answer->value(), std::optional(QStringLiteral("a.test.x")));
}

// Texts stored with line breaks by an older version: the row shows one line,
// and the dialog it opens tells the fault at once.
TEST_F(OneLineFields, AStoredTextOfTwoLinesShowsOnOneLineAndItsDialogTellsTheFault) {
  const auto l10n = AppLocalizations::current();
  patchKarvoConfigProvider().updateState([](KarvoConfig config) {
    config.dns.listen = QStringLiteral("0.0.0.0:1053\n127.0.0.1:53");
    return config;
  });
  navigator_->setRoot(new DnsListView());
  rest();
  ListItem* listen = nullptr;
  for (ListItem* row : navigator_->findChildren<ListItem*>())
    if (rowTitle(row) == AppLocalizations::messageForKey(QStringLiteral("listen"))) listen = row;
  ASSERT_NE(listen, nullptr);
  const auto labels = listen->findChildren<QLabel*>();
  ASSERT_GE(labels.size(), 2);
  const QLabel* subtitle = labels.at(1);
  EXPECT_LE(subtitle->height(), subtitle->fontMetrics().lineSpacing() + 2) << "the row shows two lines";
  listen->tap();
  rest(12);
  auto* dialog = top<InputDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field()->error(), std::optional(l10n.oneLineTip(l10n.value())));
  EXPECT_TRUE(errorLineShows(dialog->field(), dialog->frame()));
  EXPECT_TRUE(showsEveryLine(dialog->field()));
}

}  // namespace
