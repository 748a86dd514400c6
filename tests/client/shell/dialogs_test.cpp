#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "manager/shell_dialogs.h"
#include "providers/state_fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/dialog/update_dialogs.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

class ShellDialogsPort : public StateTest {
 protected:
  // A shown navigator whose root page is the dialogs' window.
  QWidget* shownPage() {
    navigator.resize(800, 600);
    auto* page = new QWidget;
    navigator.setRoot(page);
    navigator.show();
    return page;
  }
  Navigator navigator;
};

// A question asked after the window went, or outside any navigator, is
// dismissed at once instead of waiting for an answer that cannot come.
TEST_F(ShellDialogsPort, WithoutAWindowAQuestionIsDismissed) {
  auto* loose = new QWidget;
  ShellDialogs outside(loose);
  EXPECT_EQ(QCoro::waitFor(outside.showMessage("t", "m", true)), std::nullopt);
  delete loose;

  auto closed = std::make_unique<Navigator>();
  auto* page = new QWidget;
  closed->setRoot(page);
  ShellDialogs port(page);
  closed.reset();
  EXPECT_EQ(QCoro::waitFor(port.showMessage("t", "m", true)), std::nullopt);
}

TEST_F(ShellDialogsPort, TheDialogOpensOverTheNavigatorAndClosesWithItsAnswer) {
  ShellDialogs port(shownPage());
  auto task = port.showMessage(QStringLiteral("Title"), QStringLiteral("Body"), true);
  ASSERT_EQ(navigator.depth(), 2);
  auto* dialog = navigator.findChild<CommonDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->actions().size(), 2u);
  qobject_cast<QAbstractButton*>(dialog->actions().front())->click();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::optional<bool>(false)) << "cancel answers false";
}

TEST_F(ShellDialogsPort, ATitleStyleMessageIsShownInTheTitleMediumStyle) {
  ShellDialogs port(shownPage());
  const auto labelOf = [this](const QString& text) -> QLabel* {
    for (auto* label : navigator.findChildren<QLabel*>())
      if (label->text() == text) return label;
    return nullptr;
  };
  const auto confirm = [](QLabel* label) {
    for (QWidget* w = label; w != nullptr; w = w->parentWidget()) {
      if (auto* dialog = qobject_cast<CommonDialog*>(w)) {
        qobject_cast<QAbstractButton*>(dialog->actions().back())->click();
        return;
      }
    }
    ADD_FAILURE() << "no dialog around the message";
  };
  EXPECT_NE(theme().font(TextRole::titleMedium), theme().font(TextRole::bodyMedium));
  const struct {
    bool titleStyle;
    QString message;
    TextRole role;
  } cases[] = {{false, QStringLiteral("plain"), TextRole::bodyMedium},
               {true, QStringLiteral("a: failed \n"), TextRole::titleMedium}};
  for (const auto& c : cases) {
    auto task = c.titleStyle ? port.showTitleStyleMessage(QStringLiteral("tip"), c.message, false)
                             : port.showMessage(QStringLiteral("tip"), c.message, false);
    auto* label = labelOf(c.message);
    ASSERT_NE(label, nullptr) << c.message.toStdString();
    EXPECT_EQ(label->font(), theme().font(c.role)) << c.message.toStdString();
    confirm(label);
    EXPECT_EQ(QCoro::waitFor(std::move(task)), std::optional<bool>(true));
  }
}

// The update check's dialogs are drawn as their own: the new-version dialog
// with its header, warning and notes boxes and its two buttons; the result
// dialog with its badge and one button. Neither is the plain message dialog.
TEST_F(ShellDialogsPort, TheUpdateDialogsAreDrawnWithTheirHeaderBoxesAndButtons) {
  ShellDialogs port(shownPage());
  const auto text = [](QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  };
  struct Case {
    bool required;
    QString notes;
    std::optional<bool> answer;  // what the user does: cancel, download, or a tap outside
  } cases[] = {
      {false, QStringLiteral("- faster start"), false},
      {false, QString(), std::nullopt},
      {true, QStringLiteral("- security fix"), true},
  };
  for (const auto& c : cases) {
    auto task = port.showUpdateDialog(c.required, QStringLiteral("1.3.0"), c.notes);
    auto* dialog = navigator.findChild<UpdateDialog*>();
    ASSERT_NE(dialog, nullptr) << "the new-version dialog is its own, not a message";
    EXPECT_EQ(navigator.findChild<CommonDialog*>(), nullptr);
    EXPECT_EQ(dialog->sizeHint().width(), 300);
    EXPECT_EQ(text(dialog, "updateTitle"), c.required ? QStringLiteral("需要更新") : QStringLiteral("Discover the new version"));
    EXPECT_EQ(text(dialog, "updateVersion"), QStringLiteral("v1.3.0"));
    EXPECT_EQ(text(dialog, "updateWarningText"),
              c.required ? QStringLiteral("当前版本过低，请更新后继续使用") : QStringLiteral("<none>"));
    EXPECT_EQ(text(dialog, "updateNotesText"), c.notes.isEmpty() ? QStringLiteral("<none>") : c.notes);
    EXPECT_EQ(dialog->cancelButton() != nullptr, !c.required);
    if (dialog->cancelButton()) {
      EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    }
    EXPECT_EQ(dialog->downloadButton()->text(), QStringLiteral("Go to download"));
    if (c.answer == true) {
      // A required update stays through a tap outside and a back request.
      QTest::mouseClick(navigator.topRoute()->frame(), Qt::LeftButton, {}, QPoint(2, 2));
      navigator.handleBack();
      QCoreApplication::processEvents();
      EXPECT_EQ(navigator.findChild<UpdateDialog*>(), dialog);
      dialog->downloadButton()->click();
    } else if (c.answer == false) {
      dialog->cancelButton()->click();
    } else {
      QTest::mouseClick(navigator.topRoute()->frame(), Qt::LeftButton, {}, QPoint(2, 2));
    }
    EXPECT_EQ(QCoro::waitFor(std::move(task)), c.answer);
    ASSERT_TRUE(QTest::qWaitFor([this] { return navigator.findChild<UpdateDialog*>() == nullptr; }));
  }

  for (const bool failed : {true, false}) {
    auto task = port.showCheckResultDialog(failed);
    auto* dialog = navigator.findChild<UpdateResultDialog*>();
    ASSERT_NE(dialog, nullptr) << failed;
    EXPECT_EQ(navigator.findChild<CommonDialog*>(), nullptr);
    EXPECT_EQ(dialog->sizeHint().width(), 280);
    EXPECT_EQ(text(dialog, "updateResultTitle"), QStringLiteral("Check for updates"));
    EXPECT_EQ(text(dialog, "updateResultMessage"),
              failed ? QStringLiteral("Update check failed, please try again later")
                     : QStringLiteral("已是最新版本"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
    dialog->confirmButton()->click();
    QCoro::waitFor(std::move(task));
    ASSERT_TRUE(QTest::qWaitFor([this] { return navigator.findChild<UpdateResultDialog*>() == nullptr; }));
  }
}

}  // namespace

namespace {

QRect inside(const QWidget* widget, const QWidget* top) { return {widget->mapTo(top, QPoint()), widget->size()}; }

// The new-version dialog at the narrowest window and the largest text, in
// every language: its download button shows its whole label (the two buttons
// stand one above the other where one row cannot hold both), and long notes
// are never cut mid-line: what does not fit scrolls, with its bar shown.
TEST_F(ShellDialogsPort, TheUpdateDialogShowsItsButtonsWholeAndScrollsItsNotes) {
  QString notes;
  for (int i = 1; i <= 14; ++i) notes += QStringLiteral("- change number %1 of this release, told at length\n").arg(i);
  // The narrowest window, at its usual height and at the lowest it may be.
  for (const int height : {600, 400})
  for (const double scale : {1.4, 1.0}) {
    for (const auto& language : language_sight::languages()) {
      SCOPED_TRACE(std::string(language.name) + " " + std::to_string(scale) + " " + std::to_string(height));
      AppLocalizations::load(language.locale);
      theme().setTextScale(scale);
      ShellDialogs port(shownPage());
      navigator.resize(380, height);
      auto task = port.showUpdateDialog(false, QStringLiteral("1.3.0"), notes);
      auto* dialog = navigator.findChild<UpdateDialog*>();
      ASSERT_NE(dialog, nullptr);
      // Shown and laid out.
      ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isVisible() && dialog->downloadButton()->width() > 0; }));
      QCoreApplication::processEvents();
      EXPECT_TRUE(navigator.rect().contains(inside(dialog, &navigator))) << "the dialog leaves the window";
      auto* download = qobject_cast<UpdateDialogButton*>(dialog->downloadButton());
      ASSERT_NE(download, nullptr);
      EXPECT_EQ(download->shownLabel(), AppLocalizations::current().goDownload()) << "the main button is cut";
      QAbstractButton* cancel = dialog->cancelButton();
      EXPECT_GE(cancel->width(), cancel->sizeHint().width()) << "the cancel button is cut";
      // Every part can be seen: at once, or scrolled to where the window is too low for the whole dialog.
      auto* whole = dialog->findChild<QScrollArea*>(QStringLiteral("updateScroll"));
      ASSERT_NE(whole, nullptr);
      auto* box = dialog->findChild<QWidget*>(QStringLiteral("updateNotes"));
      ASSERT_NE(box, nullptr);
      for (QWidget* part : {static_cast<QWidget*>(box), static_cast<QWidget*>(download), static_cast<QWidget*>(cancel)}) {
        whole->ensureWidgetVisible(part, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(navigator.rect().contains(inside(part, &navigator))) << part->objectName().toStdString() << " is out of the window";
        EXPECT_TRUE(inside(whole->viewport(), &navigator).contains(inside(part, &navigator)))
            << part->objectName().toStdString() << " cannot be scrolled into sight";
      }
      // The notes: a box that shows a whole number of nothing cut, or scrolls.
      auto* text = dialog->findChild<QLabel*>(QStringLiteral("updateNotesText"));
      auto* scroll = text ? qobject_cast<QAbstractScrollArea*>(text->parentWidget()->parentWidget()->parentWidget())
                          : nullptr;
      ASSERT_NE(scroll, nullptr);
      const int needed = text->heightForWidth(text->width());
      EXPECT_GE(text->height(), needed) << "the notes' text is given less than it needs";
      if (needed > scroll->viewport()->height()) {
        auto* bar = scroll->findChild<CommonScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible()) << "the notes are cut with no scroll bar";
        EXPECT_GE(scroll->verticalScrollBar()->maximum(), needed - scroll->viewport()->height() - 1)
            << "the end of the notes cannot be reached";
      }
      dialog->cancelButton()->click();
      EXPECT_EQ(QCoro::waitFor(std::move(task)), std::optional<bool>(false));
      ASSERT_TRUE(QTest::qWaitFor([this] { return navigator.findChild<UpdateDialog*>() == nullptr; }));
    }
  }
}

}  // namespace
