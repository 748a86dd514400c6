// A reason of any length from outside the client (what the profile's script
// threw, the kernel's refusal) reaching the notice of the start-up's set-up,
// in the window as it is built: the window keeps answering, the notice shows
// the sentence with the reason cut to a readable length, the notice takes a
// part of the window at most, and the power button and the navigation stay in
// view. The whole reason goes to the log.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "account_views/home/home_view.h"
#include "account_widgets/home_parts.h"
#include "account_widgets/splash_page.h"
#include "app/application.h"
#include "common/app_path.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "common/window.h"
#include "controller/controller_fixture.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "manager/status_manager.h"
#include "manager/window_manager.h"
#include "models/script.h"
#include "pages/home/home_page.h"
#include "state/message_queue.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/notice/toast.h"
#include "widgets/theme/theme.h"

// Named: the shell's tests are built as one unit.
namespace long_reason_shell {

constexpr int kWindowHeight = 720;

// A gate that finds a stored login at once, so the home shell shows from the start.
SplashGateSteps signedIn() {
  SplashGateSteps steps;
  steps.fetchConfig = []() -> QCoro::Task<bool> { co_return true; };
  steps.loadAuth = []() -> QCoro::Task<> { co_return; };
  steps.loadVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("0.1.0"); };
  steps.checkForUpdate = [](const QString&) { return std::optional<UpdateCheckResult>(); };
  steps.isLoggedIn = [] { return true; };
  steps.checkLogin = []() -> QCoro::Task<SessionCheck> { co_return SessionCheck::valid; };
  steps.logout = []() -> QCoro::Task<> { co_return; };
  steps.importSubscription = []() -> QCoro::Task<bool> { co_return false; };
  return steps;
}

QRect inWindow(const QWidget* part) { return {part->mapTo(part->window(), QPoint()), part->size()}; }

// What the window shows of `part`: its rectangle cut by every parent's.
QRect shownRect(const QWidget* part) {
  QRect shown = inWindow(part);
  for (const QWidget* p = part->parentWidget(); p; p = p->parentWidget()) shown &= inWindow(p);
  return shown;
}

// How the profile fails to apply, with an outside reason of `length` characters.
struct Failure {
  const char* what;
  // Sets the settings and the profile file up so that the start-up's set-up fails.
  std::function<void(Config&, qsizetype length)> arrange;
  // The reason as its sender gave it.
  std::function<QString(qsizetype length)> reason;
};

const Failure kFailures[] = {
    {"the profile's script throws what it fetched",
     [](Config& config, qsizetype length) {
       const Script script = Script::create(
           QStringLiteral("Dump"),
           QStringLiteral("function main(c) { throw new Error('y'.repeat(%1)); }").arg(length));
       config.scripts = {script};
       config.profiles.front().overwrite.type = OverwriteType::script;
       config.profiles.front().overwrite.scriptOverwrite.scriptId = script.id;
     },
     [](qsizetype length) { return QString(length, QLatin1Char('y')); }},
    {"the kernel refuses a proxy of the profile",
     [](Config&, qsizetype length) {
       QFile profile(appPath().getProfilePath(QStringLiteral("p1")));
       ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
       profile.write("mixed-port: 7777\nmode: rule\nproxies:\n  - {name: a, type: " +
                     QByteArray(length, 'x') + ", server: 192.0.2.1, port: 1}\n");
     },
     [](qsizetype length) { return QString(length, QLatin1Char('x')); }},
};

struct Look {
  const char* language;
  int width;
  double scale;
  Brightness brightness;
};

class LongReasonShell : public ControllerE2E {
 protected:
  void TearDown() override {
    commonPrint().setSink({});
    globalState().setMessageQueue(nullptr);
    shell_.reset();
    queue_.reset();
    theme().setTextScale(1.0);
    theme().setBrightness(Brightness::light);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    frameClock().setManual(false);
    ControllerE2E::TearDown();
  }

  // Starts the client in `look` with the profile failing as `failure` says.
  void startWith(const Failure& failure, qsizetype length, const Look& look) {
    for (const auto& entry : language_sight::languages())
      if (entry.name == std::string(look.language)) AppLocalizations::load(entry.locale);
    theme().setTextScale(look.scale);
    theme().setBrightness(look.brightness);
    frameClock().setManual(true);
    commonPrint().setSink([this](const QString& line, LogLevel) { printed_.push_back(line); });
    auto config = settings();
    config.appSetting.autoRun = false;
    failure.arrange(config, length);
    replaceSettings(config);
    makeController();
    queue_ = std::make_unique<MessageQueue>(clock_);
    globalState().setMessageQueue(queue_.get());
    shell_ = std::make_unique<Application>(*controller_, *queue_, keys_, nullptr, signedIn());
    window().attach(shell_->window());
    auto port = std::make_shared<ShellWindow>([](int) {}, [] { return false; });
    port->setRootNavigator(shell_->navigator());
    controller_->ports().window = port;
    shell_->window()->resize(look.width, kWindowHeight);
    shell_->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell_->window()));
    awaitTask(controller_->init());
    // The frame clock is stepped by hand: the notice grows to its size as it is stepped.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          frameClock().pump(100);
          return card() != nullptr;
        },
        20000))
        << "no notice shows";
    // The home, below the notice, shows its power button.
    static_cast<void>(QTest::qWaitFor(
        [this] {
          frameClock().pump(100);
          return power() != nullptr;
        },
        5000));
    rest();
  }

  // Runs what is queued and steps the frame clock past every move and fade.
  static void rest() {
    for (int i = 0; i < 12; ++i) {
      frameClock().pump(100);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  [[nodiscard]] QWidget* power() const {
    if (!shell_ || !shell_->home()) return nullptr;
    auto* home = shell_->home()->findChild<AccelHomeView*>();
    return home && home->powerButton()->isVisible() ? home->powerButton() : nullptr;
  }

  [[nodiscard]] Toast* card() const {
    Toast* shown = shell_->status()->toast();
    return shown && shown->isVisible() ? shown : nullptr;
  }

  // The home's navigation: the side bar of a wide window, the bottom bar of a narrow one.
  [[nodiscard]] QWidget* navigation() const {
    QWidget* side = shell_->home()->sideNavigation();
    return side && side->isVisible() ? side : shell_->home()->bottomBar();
  }

  ManualTimers clock_;
  platform::RecordingHotKeys keys_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Application> shell_;
  // The log's lines since the start.
  std::vector<QString> printed_;
};

struct Case {
  int failure;
  Look look;
  qsizetype length;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << kFailures[c.failure].what << ", " << c.look.language << " " << c.look.width << " px, a reason of "
      << c.length;
}

const Look kWide{"en", 1024, 1.0, Brightness::light};
const Look kNarrow{"ru", 380, 1.4, Brightness::dark};

class LongReasonAtStartUp : public LongReasonShell, public ::testing::WithParamInterface<Case> {};

// However long the reason, the notice reads as a sentence with the reason cut
// to a readable length, and the page keeps its controls in view.
TEST_P(LongReasonAtStartUp, LeavesTheWindowAnsweringAndItsControlsInView) {
  const Case& c = GetParam();
  const Failure& failure = kFailures[c.failure];
  startWith(failure, c.length, c.look);
  if (HasFatalFailure()) return;
  Toast* shown = card();
  const QString text = shown->message().text;
  const QString lead =
      AppLocalizations::current().setupNotAppliedYet(QStringLiteral("\x01")).section(QChar(0x01), 0, 0);
  EXPECT_TRUE(text.startsWith(lead)) << text.left(200).toStdString();
  EXPECT_LT(text.size(), 1000) << "the notice quotes the whole reason";
  EXPECT_TRUE(text.contains(QChar(0x2026))) << "the reason is not cut with an ellipsis";
  const QStringList lines = shown->shownLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_LE(static_cast<int>(lines.size()) * QFontMetrics(theme().font(TextRole::labelLarge)).lineSpacing(),
            shown->height());
  // A part of the window: half of it at most; the page below keeps the rest.
  const int windowHeight = shell_->window()->height();
  EXPECT_LE(inWindow(shown).height(), windowHeight / 2) << "the notice is " << inWindow(shown).height() << " px high";
  ASSERT_NE(power(), nullptr) << "no power button shows";
  EXPECT_EQ(shownRect(power()), inWindow(power())) << "the power button is not wholly in view";
  EXPECT_EQ(shownRect(navigation()), inWindow(navigation())) << "the navigation is not wholly in view";
  // The whole reason is in the log.
  const QString reason = failure.reason(c.length);
  EXPECT_TRUE(std::any_of(printed_.begin(), printed_.end(), [&](const QString& line) { return line.contains(reason); }))
      << "the whole reason is not in the log";
}

INSTANTIATE_TEST_SUITE_P(Reasons, LongReasonAtStartUp,
                         ::testing::Values(Case{0, kWide, 3000}, Case{0, kNarrow, 3000}, Case{0, kWide, 200000},
                                           Case{0, kNarrow, 200000}, Case{1, kWide, 3000}, Case{1, kNarrow, 100000}));

}  // namespace long_reason_shell
