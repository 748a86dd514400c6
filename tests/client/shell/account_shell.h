#pragma once

// The account window as the shell's tests build it against the stand-in
// kernel, offscreen: the controller with auto-run off, the message queue on
// a manual clock, the shell with a gate whose loads end at once, and the
// parts of the window the tests look at.
//
//   class Notices : public account_shell::AccountShell {};
//   TEST_F(Notices, ...) {
//     prepare();
//     build();
//     attachWindowPort();
//     show(1024, 720);
//     ...
//   }

#include <QApplication>
#include <QCoreApplication>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/splash_page.h"
#include "app/application.h"
#include "common/one_shot_timers.h"
#include "common/window.h"
#include "controller/controller_fixture.h"
#include "dialog_sight.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "manager/status_manager.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "platform/hot_keys.h"
#include "providers/computed_cells.h"
#include "state/message_queue.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/theme.h"

namespace account_shell {

// A gate whose loads end at once; with `signedIn` it finds a stored login, so
// the home shows from the start.
inline SplashGateSteps quickGate(bool signedIn = true) {
  SplashGateSteps steps;
  steps.fetchConfig = []() -> QCoro::Task<bool> { co_return true; };
  steps.loadAuth = []() -> QCoro::Task<> { co_return; };
  steps.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("0.1.0"); };
  steps.checkForUpdate = [](const QString&) { return std::optional<UpdateCheckResult>(); };
  steps.isLoggedIn = [signedIn] { return signedIn; };
  steps.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
  steps.logout = []() -> QCoro::Task<> { co_return; };
  steps.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
  return steps;
}

// What the window shows of `part`: its rectangle cut by every parent's (a
// row scrolled out of its list shows nothing).
inline QRect shownRect(const QWidget* part) {
  QRect shown = rectInWindow(part);
  for (const QWidget* p = part->parentWidget(); p; p = p->parentWidget()) shown &= rectInWindow(p);
  return shown;
}

class AccountShell : public ControllerE2E {
 protected:
  void TearDown() override {
    if (controller_ && cells::read(isStartProvider())) awaitTask(controller_->updateStatus(false));
    globalState().setMessageQueue(nullptr);
    shell_.reset();
    queue_.reset();
    theme().setTextScale(1.0);
    theme().setBrightness(Brightness::light);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    frameClock().setManual(false);
    ControllerE2E::TearDown();
  }

  // The controller made on the stored settings with auto-run off (and what
  // `arrange` changes), and the message queue on the manual clock.
  void prepare(const std::function<void(Config&)>& arrange = {}) {
    frameClock().setManual(true);
    auto config = settings();
    config.appSetting.autoRun = false;
    if (arrange) arrange(config);
    replaceSettings(config);
    makeController();
    queue_ = std::make_unique<MessageQueue>(clock_);
    globalState().setMessageQueue(queue_.get());
  }

  // The shell on `steps`, its window the one the controller's window stands for.
  void build(SplashGateSteps steps = quickGate()) {
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_, nullptr, std::move(steps));
    window().attach(shell_->window());
  }

  // The controller's window port on the shell's navigator.
  void attachWindowPort() {
    auto port = std::make_shared<ShellWindow>([](int) {}, [] { return false; });
    port->setRootNavigator(shell_->navigator());
    controller_->ports().window = port;
  }

  // The window at `width` x `height`, shown and exposed.
  void show(int width, int height) {
    shell_->window()->resize(width, height);
    shell_->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_->window()));
  }

  // The language named `language` (as language_sight names it), the text scale and the brightness.
  static void wear(const char* language, double scale, Brightness brightness) {
    for (const auto& entry : language_sight::languages())
      if (entry.name == std::string(language)) AppLocalizations::load(entry.locale);
    theme().setTextScale(scale);
    theme().setBrightness(brightness);
  }

  // Runs what is queued and steps the frame clock past every move and fade.
  static void rest() {
    for (int i = 0; i < 12; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The home's power button, while it shows.
  [[nodiscard]] QWidget* power() const {
    if (!shell_ || !shell_->home()) return nullptr;
    auto* home = shell_->home()->findChild<AccelHomeView*>();
    return home && home->powerButton()->isVisible() ? home->powerButton() : nullptr;
  }

  // The notice card, while it shows.
  [[nodiscard]] Toast* card() const {
    Toast* shown = shell_->status()->toast();
    return shown && shown->isVisible() ? shown : nullptr;
  }

  ManualTimers clock_;
  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
};

}  // namespace account_shell
