/*
 * Clicks every switch of the application settings view and checks which field it writes. The table
 * ties each title to a pointer to a member, so one loop serves all rows: it copies the settings,
 * clicks, compares the provider and the stored record, then changes the field through the provider
 * and reads the switch again. Each pass flips its field twice and so leaves the settings as it
 * found them for the next row.
 */
#include "views/application_setting/application_setting_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "providers/settings_cells.h"
#include "providers/state_fixture.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"

namespace {

class ApplicationSettingTest : public StateTest {};

struct Row {
  const char* title;
  bool AppSettingProps::*field;
};

// The rows in the order shown, with the field each one switches.
const Row kRows[] = {
    {"Minimize on exit", &AppSettingProps::minimizeOnExit},
    {"Auto launch", &AppSettingProps::autoLaunch},
    {"SilentLaunch", &AppSettingProps::silentLaunch},
    {"AutoRun", &AppSettingProps::autoRun},
    {"Tab animation", &AppSettingProps::isAnimateToPage},
    {"Logcat", &AppSettingProps::openLogs},
    {"Auto close connections", &AppSettingProps::closeConnections},
    {"Only statistics proxy", &AppSettingProps::onlyStatisticsProxy},
    {"Auto check updates", &AppSettingProps::autoCheckUpdate},
};

TEST_F(ApplicationSettingTest, EachSwitchWritesOnlyItsOwnFieldAndFollowsChangesFromElsewhere) {
  ApplicationSettingView view;
  view.resize(400, 900);
  view.show();
  // Must hold before the loop, which uses the table's index on the view's rows. Dividers stand
  // only between rows: 8 for 9 rows.
  ASSERT_EQ(view.rows().size(), std::size(kRows));
  EXPECT_EQ(view.findChildren<Divider*>().size(), std::size(kRows) - 1);

  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.title);
    ListItem* item = view.rows()[i];
    EXPECT_EQ(item->findChildren<QLabel*>().first()->text(), row.title);
    CommonSwitch* control = item->switchControl();
    ASSERT_NE(control, nullptr);
    const AppSettingProps before = appSettingProvider().value();
    EXPECT_EQ(control->value(), before.*row.field);

    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // A copy of the old settings with one field flipped; comparing whole records also catches a
    // switch that writes a second field.
    AppSettingProps expected = before;
    expected.*row.field = !(before.*row.field);
    EXPECT_EQ(appSettingProvider().value(), expected) << "only this field changed";
    EXPECT_EQ(globalState().config.appSetting, expected) << "stored in the settings record";
    EXPECT_EQ(control->value(), expected.*row.field);

    // A change made elsewhere (the tray's auto-launch entry) shows at once.
    appSettingProvider().updateState([&row](AppSettingProps p) {
      // The second flip restores the first value, and the switch has to follow without a click or
      // a turn of the event loop.
      p.*row.field = !(p.*row.field);
      return p;
    });
    EXPECT_EQ(control->value(), before.*row.field);
  }
}

}  // namespace
