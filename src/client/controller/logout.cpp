#include "controller/logout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "cells/cell.h"
#include "common/app_path.h"
#include "common/completer.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "controller/error_text.h"
#include "core/controller.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace {

constexpr std::size_t kListLimitAfterLogout = 500;

void logStep(const QString& text, LogLevel level = LogLevel::info) {
  commonPrint().log(QStringLiteral("[Logout] ") + text, level);
}

enum class Outcome { done, failed, timedOut };

struct Waited {
  Outcome outcome = Outcome::done;
  QString error;
};

// Waits for `task` at most `limit`; the task goes on after a time-out.
QCoro::Task<Waited> waitWithin(std::function<QCoro::Task<>()> task, std::chrono::milliseconds limit,
                               OneShotTimers& timers) {
  Completer<Waited> result;
  auto timeout = timers.start(limit, [result]() mutable { result.complete({Outcome::timedOut, {}}); });
  auto run = [](QCoro::Task<> work, Completer<Waited> done) -> QCoro::Task<> {
    try {
      co_await std::move(work);
      done.complete({Outcome::done, {}});
    } catch (...) {
      done.complete({Outcome::failed, errorText(std::current_exception())});
    }
  };
  runDetached(run(task(), result), QStringLiteral("A logout step"));
  auto wait = result.future();
  co_return co_await std::move(wait);
}

// Ends when no set-up shows the loading indicator.
QCoro::Task<> whenIdle() {
  if (!loadingProvider().value()) co_return;
  Completer<bool> idle;
  cells::Scope scope;
  scope.watch(loadingProvider(), [idle](bool loading) mutable {
    if (!loading) idle.complete(true);
  });
  co_await idle.future();
}

// Removes a file or folder that lies inside the home directory; false on failure.
bool removeInsideHome(const QString& path, const QString& home) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  const QString canonicalHome = QFileInfo(home).canonicalFilePath();
  const QString absolute = QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
  if (canonicalHome.isEmpty() || !absolute.startsWith(canonicalHome + QLatin1Char('/'))) return false;
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

}  // namespace

LogoutOperation::LogoutOperation(AppController& controller, Options options)
    : controller_(&controller), options_(std::move(options)) {
  if (!options_.timers) options_.timers = &eventLoopTimers();
  const QPointer<AppController> owner = controller_;
  // The proxy's owner stops it (a start under way too), clears the system
  // proxy and drops its notices, as at every end of a session.
  if (!options_.stop) {
    options_.stop = [owner]() -> QCoro::Task<> {
      if (owner) co_await owner->handleSessionEnd();
    };
  }
  if (!options_.save) {
    // The save is handed to the store's writer, which keeps the order of its
    // writes (the exit waits for them) and tells a refused one: the logout
    // does not wait for long settings to be written.
    options_.save = [owner]() -> QCoro::Task<> {
      if (owner) runDetached(owner->savePreferences(), QStringLiteral("saving the settings after a logout"));
      co_return;
    };
  }
}

QCoro::Task<> LogoutOperation::handleFullLogout() {
  const Options options = options_;
  const QPointer<AppController> controller = controller_;

  logStep(QStringLiteral("开始退出登录流程"));
  logStep(QStringLiteral("停止连接"));
  const Waited stopped = co_await waitWithin(options.stop, options.stopLimit, *options.timers);
  if (stopped.outcome == Outcome::timedOut) logStep(QStringLiteral("停止连接超时"), LogLevel::warning);
  if (stopped.outcome == Outcome::failed) logStep(QStringLiteral("停止连接失败: ") + stopped.error, LogLevel::warning);

  logStep(QStringLiteral("清空流量统计"));
  try {
    if (controller) controller->core().resetTraffic();
  } catch (const std::exception& e) {
    logStep(QStringLiteral("重置流量失败: ") + QString::fromUtf8(e.what()), LogLevel::warning);
  }
  trafficsProvider().clear();
  totalTrafficProvider().set(Traffic{});
  runTimeProvider().set(std::nullopt);

  logStep(QStringLiteral("清空配置文件"));
  const QString home = appPath().homeDirPath();
  for (const auto& profile : profilesProvider().value()) {
    if (!AppPath::isValidProfileId(profile.id)) {
      logStep(QStringLiteral("删除配置文件失败: ") + QStringLiteral("invalid profile id"), LogLevel::warning);
      continue;
    }
    const QString file = appPath().getProfilePath(profile.id);
    const QString providers = appPath().getProvidersDirPath(profile.id);
    auto removal = QtConcurrent::run([file, providers, home] {
      // The provider folder goes too: no profile owns it any more.
      removeInsideHome(providers, home);
      return removeInsideHome(file, home);
    });
    const bool removed = co_await std::move(removal);
    if (!removed) logStep(QStringLiteral("删除配置文件失败: ") + QFileInfo(file).fileName(), LogLevel::warning);
  }
  profilesProvider().set({});
  currentProfileIdProvider().set(std::nullopt);

  logStep(QStringLiteral("清空代理组数据"));
  groupsProvider().set({});
  delayDataSourceProvider().set({});

  logStep(QStringLiteral("清空日志"));
  logsProvider().set(FixedList<Log>(kListLimitAfterLogout));
  requestsProvider().set(FixedList<TrackerInfo>(kListLimitAfterLogout));
  providersProvider().set({});

  logStep(QStringLiteral("保存配置"));
  const Waited saved = co_await waitWithin(options.save, options.saveLimit, *options.timers);
  if (saved.outcome == Outcome::timedOut) logStep(QStringLiteral("保存配置超时"), LogLevel::warning);
  if (saved.outcome == Outcome::failed) logStep(QStringLiteral("保存配置失败: ") + saved.error, LogLevel::warning);

  // The last configuration written for the kernel holds the account's nodes; the
  // set-up that the cleared profile started may still write it, so it goes last.
  co_await waitWithin(whenIdle, options.saveLimit, *options.timers);
  const QString configFile = appPath().configFilePath();
  auto configRemoval = QtConcurrent::run([configFile, home] { return removeInsideHome(configFile, home); });
  if (!co_await std::move(configRemoval)) logStep(QStringLiteral("删除配置文件失败: config.yaml"), LogLevel::warning);

  logStep(QStringLiteral("退出登录完成"));
}
