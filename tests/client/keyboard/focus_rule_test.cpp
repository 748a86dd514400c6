// Where the keyboard's ring shows: where the keyboard brought the focus, and
// nowhere the pointer did. A button that a click takes away hands the
// keyboard on as Tab would, but shows no ring there; pressed by keys, it
// does. A page opened from a settings row gives the keyboard back to that row
// when it closes, in a wide window and in a narrow one (where the page grows
// out of the row), and the row shows its ring when the keyboard closed it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "keyboard/keys.h"
#include "providers/state_fixture.h"
#include "views/config/general_items.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_pages.h"
#include "widgets/list/list_item.h"
#include "widgets/navigation/navigator.h"
#include "widgets/theme/theme.h"

namespace {

using keys::focused;
using keys::press;
using keys::rest;
using keys::rowTitle;

// Two buttons; the first hides itself when pressed, as 重试 does once its reload starts.
struct RetryPair {
  QWidget window;
  TextButton* retry = new TextButton(QStringLiteral("Retry"));
  TextButton* copy = new TextButton(QStringLiteral("Copy"));
  RetryPair() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(retry);
    column->addWidget(copy);
    QObject::connect(retry, &QAbstractButton::clicked, retry, [this] { retry->hide(); });
    window.resize(200, 120);
    window.show();
    window.activateWindow();
  }
};

// Fault each case catches: a ring on the button the keyboard was handed on to
// after a click (the hand-on fakes a Tab), or none after a key press.
TEST(FocusRule, AButtonTakenAwayHandsTheKeyboardOnWithARingOnlyWhenKeysPressedIt) {
  frameClock().setManual(true);
  struct Case {
    const char* name;
    bool byKeyboard;
  };
  for (const Case c : {Case{"a click on Retry", false}, Case{"Tab to Retry and Space", true}}) {
    SCOPED_TRACE(c.name);
    StateLayer::forgetLastInput();
    RetryPair pair;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pair.window));
    if (c.byKeyboard) {
      pair.window.setFocus();
      for (int i = 0; i < 4 && focused() != pair.retry; ++i) press(Qt::Key_Tab);
      ASSERT_EQ(focused(), pair.retry);
      press(Qt::Key_Space);
    } else {
      QTest::mouseClick(pair.retry, Qt::LeftButton, {}, pair.retry->rect().center());
    }
    rest();
    ASSERT_TRUE(pair.retry->isHidden());
    ASSERT_EQ(focused(), pair.copy) << "the keyboard is handed on";
    EXPECT_EQ(StateLayer::of(pair.copy)->has(StateLayer::focused), c.byKeyboard);
    if (c.byKeyboard) {
      EXPECT_TRUE(ringStandsOut(pair.copy));
    }
  }
  frameClock().setManual(false);
}

class RowPages : public keys::KeysWindow {
 protected:
  void open(int width) {
    openWindow({width, 600});
    navigator_->setRoot(new ConfigView());
    rest();
  }
  ListItem* row(const QString& title) const {
    for (ListItem* r : navigator_->findChildren<ListItem*>())
      if (rowTitle(r) == title && r->isVisible()) return r;
    return nullptr;
  }
};

// The Hosts row opens its page by Space; Escape closes it. The keyboard is
// back on the row, which shows its ring (the next Tab goes on from it, not
// from the page's start). Wide, the page is pushed; 600 wide or less, it grows
// out of the row.
TEST_F(RowPages, APageOpenedFromARowGivesTheKeyboardBackToItsRowWithItsRing) {
  for (const int width : {1100, 600, 420}) {
    SCOPED_TRACE(width);
    open(width);
    ListItem* hosts = row(QStringLiteral("Hosts"));
    ASSERT_NE(hosts, nullptr);
    navigator_->setFocus();
    for (int i = 0; i < 60 && focused() != hosts; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(focused(), hosts) << "Tab reaches the row";
    press(Qt::Key_Space);
    rest(12);
    ASSERT_EQ(navigator_->depth(), 2) << "the page opened";
    ASSERT_NE(navigator_->findChild<MapInputPage*>(), nullptr);
    press(Qt::Key_Escape);
    rest(12);
    ASSERT_EQ(navigator_->depth(), 1) << "the page closed";
    EXPECT_EQ(focused(), hosts) << "the keyboard is on " << keys::nameOf(focused());
    EXPECT_TRUE(StateLayer::of(hosts)->has(StateLayer::focused)) << "no ring on the row";
    EXPECT_TRUE(ringStandsOut(hosts));
    navigator_.reset();
    rest();
  }
}

}  // namespace
