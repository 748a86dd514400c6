#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "manager/shell_dialogs.h"
#include "providers/state_fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/navigator.h"

namespace {

class ShellDialogsPort : public StateTest {};

// A question asked after the window went, or outside any navigator, is
// dismissed at once instead of waiting for an answer that cannot come.
TEST_F(ShellDialogsPort, WithoutAWindowAQuestionIsDismissed) {
  auto* loose = new QWidget;
  ShellDialogs outside(loose);
  EXPECT_EQ(QCoro::waitFor(outside.showMessage("t", "m", true)), std::nullopt);
  delete loose;

  auto navigator = std::make_unique<Navigator>();
  auto* page = new QWidget;
  navigator->setRoot(page);
  ShellDialogs port(page);
  navigator.reset();
  EXPECT_EQ(QCoro::waitFor(port.showMessage("t", "m", true)), std::nullopt);
}

TEST_F(ShellDialogsPort, TheDialogOpensOverTheNavigatorAndClosesWithItsAnswer) {
  Navigator navigator;
  navigator.resize(800, 600);
  auto* page = new QWidget;
  navigator.setRoot(page);
  navigator.show();
  ShellDialogs port(page);
  auto task = port.showMessage(QStringLiteral("Title"), QStringLiteral("Body"), true);
  ASSERT_EQ(navigator.depth(), 2);
  auto* dialog = navigator.findChild<CommonDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->actions().size(), 2u);
  qobject_cast<QAbstractButton*>(dialog->actions().front())->click();
  EXPECT_EQ(QCoro::waitFor(std::move(task)), std::optional<bool>(false)) << "cancel answers false";
}

}  // namespace
