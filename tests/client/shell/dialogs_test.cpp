#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "manager/shell_dialogs.h"
#include "providers/state_fixture.h"
#include "widgets/dialog/common_dialog.h"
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

}  // namespace
