#include "controller/service_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "cells/cell.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "l10n/app_localizations.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

namespace {

QStringList listStoreEntries(const QString& profilesPath, const QString& providersPath) {
  QStringList entries;
  const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  for (const auto& info : QDir(profilesPath).entryInfoList(filters, QDir::Name)) {
    // The providers' own folder is listed below, entry by entry.
    if (info.absoluteFilePath() != QDir::cleanPath(providersPath)) entries << info.absoluteFilePath();
  }
  for (const auto& info : QDir(providersPath).entryInfoList(filters, QDir::Name)) entries << info.absoluteFilePath();
  return entries;
}

// From the running proxy on: a proxy that stops by itself (its kernel lost
// again after its one restart, or brought up again without working) is for
// good; `lostForGood` hears it once, with why. A stop of the client (the exit
// begun, or asked for) is no loss. The proxy's owner says so once it has shut
// the lost kernel down: by then a stop of the whole process group that ended
// it has reached this process too.
void watchForGood(AppController& controller, std::function<void(const QString&)> lostForGood,
                  std::function<bool()> stopAsked) {
  const auto ended = std::make_shared<bool>(false);
  QPointer<AppController> self(&controller);
  cells::listen(&controller, proxyStoppedByItselfProvider(),
                [self, ended, lostForGood = std::move(lostForGood), stopAsked = std::move(stopAsked)](
                    const QString&, const QString& why) {
                  if (why.isEmpty() || *ended || !self || self->exiting() || (stopAsked && stopAsked())) return;
                  *ended = true;
                  commonPrint().log(AppLocalizations::messageForKey(QStringLiteral("proxyStateServiceEnds")),
                                    LogLevel::error);
                  lostForGood(why);
                });
}

}  // namespace

QCoro::Task<bool> runServiceEntry(AppController& controller, std::function<void(const QString&)> lostForGood,
                                  std::function<bool()> stopAsked) {
  QPointer<AppController> self(&controller);
  if (!co_await controller.connectCore()) co_return false;
  if (!self || controller.exiting()) co_return false;
  // The window's one start: the kernel initialised, the current profile
  // applied with the stored (or a new) control API secret, overtaken set-ups
  // handled as everywhere, the listener started; TUN stays off without a window.
  auto start = controller.startProxy();
  const AppController::StartResult result = co_await std::move(start);
  if (!self || controller.exiting()) co_return false;
  if (!result.running) {
    const QString why = result.failure ? result.failure->logLine() : QStringLiteral("the start was overtaken");
    commonPrint().log(why + QStringLiteral("; the proxy is not started"), LogLevel::error);
    // The reason as the window gives it, in the user's language.
    if (result.failure)
      commonPrint().log(
          message_text::ended(AppLocalizations::messageForKey(QStringLiteral("proxyNotStarted")) + result.failure->reason()),
          LogLevel::error);
    co_return false;
  }
  if (lostForGood) watchForGood(controller, std::move(lostForGood), std::move(stopAsked));
  co_return true;
}

QCoro::Task<> shakingStore(CoreController& core, std::vector<QString> profileIds) {
  const QString profilesPath = appPath().profilesPath();
  const QString providersPath = QDir(profilesPath).filePath(QStringLiteral("providers"));
  auto listing = QtConcurrent::run(listStoreEntries, profilesPath, providersPath);
  const QStringList entries = co_await listing;
  std::vector<QCoro::Task<>> deletions;
  for (const auto& entry : entries) {
    const QString name = QFileInfo(entry).completeBaseName();
    if (std::find(profileIds.begin(), profileIds.end(), name) != profileIds.end()) continue;
    deletions.push_back([](CoreController& kernel, QString path) -> QCoro::Task<> {
      try {
        auto deletion = kernel.deleteFile(path);
        const QString reply = co_await std::move(deletion);
        if (!reply.isEmpty())
          commonPrint().log(QStringLiteral("could not delete ") + path + QStringLiteral(": ") + reply, LogLevel::warning);
      } catch (const std::exception& e) {
        commonPrint().log(
            QStringLiteral("could not delete ") + path + QStringLiteral(": ") + QString::fromUtf8(e.what()),
            LogLevel::warning);
      }
    }(core, entry));
  }
  for (auto& deletion : deletions) co_await std::move(deletion);
}
