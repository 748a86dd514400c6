/*
 * Drives the client's Windows service and elevation code against shell scripts that play the
 * service tool and the elevation runner, with a local HTTP server answering the helper's ping. The
 * fixture points process-wide objects at these through environment variables and setters, and puts
 * them back afterwards. A test writes the service's state to a file, awaits a client call, then
 * reads the log the scripts left in the same folder. What the client concludes therefore depends
 * on both the state file and the ping's answer. The last test leaves the fixture aside and runs a
 * separately built tool instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "await_task.h"
#include "common/app_path.h"
#include "common/print.h"
#include "common/request.h"
#include "common/system.h"
#include "common/windows.h"
#include "fake_http_server.h"

namespace {

using namespace std::chrono_literals;

// Serves both as the digest the client expects and as the ping's default answer, so the two match
// unless a test changes the answer.
const QByteArray kDigest = QByteArray(64, 'a');

// A stand-in for the service tool: keeps the service's state in a file and
// records every call.
constexpr auto kFakeTool = R"(#!/bin/sh
state="$FAKE_SC_DIR/state"
echo "$*" >> "$FAKE_SC_DIR/calls"
current=$(cat "$state" 2>/dev/null || echo none)
case "$1" in
  query)
    [ "$current" = none ] && { echo "OpenService FAILED 1060"; exit 36; }
    if [ "$current" = running ]; then echo "        STATE              : 4  RUNNING"; else echo "        STATE              : 1  STOPPED"; fi ;;
  create) echo stopped > "$state" ;;
  start) [ "$current" != none ] && echo running > "$state" ;;
  stop) [ "$current" = running ] && echo stopped > "$state" ;;
  delete) echo none > "$state" ;;
esac
exit 0
)";

// An elevation runner that records its use and runs the program.
constexpr auto kRunner = R"(#!/bin/sh
echo "$1" >> "$FAKE_SC_DIR/runner.log"
exec "$@"
)";

class HelperServiceTest : public ::testing::Test {
 protected:
  // The scripts must exist before a test makes its first call, and the waits are cut so that
  // failing paths end quickly.
  void SetUp() override {
    writeScript(QStringLiteral("sc"), kFakeTool);
    writeScript(QStringLiteral("runner"), kRunner);
    // Both scripts inherit this variable and find their folder through it; the state, calls and
    // runner.log files all live there.
    qputenv("FAKE_SC_DIR", dir_.path().toUtf8());
    qputenv("NORVALE_SERVICE_TOOL", dir_.filePath(QStringLiteral("sc")).toUtf8());
    qputenv("NORVALE_ELEVATED", "0");
    // A runner inherited from the surrounding environment would otherwise be used by tests that
    // set none.
    qunsetenv("NORVALE_ELEVATION_RUNNER");
    request().setHelperBaseUrl(helper_.url(QString()));
    request().setCoreSha256Source([] { return QString::fromLatin1(kDigest); });
    windows().setWaits({.settle = 400ms, .retry = 700ms, .serviceTool = 10s});
  }
  // The environment and these shared objects outlive the fixture, while the server and the folder
  // do not, so a later test must not find them still pointing here.
  void TearDown() override {
    for (const auto* name : {"FAKE_SC_DIR", "NORVALE_SERVICE_TOOL", "NORVALE_ELEVATED", "NORVALE_ELEVATION_RUNNER",
                             "NORVALE_ELEVATION_CONSENT"})
      qunsetenv(name);
    request().setHelperBaseUrl(QUrl(QString::fromLatin1(Request::kHelperBaseUrl)));
    request().setCoreSha256Source({});
    windows().setWaits({});
  }

  // The owner's execute bit is needed because the scripts are started as programs. A failed
  // assertion here returns from this method only, not from the test that called it.
  void writeScript(const QString& name, const char* text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Writes the word without a newline; the script reads it through $(cat ...), which strips
  // trailing newlines, so it compares equal to a state the script echoed itself.
  void setState(const char* state) {
    QFile file(dir_.filePath(QStringLiteral("state")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(state);
  }
  // A file that does not exist gives an empty list, so a tool that was not called reads as no
  // lines. Skipping empty parts drops the piece after the final newline, which makes last() the
  // latest call.
  QStringList lines(const QString& name) const {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The calls of the service tool other than queries.
  QStringList changes() const {
    QStringList out;
    for (const auto& call : lines(QStringLiteral("calls")))
      if (!call.startsWith(QStringLiteral("query"))) out << call;
    return out;
  }

  QTemporaryDir dir_;
  QByteArray pingAnswer_ = kDigest;
  // The answer is looked up at each request, so a test can change pingAnswer_ while the server
  // runs. Declared after pingAnswer_, the server is destroyed before the bytes it reads.
  fake::HttpServer helper_{[this](const fake::Request&) { return fake::text(pingAnswer_); }};
};

TEST_F(HelperServiceTest, CheckServiceReadsTheToolAndThePing) {
  struct Case {
    const char* name;
    const char* state;
    QByteArray ping;
    WindowsHelperServiceStatus expected;
  };
  // The last two cases differ in the ping alone: a service the tool reports as running, but whose
  // ping gives 64 'b' instead of 64 'a', counts only as present.
  const Case cases[] = {
      {"not installed", "none", kDigest, WindowsHelperServiceStatus::none},
      {"installed, stopped", "stopped", kDigest, WindowsHelperServiceStatus::presence},
      {"running, expected digest", "running", kDigest, WindowsHelperServiceStatus::running},
      {"running, other digest", "running", QByteArray(64, 'b'), WindowsHelperServiceStatus::presence},
  };
  for (const auto& c : cases) {
    setState(c.state);
    pingAnswer_ = c.ping;
    EXPECT_EQ(awaitTask(windows().checkService()), c.expected) << c.name;
    EXPECT_EQ(lines(QStringLiteral("calls")).last(), QStringLiteral("query lumvikHelperService")) << c.name;
  }
}

// A missing or broken service tool only means the helper cannot be used: the
// kernel then starts directly rather than not at all.
TEST_F(HelperServiceTest, AToolThatCannotRunCountsAsNotInstalled) {
  qputenv("NORVALE_SERVICE_TOOL", dir_.filePath(QStringLiteral("missing")).toUtf8());
  EXPECT_EQ(awaitTask(windows().checkService()), WindowsHelperServiceStatus::none);
  EXPECT_FALSE(awaitTask(system().checkIsAdmin()));
}

// A tool that never ends is stopped after its limit, and the interface thread
// keeps running its events the whole time (the tool is an awaited process).
TEST_F(HelperServiceTest, AHangingToolIsAwaitedAndStopped) {
  // With exec, sleep takes the shell's place, so stopping the process leaves no child running on
  // for 30 seconds.
  writeScript(QStringLiteral("hang"), "#!/bin/sh\nexec sleep 30\n");
  qputenv("NORVALE_SERVICE_TOOL", dir_.filePath(QStringLiteral("hang")).toUtf8());
  windows().setWaits({.settle = 400ms, .retry = 700ms, .serviceTool = 300ms});
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20ms);
  EXPECT_EQ(awaitTask(windows().checkService()), WindowsHelperServiceStatus::none);
  // A 20 ms timer could fire about 15 times within the 300 ms limit; asking for 5 leaves room for
  // a slow machine, yet fails if the wait blocks the event loop.
  EXPECT_GE(ticks, 5);
}

TEST_F(HelperServiceTest, AnElevatedClientNeedsNoServiceTool) {
  qputenv("NORVALE_ELEVATED", "1");
  EXPECT_TRUE(awaitTask(system().checkIsAdmin()));
  EXPECT_EQ(awaitTask(system().authorizeCore()), AuthorizeCode::none);
  EXPECT_TRUE(lines(QStringLiteral("calls")).isEmpty());
}

TEST_F(HelperServiceTest, CheckIsAdminFollowsTheRunningHelper) {
  setState("running");
  EXPECT_TRUE(awaitTask(system().checkIsAdmin()));
  // The ping still answers with the expected digest, so the tool's state alone turns the result to
  // false.
  setState("stopped");
  EXPECT_FALSE(awaitTask(system().checkIsAdmin()));
}

TEST_F(HelperServiceTest, RegisterInstallsThroughTheElevationRunner) {
  struct Case {
    const char* name;
    const char* state;
    QStringList expected;
  };
  const auto helper = appPath().helperPath();
  // The script logs its arguments joined by single spaces, so "binPath=" and the path, even as
  // separate arguments, appear as "binPath= <path>".
  const auto create = QStringLiteral("create lumvikHelperService binPath= %1 start= auto").arg(helper);
  const Case cases[] = {
      {"not installed: create and start", "none", {create, QStringLiteral("start lumvikHelperService")}},
      {"installed: stop, delete, create and start",
       "stopped",
       {QStringLiteral("stop lumvikHelperService"), QStringLiteral("delete lumvikHelperService"), create,
        QStringLiteral("start lumvikHelperService")}},
  };
  qputenv("NORVALE_ELEVATION_RUNNER", dir_.filePath(QStringLiteral("runner")).toUtf8());
  for (const auto& c : cases) {
    // Each case must see its own calls only. The runner's log is kept, so it adds up over both
    // cases.
    QFile::remove(dir_.filePath(QStringLiteral("calls")));
    setState(c.state);
    EXPECT_EQ(awaitTask(system().authorizeCore()), AuthorizeCode::success) << c.name;
    EXPECT_EQ(changes(), c.expected) << c.name;
  }
  // One entry per case: all of a case's steps, up to four for the installed one, go through a
  // single elevated shell.
  EXPECT_EQ(lines(QStringLiteral("runner.log")), QStringList(2, QStringLiteral("/bin/sh")));
  // Already running: nothing to install.
  QFile::remove(dir_.filePath(QStringLiteral("calls")));
  // The last case's start left the state at running, and the ping matches.
  EXPECT_TRUE(awaitTask(windows().registerService()));
  EXPECT_TRUE(changes().isEmpty());
}

// The consent prompt holds the shell's call until the user answers; the answer
// here comes from the interface thread, which must keep running meanwhile (a
// call made on it would hold it until the prompt gives up, and then refuse).
TEST_F(HelperServiceTest, TheInterfaceRunsOnWhileTheConsentPromptIsOpen) {
  struct Case {
    const char* answer;
    bool accepted;
    const char* code;
  };
  const QString prompt = dir_.filePath(QStringLiteral("consent"));
  qputenv("NORVALE_ELEVATION_CONSENT", prompt.toUtf8());
  QStringList warnings;
  commonPrint().setSink([&](const QString& line, LogLevel level) {
    if (level == LogLevel::warning) warnings << line;
  });
  for (const Case& c : {Case{"yes", true, "resultCode:42"}, Case{"no", false, "resultCode:5"}}) {
    // The answer "yes" from the first round must not be found by the second, which expects a
    // refusal.
    QFile::remove(prompt);
    warnings.clear();
    // This fires only once the event loop runs, during the await below. If runas held this thread,
    // the answer file would not be written.
    QTimer::singleShot(0, [&] {
      QFile answer(prompt);
      ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
      answer.write(c.answer);
    });
    EXPECT_EQ(awaitTask(windows().runas(QStringLiteral("/bin/true"), QString())), c.accepted) << c.answer;
    ASSERT_EQ(warnings.size(), 1) << c.answer;
    EXPECT_TRUE(warnings[0].endsWith(QString::fromLatin1(c.code))) << warnings[0].toStdString();
  }
  commonPrint().setSink({});
}

TEST_F(HelperServiceTest, ARefusedElevationFailsAfterItsWaits) {
  setState("none");
  // The path names no file, so the elevated command cannot start and the state stays at none.
  qputenv("NORVALE_ELEVATION_RUNNER", dir_.filePath(QStringLiteral("no-such-runner")).toUtf8());
  QStringList warnings;
  commonPrint().setSink([&](const QString& line, LogLevel level) {
    if (level == LogLevel::warning) warnings << line;
  });
  EXPECT_EQ(awaitTask(system().authorizeCore()), AuthorizeCode::error);
  // The sink refers to the local list, so it is removed before the assertions that can leave the
  // test early.
  commonPrint().setSink({});
  ASSERT_FALSE(warnings.isEmpty());
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("[APP] windows runas: /bin/sh -c ")));
  EXPECT_TRUE(warnings[0].endsWith(QStringLiteral(" resultCode:2")));
  // The rights check, the install's own check, then the three that waited for the service.
  EXPECT_EQ(lines(QStringLiteral("calls")).size(), 5);
  EXPECT_TRUE(changes().isEmpty());
}

}  // namespace

namespace {

// The project's stand-in for the service tool, built beside the tests.
TEST(StandInServiceManager, SpeaksTheWordsTheClientUses) {
  // Without the fixture, this test sets the variables it needs itself and unsets them at the end.
  const auto tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumvikServiceManager"));
  if (!QFileInfo::exists(tool)) GTEST_SKIP() << "lumvikServiceManager is not built";
  QTemporaryDir state;
  qputenv("LUMVIK_SERVICE_MANAGER_STATE", state.filePath(QStringLiteral("services.json")).toUtf8());
  qputenv("NORVALE_SERVICE_TOOL", tool.toUtf8());
  EXPECT_EQ(awaitTask(windows().checkService()), WindowsHelperServiceStatus::none);

  // Installed but never started: present, not running.
  QProcess create;
  // Runs the tool directly, without the client, so that the service is created and no start
  // follows.
  create.start(tool, {QStringLiteral("create"), QStringLiteral("lumvikHelperService"), QStringLiteral("binPath="),
                      appPath().helperPath(), QStringLiteral("start="), QStringLiteral("auto")});
  ASSERT_TRUE(create.waitForFinished(10000));
  ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardOutput().toStdString();
  EXPECT_EQ(awaitTask(windows().checkService()), WindowsHelperServiceStatus::presence);
  qunsetenv("NORVALE_SERVICE_TOOL");
  qunsetenv("LUMVIK_SERVICE_MANAGER_STATE");
}

}  // namespace
