#pragma once

// A controller on the stand-in kernel built beside the benchmark, connected and
// initialised, in a home folder of its own: the fixture of the benchmarks that
// drive the controller end to end.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/service.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

namespace bench {

struct RunningController {
  QTemporaryDir home;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CoreController> core;
  std::unique_ptr<Preferences> store;
  std::unique_ptr<AppController> controller;
  QString error;  // empty once the kernel is connected and initialised

  // `beforeConnect` runs once the controller exists and before it connects.
  void start(const std::function<void(RunningController&)>& beforeConnect = {}) {
    ensureApplication();
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    const QString kernel = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
    if (!QFile::exists(kernel)) {
      error = QStringLiteral("lumvikCore is not built beside the benchmark");
      return;
    }
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    globalState().useDefaults();
    replaceSettings(Config::freshInstall());
    CoreService::Options serviceOptions;
    serviceOptions.corePath = kernel;
    service = std::make_unique<CoreService>(std::move(serviceOptions));
    core = std::make_unique<CoreController>(*service);
    store = std::make_unique<Preferences>(home.filePath(QStringLiteral("prefs.json")));
    AppControllerOptions options;
    options.core = core.get();
    options.preferences = store.get();
    options.minimumConnectWait = std::chrono::milliseconds(0);
    options.authorizeCore = []() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::none; };
    controller = std::make_unique<AppController>(std::move(options));
    if (beforeConnect) beforeConnect(*this);
    if (!QCoro::waitFor(controller->connectCore())) {
      error = QStringLiteral("the kernel did not connect");
      return;
    }
    QCoro::waitFor(controller->initCore());
  }
};

}  // namespace bench
