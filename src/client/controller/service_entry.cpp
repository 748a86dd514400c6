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
#include "controller/proxy_listener.h"
#include "core/controller.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

namespace {

// "<what> (<cause>); the proxy is not started", the cause left out when unknown.
QString notStarted(const QString& what, const QString& cause) {
  return what + (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QStringLiteral(")")) +
         QStringLiteral("; the proxy is not started");
}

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

// From the first kernel connected on: a kernel lost before the proxy runs, a
// second loss (the controller restarts it once), or a proxy that stops by
// itself (a kernel brought up again that does not listen) is for good;
// `lostForGood` hears it once, with why. A stop of the client (the exit begun,
// or asked for) is no loss. The second loss is told when the controller has
// shut that kernel down and stopped the proxy without it: by then the kernel
// is gone, and a stop of the whole process group that ended it has reached
// this process too.
void watchForGood(AppController& controller, std::function<void(const QString&)> lostForGood,
                  std::function<bool()> stopAsked) {
  struct Watch {
    bool proxyRan = false;
    int losses = 0;
    bool ended = false;
  };
  const auto watch = std::make_shared<Watch>();
  QPointer<AppController> self(&controller);
  const auto end = [self, watch, lostForGood = std::move(lostForGood),
                    stopAsked = std::move(stopAsked)](const QString& why) {
    if (watch->ended || !self || self->exiting() || (stopAsked && stopAsked())) return;
    watch->ended = true;
    lostForGood(why);
  };
  cells::listen(&controller, coreStatusProvider(), [watch, end](CoreStatus, CoreStatus status) {
    if (status != CoreStatus::disconnected) return;
    if (globalState().proxyStartedAt) watch->proxyRan = true;
    if (!watch->proxyRan) {
      end(QStringLiteral("the kernel was lost before the proxy started"));
    } else {
      ++watch->losses;
    }
  });
  cells::listen(&controller, proxyStoppedByItselfProvider(), [watch, end](const QString&, const QString& why) {
    if (why.isEmpty()) return;
    if (watch->losses > 1) {
      end(QStringLiteral("the kernel was lost again after its one restart"));
    } else {
      end(QStringLiteral("the proxy stopped (") + why + QStringLiteral(")"));
    }
  });
}

}  // namespace

QCoro::Task<bool> runServiceEntry(AppController& controller, std::function<void(const QString&)> lostForGood,
                                  std::function<bool()> stopAsked) {
  QPointer<AppController> self(&controller);
  if (!co_await controller.connectCore()) co_return false;
  if (!self || controller.exiting()) co_return false;
  if (lostForGood) watchForGood(controller, std::move(lostForGood), std::move(stopAsked));
  // The window's one set-up sequence: the kernel initialised, the current
  // profile applied with the stored (or a new) control API secret, overtaken
  // set-ups and errors handled as everywhere; TUN stays off without a window.
  QString failure;
  try {
    auto setup = controller.initCore();
    co_await std::move(setup);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self || controller.exiting()) co_return false;
  if (!failure.isEmpty() || !controller.kernelSetUp()) {
    commonPrint().log(notStarted(QStringLiteral("the profile could not be applied"), failure), LogLevel::error);
    co_return false;
  }
  commonPrint().log(QStringLiteral("configuration applied"));
  bool listening = false;
  try {
    auto start = globalState().handleStart();
    listening = co_await std::move(start);
  } catch (const std::exception& e) {
    // An error answer the kernel gives instead of a yes or no.
    failure = QString::fromUtf8(e.what());
  }
  if (!self || controller.exiting()) co_return false;
  if (!listening) {
    commonPrint().log(notStarted(QStringLiteral("the kernel did not start its connection listener"), failure),
                        LogLevel::error);
    co_return false;
  }
  commonPrint().log(QStringLiteral("proxy started"));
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
