/*
 * Drives the settings page and the port dialog through their real widgets and checks three things
 * after each step: what is on screen, how deep the navigator's stack is, and what the settings
 * cells hold. Two fixtures share the pattern of a shown navigator over a fresh state: one has the
 * settings page as its root, the other a blank page with the port dialog already open. A depth of
 * 1 means the root alone, 2 a dialog over it and 3 a question over that dialog, so the tests wait
 * for a depth before they touch or judge what is there. Refused input must leave the cells as they
 * were, while accepted input must both write and close the dialog.
 */
#include "views/config/general_items.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTest>

#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "l10n/count_texts.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "views/config/port_dialog.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

// The base SetUp has to run first, because the page built here reads the settings cells. The
// navigator is a member and is shown for each test, so mouse clicks and visibility checks act on
// widgets in a real shown window.
class ConfigViewTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    navigator_.resize(600, 1400);
    view_ = new ConfigView();
    navigator_.setRoot(view_);
    navigator_.show();
  }

  // The shown row whose title is `title`.
  ListItem* row(const QString& title) const {
    // A row is known by its first label, which is its title; labels after it hold the subtitle.
    // Rows hidden within the page are passed over, and a title that matches nothing gives null,
    // which callers must check before use.
    for (auto* item : view_->findChildren<ListItem*>()) {
      if (!item->isVisibleTo(view_)) continue;
      const auto labels = item->findChildren<QLabel*>();
      if (!labels.isEmpty() && labels.first()->text() == title) return item;
    }
    return nullptr;
  }
  // An ASSERT in here leaves this helper, not the test that called it, so a missing row is
  // reported and the test then carries on.
  void toggle(const QString& title) {
    ListItem* item = row(title);
    ASSERT_NE(item, nullptr) << title.toStdString();
    ASSERT_NE(item->switchControl(), nullptr);
    QTest::mouseClick(item->switchControl(), Qt::LeftButton);
    // Deferred deletions wait for an event loop, and none runs here. Delivering them now keeps
    // widgets that the click scheduled for deletion out of the next search by row().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  Navigator navigator_;
  ConfigView* view_ = nullptr;
};

TEST_F(ConfigViewTest, EachSwitchWritesOnlyItsFieldAndTheRowFollows) {
  // Each case pairs a row title with a reading of the one setting it should flip. Both the config
  // and the network settings are passed in because "Append System DNS" lives in the latter. For
  // the settings that are enums, the reading names the value that counts as on, such as
  // FindProcessMode::always.
  const struct {
    const char* title;
    std::function<bool(const KarvoConfig&, const NetworkProps&)> on;
  } cases[] = {
      {"IPv6", [](const KarvoConfig& c, const NetworkProps&) { return c.ipv6; }},
      {"AllowLan", [](const KarvoConfig& c, const NetworkProps&) { return c.allowLan; }},
      {"Unified delay", [](const KarvoConfig& c, const NetworkProps&) { return c.unifiedDelay; }},
      {"Append System DNS", [](const KarvoConfig&, const NetworkProps& n) { return n.appendSystemDns; }},
      {"Find process", [](const KarvoConfig& c, const NetworkProps&) { return c.findProcessMode == FindProcessMode::always; }},
      {"TCP concurrent", [](const KarvoConfig& c, const NetworkProps&) { return c.tcpConcurrent; }},
      {"Geo Low Memory Mode",
       [](const KarvoConfig& c, const NetworkProps&) { return c.geodataLoader == GeodataLoader::memconservative; }},
      {"ExternalController",
       [](const KarvoConfig& c, const NetworkProps&) { return c.externalController == ExternalControllerStatus::open; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // These are copies taken before the click, so the old state is still at hand once the cells
    // have changed. The test compares against the opposite of what was there, not against a fixed
    // on or off.
    const KarvoConfig before = patchKarvoConfigProvider().value();
    const NetworkProps network = networkSettingProvider().value();
    const bool was = c.on(before, network);
    EXPECT_EQ(row(c.title)->switchControl()->value(), was);
    toggle(c.title);
    EXPECT_EQ(c.on(patchKarvoConfigProvider().value(), networkSettingProvider().value()), !was);
    // The row is looked up again instead of being kept from before the click, so the check also
    // holds if the click made the page replace it.
    EXPECT_EQ(row(c.title)->switchControl()->value(), !was) << "the row shows the new value";
    EXPECT_EQ(globalState().config.patchKarvoConfig, patchKarvoConfigProvider().value()) << "stored in the settings";
  }
  const KarvoConfig defaults;
  // No case undoes its click, so by now every switch has been flipped once and the config should
  // equal the defaults with exactly those fields changed. A switch that also wrote a neighbouring
  // field would pass its own case but fail here. The DNS switch has no line because its value is
  // not part of KarvoConfig.
  KarvoConfig expected = defaults;
  expected.ipv6 = !defaults.ipv6;
  expected.allowLan = !defaults.allowLan;
  expected.unifiedDelay = !defaults.unifiedDelay;
  // The two enums here end on their off values: find process starts at always and the geodata
  // loader at memconservative, so one click takes them to off and standard.
  expected.findProcessMode = FindProcessMode::off;
  expected.tcpConcurrent = !defaults.tcpConcurrent;
  expected.geodataLoader = GeodataLoader::standard;
  expected.externalController = ExternalControllerStatus::open;
  // The secret is copied from the actual value, which takes it out of the comparison: it has no
  // fixed value to expect once the controller has been opened.
  expected.secret = patchKarvoConfigProvider().value().secret;
  EXPECT_EQ(patchKarvoConfigProvider().value(), expected) << "no other field changed";
}

TEST_F(ConfigViewTest, WhileTheControlApiIsOpenItsSecretIsShown) {
  const QString secret = KarvoConfig::newSecret();
  // The cell is changed directly, without the switch, so the page has to follow the setting
  // itself. No events are processed before the label is looked up, so it must exist with the new
  // text as soon as updateState returns.
  patchKarvoConfigProvider().updateState([&secret](KarvoConfig c) {
    c.externalController = ExternalControllerStatus::open;
    c.secret = secret;
    return c;
  });
  auto* shown = view_->findChild<QLabel*>(QStringLiteral("controllerSecret"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), secret);
}

// The keep-alive interval is a whole number of seconds above 0; each refusal
// says what is wrong under the field, keeps the dialog open and writes nothing.
TEST_F(ConfigViewTest, KeepAliveTakesAWholeNumberAboveZeroAndSaysWhatIsWrong) {
  const auto l10n = AppLocalizations::current();
  const QString title = l10n.keepAliveIntervalDesc();
  ListItem* item = row(title);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(item, Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
  auto* dialog = topDialog<InputDialog>(&navigator_);
  ASSERT_NE(dialog, nullptr);
  // The cases go through the rules in turn: nothing typed, not a number, a number but not a whole
  // one, then whole numbers that are not above 0. 2.5 and abc have different messages, so a check
  // that merely fails to parse an integer would not be enough.
  const struct {
    const char* typed;
    QString told;
  } refused[] = {
      {"", l10n.emptyTip(l10n.interval())},
      {"abc", l10n.numberTip(l10n.interval())},
      {"2.5", count_texts::wholeNumberTip(l10n.interval())},
      {"-5", AppLocalizations::messageForKey(QStringLiteral("intervalPositiveTip"))},
      {"0", AppLocalizations::messageForKey(QStringLiteral("intervalPositiveTip"))},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    dialog->field()->setText(QString::fromLatin1(c.typed));
    dialog->submit();
    // The condition is never true, so this waits out the full time and its result is ignored. A
    // dialog that wrongly closes needs that time to leave the stack; checking the depth at once
    // would miss it.
    settle([] { return false; });
    EXPECT_EQ(navigator_.depth(), 2) << "the dialog stays open";
    QLabel* shown = nullptr;
    // Text alone is not enough, since a label could hold the message while hidden; it must also be
    // visible up to the navigator.
    for (auto* label : dialog->findChildren<QLabel*>())
      if (label->text() == c.told && label->isVisibleTo(&navigator_)) shown = label;
    ASSERT_NE(shown, nullptr) << "told under the field: " << c.told.toStdString();
    // A label's geometry is relative to its parent, so it is shifted by the parent's origin as
    // seen from the dialog. A label at (10, 40) in a parent that starts at (20, 100) lies at (30,
    // 140) in the dialog. This catches a message that is visible but cut off by the dialog's edge.
    EXPECT_TRUE(dialog->rect().contains(shown->geometry().translated(shown->parentWidget()->mapTo(dialog, QPoint()))));
    EXPECT_EQ(patchKarvoConfigProvider().value().keepAliveInterval, 30) << "nothing written";
  }
  // The same dialog takes the good value after five refusals, which shows that an earlier error
  // does not block a later submit.
  dialog->field()->setText(QStringLiteral("45"));
  dialog->submit();
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 1; }));
  EXPECT_EQ(patchKarvoConfigProvider().value().keepAliveInterval, 45);
  const auto labels = row(title)->findChildren<QLabel*>();
  ASSERT_GE(labels.size(), 2);
  EXPECT_EQ(labels.at(1)->text(), QStringLiteral("45 Seconds"));
}

// In Russian the unit after the interval takes the number's form: under the
// row, and after the number typed in the dialog as it is typed.
TEST_F(ConfigViewTest, TheIntervalsUnitTakesTheFormOfTheNumber) {
  AppLocalizations::load(AppLocale{QStringLiteral("ru")});
  // The guard puts English back even when an ASSERT leaves the test early; the language is shared
  // by the whole process, and other tests compare English texts.
  const auto restore = qScopeGuard([] { AppLocalizations::load(AppLocale{QStringLiteral("en")}); });
  // The page from SetUp was built in English, so a new one is made after the language is loaded.
  // From here on row() is of no use, as it searches the earlier page; the loop below looks through
  // the new one.
  auto* view = new ConfigView();
  navigator_.setRoot(view);
  const auto l10n = AppLocalizations::current();
  ListItem* item = nullptr;
  for (auto* candidate : view->findChildren<ListItem*>()) {
    const auto labels = candidate->findChildren<QLabel*>();
    if (!labels.isEmpty() && labels.first()->text() == l10n.keepAliveIntervalDesc()) item = candidate;
  }
  ASSERT_NE(item, nullptr);
  // The label is read anew at each call, but the row pointer is kept to the end of the test, so
  // saving an interval must update this row in place.
  const auto subtitle = [item] { return item->findChildren<QLabel*>().at(1)->text(); };
  EXPECT_EQ(subtitle(), QStringLiteral("30 секунд"));

  QTest::mouseClick(item, Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 2; }));
  auto* dialog = topDialog<InputDialog>(&navigator_);
  ASSERT_NE(dialog, nullptr);
  // All the forms compared here begin with the same letters, so the prefix finds whichever one is
  // shown. An empty result means that no unit is visible, which fails the comparison.
  const auto suffix = [dialog] {
    for (auto* label : dialog->field()->findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("секунд")) && label->isVisibleTo(dialog)) return label->text();
    return QString();
  };
  // Russian chooses the form by the number: 1 and 21 share one, 3 takes another and 30 a third, so
  // the last digit matters and not just whether there are several. The fraction 1.5 takes the same
  // form as 3. The unit is read right after setText, so it has to change without waiting for
  // events.
  const std::pair<const char*, const char*> typed[] = {
      {"30", "секунд"}, {"1", "секунда"}, {"3", "секунды"}, {"21", "секунда"}, {"1.5", "секунды"}};
  for (const auto& [number, unit] : typed) {
    dialog->field()->setText(QString::fromLatin1(number));
    EXPECT_EQ(suffix(), QString::fromUtf8(unit)) << number;
  }
  // 1.5 gets a proper unit while it is being typed and is still refused on submit: choosing the
  // form and checking the value are separate rules.
  dialog->field()->setText(QStringLiteral("1.5"));
  dialog->submit();
  settle([] { return false; });
  bool told = false;
  for (auto* label : dialog->findChildren<QLabel*>())
    told = told || (label->isVisibleTo(&navigator_) && label->text() == QStringLiteral("Интервал: нужно целое число"));
  EXPECT_TRUE(told) << "a fraction is told that a whole number is needed";
  dialog->field()->setText(QStringLiteral("21"));
  dialog->submit();
  ASSERT_TRUE(settle([&] { return navigator_.depth() == 1; }));
  EXPECT_EQ(subtitle(), QStringLiteral("21 секунда"));
}

// Fault each case catches: a range, number or conflict rule that lets a bad port through or refuses a good one.
TEST(PortDialogCheck, PortsAreWholeNumbersInRangeDistinctAsNumbersAndOptionalOnesMayBeOff) {
  // These are the values of the other four fields. Three of them are "0", meaning off, so the
  // optional "0" case also proves that ports which are off do not conflict with one another; 7891
  // is the only one that can clash.
  const std::array<QString, 4> others{"0", "7891", "0", "0"};
  // Both ends of the range are tried from each side: 1024 and 49151 pass, 1023 and 49152 do not.
  // Blanks count as empty even for an optional port, which is turned off with 0 and not by
  // clearing it. " 07891" clashes with "7891" because the numbers are compared, not the texts.
  const struct {
    const char* text;
    bool optional;
    const char* error;
  } cases[] = {
      {"", false, "Port cannot be empty"},
      {"  ", true, "Port cannot be empty"},
      {"78a", false, "Port must be a number"},
      {"1023", false, "Port must be between 1024 and 49151"},
      {"49152", false, "Port must be between 1024 and 49151"},
      {"1024", false, nullptr},
      {"49151", false, nullptr},
      {"0", false, "Port must be between 1024 and 49151"},
      {"0", true, nullptr},
      {"7891", false, "Please enter a different port"},
      {" 07891", true, "Please enter a different port"},
  };
  for (const auto& c : cases) {
    const auto error = PortDialog::check(QStringLiteral("Port"), QString::fromLatin1(c.text), c.optional, others);
    // A null error in the table stands for a port that passes, so it becomes an empty optional,
    // which is what check returns then.
    EXPECT_EQ(error, c.error ? std::optional(QString::fromLatin1(c.error)) : std::nullopt) << c.text;
  }
}

// The dialog is open before each test body starts. Tests fill its fields by index, where 0 is the
// mixed port, 2 the SOCKS port and 3 the redirect port, and call handleUpdate or handleReset
// directly instead of clicking the buttons.
class PortDialogTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    navigator_.resize(600, 900);
    navigator_.setRoot(new QWidget());
    navigator_.show();
    ports_ = new PortDialog();
    shown_.emplace(showCommonDialog<bool>(navigator_.findChild<QWidget*>(), ports_->dialog()));
  }
  void type(int field, const QString& text) { ports_->field(field)->setText(text); }
  // The opening animation over: the dialog stands at rest, measured.
  void openToRest() {
    // Sizes are meaningless until the dialog has been laid out, hence the wait for a width. The
    // frame clock is then moved on by hand, with events processed after each step so that every
    // frame's layout takes effect.
    ASSERT_TRUE(settle([&] { return ports_->dialog()->isVisible() && ports_->dialog()->width() > 0; }));
    for (int i = 0; i < 5; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
    }
  }

  Navigator navigator_;
  PortDialog* ports_ = nullptr;
  // Holds the pending result of the open dialog for as long as the fixture lives. It is optional
  // because the dialog can be shown only in SetUp, once the navigator is ready.
  std::optional<QCoro::Task<std::optional<bool>>> shown_;
};

TEST_F(PortDialogTest, AHiddenFieldIsCheckedTooAndAValidFormWritesAllFive) {
  ASSERT_EQ(navigator_.depth(), 2);
  EXPECT_FALSE(ports_->expanded());
  type(2, QStringLiteral("7890"));  // the hidden SOCKS port equals the mixed port
  EXPECT_FALSE(ports_->handleUpdate());
  EXPECT_TRUE(ports_->expanded()) << "the field in error is shown";
  // The error is expected on field 0 although field 2 was edited: a clash has two sides, and 7890
  // in both puts the mixed port in error too.
  EXPECT_EQ(ports_->field(0)->error(), AppLocalizations::current().portConflictTip());
  EXPECT_EQ(patchKarvoConfigProvider().value().socksPort, 0) << "nothing written";

  type(2, QStringLiteral("7891"));
  type(0, QStringLiteral("7892"));
  EXPECT_TRUE(ports_->handleUpdate());
  const KarvoConfig c = patchKarvoConfigProvider().value();
  // All five ports are compared at once, so the three left alone must still be 0 after the write.
  EXPECT_EQ(std::tuple(c.mixedPort, c.port, c.socksPort, c.redirPort, c.tproxyPort), std::tuple(7892, 0, 7891, 0, 0));
  ASSERT_TRUE(settle([&] { return (navigator_.depth()) == (1); }));
}

// Listens on `address` at a port the dialog accepts (1024 to 49151; the
// system's own picks may lie above); false when none could be had.
bool holdPortInRange(QTcpServer& holder, const QHostAddress& address) {
  // The process id spreads the starting points over 20000 to 39999, so test programs running side
  // by side seldom try the same port. An id of 45123 gives 20000 + 5123 = 25123. A port already
  // taken makes listen fail, and the loop moves on to the next. The port stays held for as long as
  // `holder` lives.
  const int start = 20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
  for (int port = start; port < 49151; ++port)
    if (holder.listen(address, static_cast<quint16>(port))) return true;
  return false;
}

// A port that another program holds is refused under its field, shown or
// hidden; the port the kernel runs with now is its own and passes.
TEST_F(PortDialogTest, APortAnotherProgramHoldsIsRefusedAndTheOneInForcePasses) {
  QTcpServer holder;
  ASSERT_TRUE(holdPortInRange(holder, QHostAddress::LocalHost));
  const QString held = QString::number(holder.serverPort());
  const struct {
    int field;
    const char* why;
  } cases[] = {{0, "the mixed port"}, {2, "a hidden port"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The old text is put back at the end of each case. Otherwise the second case would have the
    // held port in both fields and meet the conflict rule as well.
    const QString before = ports_->field(c.field)->text();
    type(c.field, held);
    EXPECT_FALSE(ports_->handleUpdate());
    EXPECT_EQ(ports_->field(c.field)->error(), AppLocalizations::current().portInUseTip(held));
    // Only a hidden field has to open the further fields; field 0 is in view either way.
    EXPECT_TRUE(c.field == 0 || ports_->expanded()) << "the field in error is shown";
    EXPECT_EQ(patchKarvoConfigProvider().value().mixedPort, 7890) << "nothing written";
    EXPECT_EQ(patchKarvoConfigProvider().value().socksPort, 0) << "nothing written";
    EXPECT_EQ(navigator_.depth(), 2);
    type(c.field, before);
  }

  // Held by the kernel itself: the value it already has.
  patchKarvoConfigProvider().updateState([&](KarvoConfig config) {
    config.mixedPort = holder.serverPort();
    return config;
  });
  type(0, held);
  EXPECT_TRUE(ports_->handleUpdate());
  EXPECT_EQ(patchKarvoConfigProvider().value().mixedPort, holder.serverPort());
}

// The port is checked where the kernel will listen: a program that holds it on
// either loopback address (IPv4 or IPv6) takes it, with LAN access on or off.
TEST_F(PortDialogTest, APortHeldOnEitherLoopbackAddressIsRefused) {
  const struct {
    QHostAddress::SpecialAddress address;
    bool allowLan;
    const char* why;
  } cases[] = {
      {QHostAddress::LocalHost, false, "127.0.0.1, LAN off"},
      {QHostAddress::LocalHostIPv6, false, "[::1], LAN off"},
      {QHostAddress::LocalHostIPv6, true, "[::1], LAN on"},
      {QHostAddress::LocalHost, true, "127.0.0.1, LAN on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Declared inside the loop, so each case lets go of its port before the next one looks for its
    // own.
    QTcpServer holder;
    if (!holdPortInRange(holder, QHostAddress(c.address))) {
      ASSERT_EQ(c.address, QHostAddress::LocalHostIPv6) << "no port could be held on 127.0.0.1";
      GTEST_SKIP() << "this system has no IPv6 loopback";
    }
    // LAN access is set before the submit because it decides the addresses on which the port
    // matters. The stored mixed port stays 7890, so the held port is never the one in force.
    patchKarvoConfigProvider().updateState([&](KarvoConfig config) {
      config.allowLan = c.allowLan;
      return config;
    });
    const QString held = QString::number(holder.serverPort());
    type(0, held);
    EXPECT_FALSE(ports_->handleUpdate());
    EXPECT_EQ(ports_->field(0)->error(), AppLocalizations::current().portInUseTip(held));
    EXPECT_EQ(patchKarvoConfigProvider().value().mixedPort, 7890) << "nothing written";
    EXPECT_EQ(navigator_.depth(), 2);
  }
}

// The expand button stands at the start of the action row, Reset and Submit at its end.
TEST_F(PortDialogTest, TheExpandButtonStandsAtTheStartOfTheActionRow) {
  CommonDialog* dialog = ports_->dialog();
  ASSERT_TRUE(settle([&] { return dialog->isVisible() && dialog->width() > 0; }));
  auto* more = dialog->findChild<QAbstractButton*>(QStringLiteral("portsMore"));
  ASSERT_NE(more, nullptr);
  QAbstractButton* submit = nullptr;
  // Submit is found by its text in the current language, whereas the expand button has an object
  // name.
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->text() == AppLocalizations::current().submit()) submit = button;
  ASSERT_NE(submit, nullptr);
  // The widgets may have different parents, so each position is mapped into the dialog before
  // edges are compared.
  const QRect moreBox(more->mapTo(dialog, QPoint()), more->size());
  const QRect submitBox(submit->mapTo(dialog, QPoint()), submit->size());
  const QRect field(ports_->field(0)->mapTo(dialog, QPoint()), ports_->field(0)->size());
  EXPECT_LE(moreBox.left(), field.left()) << "at the start, under the fields' left edge";
  // The button may end up to its own width short of the field's right edge, which leaves room for
  // padding. With the field ending at 500 and a button 80 wide, anything from 420 on passes.
  EXPECT_GE(submitBox.right(), field.right() - submit->width()) << "Submit at the end";
}

// The field's message line, as the field shows it.
QWidget* errorLine(OutlinedTextField* field) {
  for (auto* label : field->findChildren<QLabel*>()) {
    if (field->error() && label->text() == *field->error()) return label;
  }
  return nullptr;
}

// The expand button shows the four further fields inside the dialog, and
// collapsing hides them again, with the dialog as small as before.
TEST_F(PortDialogTest, ExpandingShowsTheFourFurtherFieldsInsideTheDialog) {
  CommonDialog* dialog = ports_->dialog();
  openToRest();
  // Measured only after the opening has ended, because the height is later compared for exact
  // equality.
  const int collapsed = dialog->height();
  auto* more = dialog->findChild<QAbstractButton*>(QStringLiteral("portsMore"));
  ASSERT_NE(more, nullptr);
  QTest::mouseClick(more, Qt::LeftButton);
  for (int i = 1; i < 5; ++i) {
    // Each field is waited for, since expanding may take several frames before it lies fully
    // inside the dialog.
    EXPECT_TRUE(settle([&] { return seenInDialog(ports_->field(i), dialog); })) << "field " << i;
  }
  EXPECT_TRUE(seenInDialog(ports_->field(0), dialog));
  QTest::mouseClick(more, Qt::LeftButton);
  EXPECT_TRUE(settle([&] { return dialog->height() == collapsed; }));
  EXPECT_FALSE(ports_->field(1)->isVisible());
}

// A refused value shows its message under the field, inside the dialog:
// each rule's text, and the one for a port another program holds.
TEST_F(PortDialogTest, ARefusedValueShowsItsMessageUnderTheField) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const QString held = QString::number(holder.serverPort());
  const auto l10n = AppLocalizations::current();
  // `submit` tells when the message is due. Wrong text in the mixed port is reported as soon as it
  // is typed, but whether a port is held is found out only on submit. Field 3 starts out hidden,
  // so its case needs the submit to bring it into view.
  const struct {
    int field;
    QString text;
    bool submit;
    QString message;
  } cases[] = {
      {0, QStringLiteral("abc"), false, l10n.numberTip(l10n.mixedPort())},
      {0, QStringLiteral("0"), false, l10n.portTip(l10n.mixedPort())},
      {0, QStringLiteral("65536"), false, l10n.portTip(l10n.mixedPort())},
      {0, QString(), false, l10n.emptyTip(l10n.mixedPort())},
      {0, held, true, l10n.portInUseTip(held)},
      {3, QStringLiteral("abc"), true, l10n.numberTip(l10n.redirPort())},
  };
  CommonDialog* dialog = ports_->dialog();
  openToRest();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString before = ports_->field(c.field)->text();
    type(c.field, c.text);
    if (c.submit) {
      EXPECT_FALSE(ports_->handleUpdate());
    }
    OutlinedTextField* field = ports_->field(c.field);
    ASSERT_EQ(field->error(), c.message);
    QWidget* line = errorLine(field);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(settle([&] { return seenInDialog(line, dialog); })) << "the message is seen";
    // Vertical positions grow downwards, so a top greater than the editor's bottom means below it.
    // Both are taken in window coordinates because the line and the editor may have different
    // parents.
    EXPECT_GT(rectInWindow(line).top(), rectInWindow(field->editor()).bottom()) << "under the field";
    // A label can be visible and well placed yet drawn in the colour of its background; counting
    // the pixels that differ from the dialog's surface rules that out.
    EXPECT_GT(paintedPixels(line, theme().scheme(dialog).surfaceContainerHigh), 0) << "its text is painted";
    type(c.field, before);
    // The line found earlier is still used after the good value returns, so the field has to hide
    // its label and not delete it.
    EXPECT_TRUE(settle([&] { return !line->isVisible(); }));
  }
}

TEST_F(PortDialogTest, ResetAsksFirstAndDismissingWritesNothing) {
  patchKarvoConfigProvider().updateState([](KarvoConfig c) {
    c.mixedPort = 8000;
    return c;
  });
  // The reset is started but not waited for, because it finishes only after the question is
  // answered, and that happens further down in this same function.
  const auto answerReset = [this](bool confirm) {
    [[maybe_unused]] auto task = ports_->handleReset();
    ASSERT_TRUE(settle([&] { return navigator_.depth() == 3; }));
    auto dialogs = navigator_.findChildren<CommonDialog*>();
    CommonDialog* question = nullptr;
    // Two dialogs are open at this point, and the one that is not the port dialog is the question.
    // Its first action declines and its last one confirms.
    for (auto* d : dialogs)
      if (d != ports_->dialog()) question = d;
    ASSERT_NE(question, nullptr);
    qobject_cast<QAbstractButton*>(confirm ? question->actions().back() : question->actions().front())->click();
  };
  // Declining takes away the question alone, leaving the port dialog at depth 2. Confirming closes
  // both, down to depth 1, and brings back the default 7890. The 8000 set at the start differs
  // from that default, so a reset that ran too early would show.
  answerReset(false);
  ASSERT_TRUE(settle([&] { return (navigator_.depth()) == (2); }));
  EXPECT_EQ(patchKarvoConfigProvider().value().mixedPort, 8000);
  answerReset(true);
  ASSERT_TRUE(settle([&] { return (navigator_.depth()) == (1); }));
  EXPECT_EQ(patchKarvoConfigProvider().value().mixedPort, 7890);
}

}  // namespace
