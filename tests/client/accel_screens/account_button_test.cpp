// The account button while busy: its spinner stands in for the label, and
// neither a press nor the keyboard clicks it until the work ends.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "account_widgets/account_button.h"
#include "widgets/icons/indicators.h"
#include "widgets/motion/frame_clock.h"

namespace {

using Look = AccountButton::Look;

struct BusyCase {
  Look look;
  const char* fault;
};

// Every look that can be busy.
const BusyCase kBusyCases[] = {
    {Look::primary, "the sign-in pill runs its form twice"},
    {Look::filled, "a pill button sends its request twice from the keyboard"},
    {Look::light, "a light pill button reacts while busy"},
    {Look::warning, "a warning pill button reacts while busy"},
    {Look::danger, "a red answer reacts while busy"},
    {Look::round, "the round refresh button starts a second refresh"},
};

TEST(AccountButtonBusy, TakesNeitherPressesNorKeysUntilTheWorkEnds) {
  frameClock().setManual(true);
  for (const auto& c : kBusyCases) {
    QWidget window;
    auto* button = new AccountButton(QStringLiteral("兑换"), c.look, QStringLiteral("refresh"), &window);
    button->resize(button->sizeHint().expandedTo(QSize(120, 40)));
    window.show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    button->setBusy(true);
    auto* spinner = button->findChild<CircularProgressIndicator*>();
    ASSERT_NE(spinner, nullptr) << c.fault;
    EXPECT_TRUE(spinner->isVisible()) << c.fault;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0) << c.fault;

    button->setBusy(false);
    EXPECT_FALSE(spinner->isVisible()) << c.fault;
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 2) << c.fault;
  }
}

}  // namespace
