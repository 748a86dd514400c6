#include <gtest/gtest.h>

#include <QTest>

#include "app/application.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "controller/controller_fixture.h"
#include "l10n/app_localizations.h"
#include "manager/window_header.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "providers/settings_cells.h"
#include "state/message_queue.h"
#include "widgets/icons/icon.h"
#include "widgets/theme/theme.h"

namespace {

// The application root against the stand-in kernel, offscreen.
class ShellStartup : public ControllerE2E {
 protected:
  void start() {
    // The proxy stays stopped, so no update loop outlives a test.
    auto config = settings();
    config.appSetting.autoRun = false;
    replaceSettings(config);
    makeController();
    queue_ = std::make_unique<MessageQueue>(eventLoopTimers());
    globalState().setMessageQueue(queue_.get());
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_);
    window().attach(shell_->window());
    controller_->ports().window = std::make_shared<ShellWindow>([this](int code) { exits.push_back(code); });
    awaitTask(controller_->init());
  }
  void TearDown() override {
    globalState().setMessageQueue(nullptr);
    shell_.reset();
    queue_.reset();
    ControllerE2E::TearDown();
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
  }

  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
};

TEST_F(ShellStartup, WindowShowsTheShellWithTheKernelConnected) {
  start();
  EXPECT_TRUE(shell_->window()->isVisible());
  EXPECT_EQ(cells::read(coreStatusProvider()), CoreStatus::connected);
  EXPECT_TRUE(cells::read(initProvider()));
  EXPECT_EQ(shell_->home()->shownLabel(), PageLabel::home);
  EXPECT_EQ(shell_->header()->height(), 40);
  // The tray port is the shell's; this desktop has no tray, which is no error.
  EXPECT_EQ(controller_->ports().tray, shell_->tray());
  EXPECT_FALSE(shell_->tray()->available());
}

TEST_F(ShellStartup, ThemeAndLocaleChangesReachTheOpenPage) {
  start();
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::dark;
    p.primaryColor = 0xFF795548;
    return p;
  });
  EXPECT_TRUE(theme().isDark());
  EXPECT_EQ(theme().seed(), QColor::fromRgba(0xFF795548));
  viewSizeProvider().set(QSizeF(1000, 700));
  QPointer<QWidget> before = shell_->home()->buttons().at(1);
  ASSERT_FALSE(before.isNull());
  appSettingProvider().update([](AppSettingProps p) {
    p.locale = QStringLiteral("zh_CN");
    return p;
  });
  EXPECT_EQ(AppLocalizations::localeName(), QStringLiteral("zh_CN"));
  EXPECT_TRUE(before.isNull()) << "the navigation is built again for the new locale";
  themeSettingProvider().update([](ThemeProps p) {
    p.themeMode = ThemeMode::light;
    p.primaryColor.reset();
    return p;
  });
  EXPECT_FALSE(theme().isDark());
}

TEST_F(ShellStartup, HeaderCloseHidesToTheTrayOrExitsInOrder) {
  start();
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = true;
    return p;
  });
  shell_->header()->closeButton()->click();
  QTRY_VERIFY(!shell_->window()->isVisible());
  EXPECT_TRUE(exits.empty());

  // Ctrl+W takes the same path: with the setting off the client exits.
  awaitTask(window().show());
  appSettingProvider().update([](AppSettingProps p) {
    p.minimizeOnExit = false;
    return p;
  });
  QTest::keyClick(shell_->window(), Qt::Key_W, Qt::ControlModifier);
  QTRY_COMPARE(exits.size(), 1u);
  EXPECT_FALSE(systemProxy.has_value());
}

TEST_F(ShellStartup, MovesAndResizesAreStoredInTheWindowSettings) {
  start();
  shell_->window()->resize(700, 520);
  QCoreApplication::sendPostedEvents();
  auto props = cells::read(windowSettingProvider());
  EXPECT_EQ(props.width, 700);
  EXPECT_EQ(props.height, 520);
  const auto leftBefore = props.left;
  shell_->window()->move(40, 50);
  QCoreApplication::sendPostedEvents();
  props = cells::read(windowSettingProvider());
  EXPECT_EQ(props.left, 40);
  EXPECT_EQ(props.top, 50);
  EXPECT_EQ(props.width, 700);
  Q_UNUSED(leftBefore);
}

}  // namespace
