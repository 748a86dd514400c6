// The tools' dialogs by keyboard, in a window whose side bar follows the
// pages in the focus chain (as the client's does): a destructive question
// opens on its safe action, marked as the button Return presses, and Return
// there changes nothing; Tab and Shift+Tab go round a dialog and never reach
// the side bar behind the dim; a dialog taller than a small window scrolls,
// shows its bar, and keeps the focused field and its error line in view.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>

#include "common/detached.h"
#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "tools/settle.h"
#include "views/config/port_dialog.h"
#include "views/developer/developer_view.h"
#include "views/theme/theme_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

std::string nameOf(const QWidget* w) {
  if (!w) return "nothing";
  return (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
          (qobject_cast<const QAbstractButton*>(w) ? QLatin1Char(' ') + static_cast<const QAbstractButton*>(w)->text()
                                                   : QString()))
      .toStdString();
}

class DialogKeyboard : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    frameClock().setManual(true);
    window_.resize(800, 700);
    navigator_ = new Navigator(&window_);
    navigator_->setGeometry(kSideWidth, 0, 800 - kSideWidth, 700);
    // Made after the navigator: next to it in the focus chain, as the client's side bar is.
    side_ = new QPushButton(QStringLiteral("side"), &window_);
    side_->setGeometry(0, 0, kSideWidth, 40);
    root_ = new QWidget;
    navigator_->setRoot(root_);
    window_.show();
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void TearDown() override {
    delete navigator_;
    frameClock().pump(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StateTest::TearDown();
  }
  // The frame clock past every opening and fade.
  static void rest() {
    for (int i = 0; i < 10; ++i) {
      frameClock().pump(200);
      QCoreApplication::processEvents();
    }
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), key, modifiers);
    QCoreApplication::processEvents();
  }
  // The newest open dialog with the keyboard inside it.
  CommonDialog* openDialog() {
    CommonDialog* dialog = nullptr;
    const bool open = settle([&] {
      dialog = topDialog<CommonDialog>(navigator_);
      return dialog && dialog->isVisible() && !navigator_->isAnimating() && focused() && dialog->isAncestorOf(focused());
    });
    return open ? dialog : nullptr;
  }

  static constexpr int kSideWidth = 80;
  QWidget window_;
  Navigator* navigator_ = nullptr;
  QPushButton* side_ = nullptr;
  QWidget* root_ = nullptr;
};

// Each question whose confirming action destroys something. Fault each case
// catches: the question opens on its confirming action (Return at once
// destroys), or nothing marks the button Return presses.
TEST_F(DialogKeyboard, DestructiveQuestionsOpenOnTheirSafeActionMarkedAndReturnThereKeepsEverything) {
  const auto l10n = AppLocalizations::current();
  struct Case {
    const char* name;
    std::function<void(QWidget* root)> ask;
    std::function<bool()> untouched;
  };
  const Case cases[] = {
      {"the port dialog's Reset",
       [](QWidget* root) {
         auto* ports = new PortDialog();
         runDetached(showCommonDialog<bool>(root, ports->dialog()), QStringLiteral("ports"));
         settle([ports] { return ports->isVisible() && !Navigator::of(ports)->isAnimating(); });
         runDetached(ports->handleReset(), QStringLiteral("reset ports"));
       },
       [] { return patchKarvoConfigProvider().value().mixedPort == 8000; }},
      {"Clear Data",
       [](QWidget* root) {
         auto* view = new DeveloperView();
         view->setParent(root);
         view->show();
         runDetached(view->clearData(), QStringLiteral("clear data"));
       },
       [] { return appSettingProvider().value().developerMode; }},
      {"the theme colours' Reset",
       [](QWidget* root) {
         auto* item = new PrimaryColorItem(root);
         item->show();
         runDetached(item->handleReset(), QStringLiteral("reset colours"));
       },
       [] { return themeSettingProvider().value().primaryColor == std::int64_t{0xFF00FF00}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    patchKarvoConfigProvider().updateState([](KarvoConfig config) {
      config.mixedPort = 8000;
      return config;
    });
    appSettingProvider().updateState([](AppSettingProps props) {
      props.developerMode = true;
      return props;
    });
    themeSettingProvider().updateState([](ThemeProps props) {
      props.primaryColor = std::int64_t{0xFF00FF00};
      return props;
    });
    c.ask(root_);
    CommonDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << "the question did not open with the keyboard in it";
    ASSERT_EQ(dialog->actions().size(), 2U);
    auto* safe = qobject_cast<QAbstractButton*>(dialog->actions().front());
    auto* confirm = qobject_cast<QAbstractButton*>(dialog->actions().back());
    ASSERT_EQ(focused(), safe) << "the keyboard is on " << nameOf(focused());
    EXPECT_EQ(safe->text(), l10n.cancel());
    rest();
    // What the user sees: the safe action marked, alone and standing out, and the mark goes with the keyboard.
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{safe});
    EXPECT_TRUE(markStandsOut(safe)) << "the safe action looked no different while Return pressed it";
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), confirm);
    rest();
    EXPECT_EQ(markedButtons(dialog), std::vector<QAbstractButton*>{confirm}) << "the mark stayed on the safe action";
    EXPECT_TRUE(markStandsOut(confirm)) << "the confirming action shows nothing once it has the keyboard";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), safe);
    press(Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return topDialog<CommonDialog>(navigator_) != dialog || !dialog->isVisible(); }))
        << "Return on the safe action closed nothing";
    rest();
    EXPECT_TRUE(c.untouched()) << "Return destroyed what the question was about";
    // Whatever the case left open goes before the next.
    while (navigator_->canPop()) {
      navigator_->pop();
      rest();
    }
    for (QWidget* child : root_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  }
}

// Tab past the port dialog's Submit and Shift+Tab before its first field stay
// inside the dialog, going round its stops; the side bar behind the dim is
// never reached.
TEST_F(DialogKeyboard, TabAndShiftTabGoRoundThePortDialog) {
  auto* ports = new PortDialog();
  runDetached(showCommonDialog<bool>(root_, ports->dialog()), QStringLiteral("ports"));
  CommonDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  ports->handleMore();
  rest();
  QWidget* first = ports->field(0)->editor();
  ASSERT_EQ(focused(), first);
  // The five fields, the expand button, Reset and Submit.
  constexpr int kStops = 8;
  std::vector<QWidget*> walked;
  for (int i = 0; i < 2 * kStops; ++i) {
    press(Qt::Key_Tab);
    walked.push_back(focused());
    ASSERT_TRUE(focused() && dialog->isAncestorOf(focused())) << "Tab " << i + 1 << " left the dialog for " << nameOf(focused());
  }
  EXPECT_EQ(walked[kStops - 1], first) << "round after the last stop";
  EXPECT_EQ(walked[kStops - 2]->property("text").toString(), AppLocalizations::current().submit()) << "Submit comes last";
  EXPECT_EQ(walked[2 * kStops - 1], first);
  for (int i = 0; i < kStops; ++i) {
    EXPECT_EQ(walked[static_cast<std::size_t>(i)], walked[static_cast<std::size_t>(i + kStops)]) << "the same round twice";
  }
  press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), walked[kStops - 2]) << "Shift+Tab from the first field goes round to Submit, not to "
                                           << nameOf(focused());
  for (int i = 0; i < 2 * kStops; ++i) {
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(focused() && dialog->isAncestorOf(focused())) << "Shift+Tab left the dialog for " << nameOf(focused());
  }
  EXPECT_FALSE(side_->hasFocus());
}

// The field's message line, as the field shows it.
QWidget* shownErrorLine(OutlinedTextField* field) {
  for (auto* label : field->findChildren<QLabel*>()) {
    if (field->error() && label->text() == *field->error() && label->isVisible()) return label;
  }
  return nullptr;
}

// Five refused ports in a small window: the dialog is taller than the window.
// After Submit the keyboard is on the first refused field; Tab walks the
// others; each, with its message, is seen inside the dialog, and the bar shows
// at rest that the dialog scrolls.
TEST_F(DialogKeyboard, AnOverflowingPortDialogScrollsAndKeepsTheFocusedFieldAndItsErrorInView) {
  window_.resize(kSideWidth + 380, 340);
  navigator_->setGeometry(kSideWidth, 0, 380, 340);
  auto* ports = new PortDialog();
  for (int i = 0; i < 5; ++i) ports->field(i)->setText(QStringLiteral("1"));
  runDetached(showCommonDialog<bool>(root_, ports->dialog()), QStringLiteral("ports"));
  CommonDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(ports->handleUpdate());
  ASSERT_TRUE(ports->expanded());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    OutlinedTextField* field = ports->field(i);
    if (i > 0) press(Qt::Key_Tab);
    ASSERT_EQ(focused(), field->editor()) << "the keyboard is on " << nameOf(focused());
    EXPECT_TRUE(settle([&] {
      QWidget* line = shownErrorLine(field);
      return line && seenInDialog(field->editor(), dialog) && seenInDialog(line, dialog);
    })) << "the focused field or its message lies outside the dialog's box";
  }
  rest();
  EXPECT_GT(dialog->scrollArea()->verticalScrollBar()->maximum(), 0) << "the content fits: no overflow to show";
  CommonScrollBar* bar = dialog->scrollArea()->bar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(dialog->window()->rect().contains(rectInWindow(bar)));
  EXPECT_GT(paintedPixels(bar, theme().scheme(dialog).surfaceContainerHigh), 20) << "no bar shows at rest";
}

}  // namespace
