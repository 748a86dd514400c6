/*
 * Runs the helper service's life cycle through two outside programs: the service tool, started as
 * a QProcess, and elevated commands, started through the shell. registerService drives the rest:
 * it queries with checkService, installs with runas, then queries again until the service runs.
 * checkService in turn builds on startAwaited and endAwaited, which turn process signals and a
 * time limit into one awaited bool. The waits come from `waits_`, apart from the fixed limits for
 * starting and killing the tool.
 */
#include "common/windows.h"

#include <QProcess>
#include <QPromise>
#include <QTimer>
#include <thread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "common/app_path.h"
#include "common/completer.h"
#include "common/print.h"
#include "common/request.h"
#include "common/retry.h"
#include "platform/elevation.h"
#include "platform/service_commands.h"
#include "platform/service_tool.h"

namespace {

// A result of 33 counts as accepted, 32 as refused.
constexpr std::intptr_t kShellAccepted = 32;
constexpr std::chrono::milliseconds kStartLimit{5000};
constexpr std::chrono::milliseconds kKillLimit{1000};

// Starts `tool` and waits, without blocking the thread, until it runs (true) or
// could not start within `limit` (false).
QCoro::Task<bool> startAwaited(QProcess& tool, std::chrono::milliseconds limit) {
  // Several of these sources can fire for one start, such as `started` and later the timer, so the
  // answer rests on the first completion. The tool is the context of each connection and of the
  // timer, so none of them fires once it is destroyed. The caller must keep the tool alive until
  // the await ends.
  Completer<bool> outcome;
  QObject::connect(&tool, &QProcess::started, &tool, [outcome]() mutable { outcome.complete(true); });
  QObject::connect(&tool, &QProcess::errorOccurred, &tool, [outcome](QProcess::ProcessError error) mutable {
    // Other errors, such as a crash after the start, are not start failures and are left to the
    // exit status check.
    if (error == QProcess::FailedToStart) outcome.complete(false);
  });
  QTimer::singleShot(limit, &tool, [outcome]() mutable { outcome.complete(false); });
  tool.start();
  // A start that fails at once leaves the process not running, and this settles the answer without
  // waiting for the limit.
  if (tool.state() == QProcess::NotRunning) outcome.complete(false);
  co_return co_await outcome.future();
}

// Waits, without blocking the thread, until `tool` has ended (true) or `limit` passed.
QCoro::Task<bool> endAwaited(QProcess& tool, std::chrono::milliseconds limit) {
  // A short run may have ended before this is called; its `finished` signal is then past, and
  // waiting for it would last until the limit.
  if (tool.state() == QProcess::NotRunning) co_return true;
  Completer<bool> outcome;
  QObject::connect(&tool, &QProcess::finished, &tool, [outcome]() mutable { outcome.complete(true); });
  QTimer::singleShot(limit, &tool, [outcome]() mutable { outcome.complete(false); });
  co_return co_await outcome.future();
}

}  // namespace

Windows& windows() {
  static Windows instance;
  return instance;
}

bool Windows::isElevated() const { return platform::elevation::isUserAnAdmin(); }

QCoro::Task<bool> Windows::runas(QString program, QString arguments) const {
  // The shell's call blocks while the consent prompt is open: it runs on a
  // thread of its own, which a client that exits meanwhile leaves behind.
  QPromise<std::intptr_t> promise;
  // The future is taken before the promise moves into the thread. The thread owns the promise and
  // copies of both strings and uses nothing of this object.
  auto answer = promise.future();
  promise.start();
  std::thread([promise = std::move(promise), program, arguments]() mutable {
    promise.addResult(platform::elevation::shellExecuteRunas(program, arguments));
    promise.finish();
  }).detach();
  const std::intptr_t code = co_await answer;
  commonPrint().log(QStringLiteral("windows runas: ") + program + QLatin1Char(' ') + arguments +
                        QStringLiteral(" resultCode:") + QString::number(code),
                    LogLevel::warning);
  co_return code > kShellAccepted;
}

QCoro::Task<WindowsHelperServiceStatus> Windows::checkService() const {
  QProcess tool;
  tool.setProgram(platform::service_tool::path());
  tool.setArguments({QStringLiteral("query"), QString::fromLatin1(kHelperServiceName)});
  // The interface thread never waits on the tool: its start and end are awaited.
  auto start = startAwaited(tool, kStartLimit);
  if (!co_await std::move(start)) {
    // A missing or blocked tool only means the helper cannot be used: the
    // kernel is then started directly.
    commonPrint().log(QStringLiteral("service tool cannot run: ") + tool.errorString(), LogLevel::warning);
    co_return WindowsHelperServiceStatus::none;
  }
  auto finished = endAwaited(tool, waits_.serviceTool);
  if (!co_await std::move(finished)) {
    commonPrint().log(QStringLiteral("service tool did not end"), LogLevel::warning);
    // The kill gets its own short wait, so that the process has normally ended before `tool` is
    // destroyed on return.
    tool.kill();
    auto killed = endAwaited(tool, kKillLimit);
    co_await std::move(killed);
    co_return WindowsHelperServiceStatus::none;
  }
  // A tool that ran but reports failure is read as "not installed", so registerService then asks
  // for a first install, not a reinstall.
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) co_return WindowsHelperServiceStatus::none;
  const auto output = tool.readAllStandardOutput();
  if (!output.contains("RUNNING")) co_return WindowsHelperServiceStatus::presence;
  auto ping = request().pingHelper();
  // The tool's RUNNING is not enough: a service that does not pass the ping counts as presence,
  // which makes registerService reinstall it.
  co_return co_await std::move(ping) ? WindowsHelperServiceStatus::running : WindowsHelperServiceStatus::presence;
}

QCoro::Task<bool> Windows::registerService() const {
  auto firstCheck = checkService();
  const auto status = co_await std::move(firstCheck);
  // A helper that already runs and answers needs no install, so no consent prompt appears.
  if (status == WindowsHelperServiceStatus::running) co_return true;

  const auto command =
      platform::service_tool::installCommand(status == WindowsHelperServiceStatus::presence, appPath().helperPath());
  if (!command) {
    commonPrint().log(QStringLiteral("helper service path refused: ") + appPath().helperPath(), LogLevel::warning);
    co_return false;
  }
  auto elevated = runas(command->program, command->arguments);
  const bool accepted = co_await std::move(elevated);

  // Gives the elevated command time to take effect, since the shell's answer covers only its start
  // and not its end.
  auto settle = QCoro::sleepFor(waits_.settle);
  co_await std::move(settle);
  // The first function says when to ask again: for any status but running. Capturing `this` is
  // sound because the sole instance is a static that outlives the wait.
  auto waitForRunning = retry([](const WindowsHelperServiceStatus& s) { return s != WindowsHelperServiceStatus::running; },
                              [this] { return checkService(); }, waits_.retry);
  const auto last = co_await std::move(waitForRunning);
  // Both are needed: a refused start gives false even if the last query finds the service running.
  co_return accepted && last == WindowsHelperServiceStatus::running;
}
