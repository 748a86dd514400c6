// A live kernel setting changed on the basic configuration page until the
// running kernel has it (the debounce left out: the update is awaited at once),
// beside sending the same settings to the kernel directly in the same run.

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "cells/cell.h"
#include "common/preferences.h"
#include "controller/app_controller.h"
#include "core/controller.h"
#include "core/service.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "views/config/general_items.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PageSetup {
  QTemporaryDir home;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CoreController> core;
  std::unique_ptr<Preferences> store;
  std::unique_ptr<AppController> controller;
  std::unique_ptr<ConfigView> page;
  QString error;
};

PageSetup& setup() {
  static PageSetup s = [] {
    bench::ensureApplication();
    PageSetup made;
    qputenv("HOME", made.home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    const QString kernel = QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore");
    if (!QFile::exists(kernel)) {
      made.error = QStringLiteral("lumvikCore is not built beside the benchmark");
      return made;
    }
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    globalState().useDefaults();
    replaceSettings(Config::freshInstall());
    CoreService::Options serviceOptions;
    serviceOptions.corePath = kernel;
    made.service = std::make_unique<CoreService>(std::move(serviceOptions));
    made.core = std::make_unique<CoreController>(*made.service);
    made.store = std::make_unique<Preferences>(made.home.filePath(QStringLiteral("prefs.json")));
    AppControllerOptions options;
    options.core = made.core.get();
    options.preferences = made.store.get();
    options.minimumConnectWait = std::chrono::milliseconds(0);
    options.authorizeCore = []() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::none; };
    made.controller = std::make_unique<AppController>(std::move(options));
    if (!QCoro::waitFor(made.controller->connectCore())) made.error = QStringLiteral("the kernel did not connect");
    QCoro::waitFor(made.controller->initCore());
    made.page = std::make_unique<ConfigView>();
    made.page->resize(420, 1400);
    made.page->show();
    return made;
  }();
  return s;
}

CommonSwitch* switchOf(QWidget* page, const QString& title) {
  for (auto* item : page->findChildren<ListItem*>()) {
    if (!item->isVisibleTo(page)) continue;
    const auto labels = item->findChildren<QLabel*>();
    if (!labels.isEmpty() && labels.first()->text() == title) return item->switchControl();
  }
  return nullptr;
}

void BM_SettingChangeFromItsPageReachesTheKernel(benchmark::State& state) {
  auto& s = setup();
  if (!s.error.isEmpty()) {
    state.SkipWithError(s.error.toStdString().c_str());
    return;
  }
  double measured = 0;
  double baseline = 0;
  for (auto _ : state) {
    CommonSwitch* control = switchOf(s.page.get(), QStringLiteral("Unified delay"));
    if (!control) {
      state.SkipWithError("no unified-delay row");
      return;
    }
    const bool before = patchKarvoConfigProvider().value().unifiedDelay;
    const auto t0 = Clock::now();
    QTest::mouseClick(control, Qt::LeftButton);
    QCoro::waitFor(s.controller->updateKarvoConfig());
    const auto t1 = Clock::now();
    const QString answer = QCoro::waitFor(s.core->updateConfig(cells::read(updateParamsProvider())));
    const auto t2 = Clock::now();
    if (patchKarvoConfigProvider().value().unifiedDelay == before || !answer.isEmpty()) {
      state.SkipWithError("the change did not reach the kernel");
      return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    measured += std::chrono::duration<double>(t1 - t0).count();
    baseline += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (baseline > 0) state.counters["vsKernelDirect"] = measured / baseline;
}

}  // namespace

BENCHMARK(BM_SettingChangeFromItsPageReachesTheKernel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
