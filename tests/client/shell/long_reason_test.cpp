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
#include "account_shell.h"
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

using account_shell::shownRect;

constexpr int kWindowHeight = 720;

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

class LongReasonShell : public account_shell::AccountShell {
 protected:
  void TearDown() override {
    commonPrint().setSink({});
    AccountShell::TearDown();
  }

  // Starts the client in `look` with the profile failing as `failure` says.
  void startWith(const Failure& failure, qsizetype length, const Look& look) {
    wear(look.language, look.scale, look.brightness);
    commonPrint().setSink([this](const QString& line, LogLevel) { printed_.push_back(line); });
    prepare([&](Config& config) { failure.arrange(config, length); });
    build();
    attachWindowPort();
    show(look.width, kWindowHeight);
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

  // The home's navigation: the side bar of a wide window, the bottom bar of a narrow one.
  [[nodiscard]] QWidget* navigation() const {
    QWidget* side = shell_->home()->sideNavigation();
    return side && side->isVisible() ? side : shell_->home()->bottomBar();
  }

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
  EXPECT_LE(rectInWindow(shown).height(), windowHeight / 2) << "the notice is " << rectInWindow(shown).height() << " px high";
  ASSERT_NE(power(), nullptr) << "no power button shows";
  EXPECT_EQ(shownRect(power()), rectInWindow(power())) << "the power button is not wholly in view";
  EXPECT_EQ(shownRect(navigation()), rectInWindow(navigation())) << "the navigation is not wholly in view";
  // The whole reason is in the log.
  const QString reason = failure.reason(c.length);
  EXPECT_TRUE(std::any_of(printed_.begin(), printed_.end(), [&](const QString& line) { return line.contains(reason); }))
      << "the whole reason is not in the log";
}

INSTANTIATE_TEST_SUITE_P(Reasons, LongReasonAtStartUp,
                         ::testing::Values(Case{0, kWide, 3000}, Case{0, kNarrow, 3000}, Case{0, kWide, 200000},
                                           Case{0, kNarrow, 200000}, Case{1, kWide, 3000}, Case{1, kNarrow, 100000}));

}  // namespace long_reason_shell
