// The idle benchmark's client: the real client start-up (the same entry as
// `norvale`), brought into the case that NORVALE_BENCH_IDLE_CASE names and
// then left alone:
// - "rest": the window as the start-up leaves it;
// - "dialog": a message dialog open over the window's page;
// - "tray": the window hidden (to the tray where the desktop has one);
// - "proxy": the proxy on, as a user turns it on: signed in on the login page
//   with the stand-in panel's demo account, the first notice closed, and the
//   account home's power button pressed, which imports the account's
//   subscription profile and starts the proxy with it on the stand-in kernel;
//   its traffic flows and the home shows it.
// Once the case has settled it writes "ready <monotonic ns>" on the report
// descriptor, or "failed <step>" when the case did not come about (no dialog
// shown, the window still on screen, no sign-in, a start that failed); from
// then on it does only what the client does by itself, until a termination
// signal ends it through the ordinary exit path.

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "account_views/home/home_view.h"
#include "account_widgets/account_button.h"
#include "account_widgets/auth_parts.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/login_page.h"
#include "app/client_entry.h"
#include "common/detached.h"
#include "common/window.h"
#include "controller/app_controller.h"
#include "first_paint_probe.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "state/proxy_run_state.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/navigation/navigator.h"

#ifndef NORVALE_CORE_SHA256
#define NORVALE_CORE_SHA256 ""
#endif

namespace {

// Time for what a case starts (an animation, the first traffic figures) to end.
constexpr int kSettleMs = 2000;
constexpr int kPollMs = 50;
// The longest a step of the proxy case (the login page, the sign-in, the
// first notice, the start) may take before the case counts as failed.
constexpr int kStepLimitMs = 30000;
// The first notice opens this long after the account home has loaded, if the
// panel has one.
constexpr int kNoticeWaitMs = 3000;

AppController* controller() { return dynamic_cast<AppController*>(globalState().appController()); }

// The window's outermost navigator: the one the account gate and the home live in.
Navigator* rootNavigator() {
  QWidget* main = window().widget();
  if (!main) return nullptr;
  for (auto* navigator : main->findChildren<Navigator*>()) {
    if (!Navigator::of(navigator)) return navigator;
  }
  return nullptr;
}

QCoro::Task<> openDialog() {
  Navigator* navigator = rootNavigator();
  Route* top = navigator ? navigator->topRoute() : nullptr;
  if (!top || !top->frame()) co_return;
  co_await showMessageDialog(top->frame(), QStringLiteral("A notice that stays open while the client is measured."));
}

// "failed <step>": the step of the case that did not come about (0: the
// case's state did not hold once settled).
void failAt(int step) { bench::reportBytes("failed", step); }

// Reports "ready" once the case has settled, if `reached` then holds.
void reportReadyLater(std::function<bool()> reached = {}) {
  QTimer::singleShot(kSettleMs, QCoreApplication::instance(), [reached = std::move(reached)] {
    if (reached && !reached()) {
      failAt(0);
      return;
    }
    bench::reportBytes("ready", bench::monotonicNanoseconds());
  });
}

// The window's shown widget of type T.
template <class T>
T* shown() {
  QWidget* main = window().widget();
  if (!main || !main->isVisible()) return nullptr;
  const auto found = main->findChildren<T*>();
  const auto at = std::find_if(found.begin(), found.end(), [](const T* widget) { return widget->isVisible(); });
  return at == found.end() ? nullptr : *at;
}

bool dialogShown() { return shown<CommonDialog>() != nullptr; }

bool windowHidden() {
  QWidget* main = window().widget();
  return main && (!main->isVisible() || main->isMinimized());
}

// Polled until `done` holds, then stops: the measured stretch has no timer of
// the bench's. With a limit, `late` runs instead once it has passed.
void when(std::function<bool()> done, std::function<void()> then, int limitMs = 0,
          std::function<void()> late = {}) {
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(kPollMs);
  const long long deadline = limitMs > 0 ? bench::monotonicNanoseconds() + limitMs * 1'000'000LL : 0;
  QObject::connect(poll, &QTimer::timeout, poll,
                   [poll, deadline, done = std::move(done), then = std::move(then), late = std::move(late)] {
                     const bool ended = done();
                     if (!ended && (deadline == 0 || bench::monotonicNanoseconds() < deadline)) return;
                     poll->stop();
                     poll->deleteLater();
                     if (ended) {
                       then();
                     } else if (late) {
                       late();
                     }
                   });
  poll->start();
}

// The proxy case's steps, 1 to 4; each fails the case with its number once
// its limit has passed.

// The account home, loaded, the proxy running on it with its figures, and nothing over it.
bool proxyRunsOnTheHome() {
  auto* home = shown<AccelHomeView>();
  return home && !dialogShown() && proxyRunStateProvider().value() == ProxyRunState::running &&
         globalState().appState.runTime.has_value() && home->powerButton()->running();
}

// 4. The power button: the account's subscription imported, then the proxy started.
void pressPower() {
  auto* home = shown<AccelHomeView>();
  if (!home) {
    failAt(4);
    return;
  }
  home->powerButton()->click();
  when(proxyRunsOnTheHome, [] { reportReadyLater(proxyRunsOnTheHome); }, kStepLimitMs, [] { failAt(4); });
}

// 3. The first notice the panel has for a new sign-in, closed as the user closes it.
void closeFirstNotice() {
  const auto popup = [] {
    auto* dialog = shown<CommonDialog>();
    return dialog && dialog->objectName() == QLatin1String("popupNotice") ? dialog : nullptr;
  };
  // Without one by then, the panel has none.
  when([popup] { return popup() != nullptr; },
       [popup] {
         const auto buttons = popup()->findChildren<QAbstractButton*>();
         const auto gotIt = std::find_if(buttons.begin(), buttons.end(), [](const QAbstractButton* button) {
           return button->text() == QStringLiteral("我知道了");
         });
         QAbstractButton* close = gotIt == buttons.end() ? nullptr : *gotIt;
         if (!close) {
           failAt(3);
           return;
         }
         close->click();
         when([] { return !dialogShown(); }, pressPower, kStepLimitMs, [] { failAt(3); });
       },
       kNoticeWaitMs, [] {
         if (dialogShown()) {
           failAt(3);
         } else {
           pressPower();
         }
       });
}

// 1. and 2. The login page, then the demo account signed in and its home loaded.
void signIn() {
  when([] { return shown<LoginPage>() != nullptr; },
       [] {
         auto* login = shown<LoginPage>();
         login->emailField()->editor()->setText(QStringLiteral("demo@lumvik.test"));
         login->passwordField()->editor()->setText(QStringLiteral("demo12345"));
         login->loginButton()->click();
         when(
             [] {
               auto* home = shown<AccelHomeView>();
               return home && !home->model()->loading();
             },
             closeFirstNotice, kStepLimitMs, [] { failAt(2); });
       },
       kStepLimitMs, [] { failAt(1); });
}

void enterCase() {
  const QString name = qEnvironmentVariable("NORVALE_BENCH_IDLE_CASE", QStringLiteral("rest"));
  if (name == QLatin1String("dialog")) {
    runDetached(openDialog(), QStringLiteral("The benchmark's dialog"));
    reportReadyLater(dialogShown);
    return;
  }
  if (name == QLatin1String("tray")) {
    runDetached(window().hide(), QStringLiteral("Hiding the window"));
    reportReadyLater(windowHidden);
    return;
  }
  if (name == QLatin1String("proxy")) {
    signIn();
    return;
  }
  reportReadyLater();
}

void installProbe() {
  new bench::FirstPaintProbe([] { when([] { return controller() && initProvider().value(); }, enterCase); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) {
  return runClient(argc, argv, {QStringLiteral(NORVALE_VERSION), QStringLiteral(NORVALE_CORE_SHA256)});
}
