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

// One look to try, with the words a failed check prints. The chip has two rows because being
// chosen changes the colours its spinner has to stand out from.
struct BusyCase {
  Look look;
  const char* fault;
  bool chosen = false;
};

// Every look that can be busy.
const BusyCase kBusyCases[] = {
    {Look::primary, "the sign-in pill runs its form twice"},
    {Look::plan, "the plan pill reacts while busy"},
    {Look::secondary, "the busy 取消订单 pill is empty: no label and no spinner"},
    {Look::chip, "a busy choice chip shows nothing"},
    {Look::chip, "a chosen chip's spinner is ink on ink", true},
    {Look::row, "a busy choice row shows nothing"},
    {Look::filled, "a pill button sends its request twice from the keyboard"},
    {Look::light, "a light pill button reacts while busy"},
    {Look::warning, "a warning pill button reacts while busy"},
    {Look::danger, "a red answer reacts while busy"},
    {Look::round, "the round refresh button starts a second refresh"},
};

// Runs every look through the same cycle: busy, a mouse click and a Space that must not count,
// then idle, where the same two inputs must count.
TEST(AccountButtonBusy, TakesNeitherPressesNorKeysUntilTheWorkEnds) {
  // With the clock in manual mode the spinner moves only when pumped, so the grabbed frame does
  // not depend on how fast the machine is.
  frameClock().setManual(true);
  for (const auto& c : kBusyCases) {
    QWidget window;
    auto* button = new AccountButton(QStringLiteral("兑换"), c.look, QStringLiteral("refresh"), &window);
    button->resize(button->sizeHint().expandedTo(QSize(120, 40)));
    window.show();
    button->setChosen(c.chosen);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    button->setBusy(true);
    auto* spinner = button->findChild<CircularProgressIndicator*>();
    ASSERT_NE(spinner, nullptr) << c.fault;
    EXPECT_TRUE(spinner->isVisible()) << c.fault;
    // The busy mark is seen: its arc stands out from the button's ground.
    ASSERT_FALSE(spinner->size().isEmpty()) << c.fault;
    frameClock().pump(100);
    const QImage face = button->grab().toImage();
    const QRect mark = spinner->geometry();
    // The indicator is round, so the corner of its square shows the button behind it rather than
    // the arc.
    const QColor ground = face.pixelColor(mark.topLeft());
    // The largest sum of the three channel differences over the spinner's square. On a white
    // ground, a pixel of (200, 200, 200) gives 3 * 55 = 165 and passes the limit of 150; (210,
    // 210, 210) gives 135 and fails.
    int contrast = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
      for (int x = mark.left(); x <= mark.right(); ++x) {
        const QColor seen = face.pixelColor(x, y);
        contrast = std::max(contrast, std::abs(seen.red() - ground.red()) + std::abs(seen.green() - ground.green()) +
                                          std::abs(seen.blue() - ground.blue()));
      }
    EXPECT_GT(contrast, 150) << c.fault;
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0) << c.fault;

    button->setBusy(false);
    EXPECT_FALSE(spinner->isVisible()) << c.fault;
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(button, Qt::LeftButton);
    // The spy has counted since before the button went busy, so exactly 2 also shows that no click
    // held back earlier was delivered late.
    EXPECT_EQ(clicks.count(), 2) << c.fault;
  }
  frameClock().setManual(false);
}

}  // namespace
