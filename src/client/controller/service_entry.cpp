#include "controller/service_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/print.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/errors.h"
#include "kernel_config/kernel_config.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace {

void serviceEntryLogLine(const QString& text, LogLevel level = LogLevel::info) { commonPrint().log(text, level); }

QStringList listStoreEntries(const QString& profilesPath, const QString& providersPath) {
  QStringList entries;
  const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  for (const auto& info : QDir(profilesPath).entryInfoList(filters, QDir::Name)) {
    if (!info.absoluteFilePath().contains(QStringLiteral("providers"))) entries << info.absoluteFilePath();
  }
  for (const auto& info : QDir(providersPath).entryInfoList(filters, QDir::Name)) entries << info.absoluteFilePath();
  return entries;
}

}  // namespace

QCoro::Task<bool> runServiceEntry(AppController& controller) {
  QPointer<AppController> self(&controller);
  if (!co_await controller.connectCore()) co_return false;
  if (!self) co_return false;
  CoreController& core = controller.core();
  if (!co_await core.init(globalState().appState.version)) {
    serviceEntryLogLine(QStringLiteral("the kernel did not accept its initialisation"), LogLevel::warning);
  }
  if (!self) co_return false;

  KarvoConfig patch = globalState().config.patchKarvoConfig;
  patch.tun.enable = false;
  const SetupState setupState = globalState().getSetupState(globalState().config.currentProfileId);
  auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
  QString reply;
  try {
    auto setup = kernelconfig::setupConfig(core, std::move(inputs));
    reply = co_await std::move(setup);
  } catch (const std::exception& e) {
    serviceEntryLogLine(QStringLiteral("the profile could not be applied: ") + QString::fromUtf8(e.what()), LogLevel::error);
    co_return false;
  }
  if (!self) co_return false;
  if (!reply.isEmpty()) {
    serviceEntryLogLine(QStringLiteral("the kernel refused the configuration: ") + reply, LogLevel::error);
  } else {
    globalState().appliedSetupState = setupState;
    serviceEntryLogLine(QStringLiteral("configuration applied"));
  }
  auto start = globalState().handleStart();
  co_await std::move(start);
  if (!self) co_return false;
  serviceEntryLogLine(QStringLiteral("proxy started"));
  co_return reply.isEmpty();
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
        if (!reply.isEmpty()) serviceEntryLogLine(QStringLiteral("could not delete ") + path + QStringLiteral(": ") + reply, LogLevel::warning);
      } catch (const std::exception& e) {
        serviceEntryLogLine(QStringLiteral("could not delete ") + path + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                LogLevel::warning);
      }
    }(core, entry));
  }
  for (auto& deletion : deletions) co_await std::move(deletion);
}
