// A kernel setting changed on the basic configuration page until the running
// kernel has the new configuration (the debounce left out: the set-up is
// awaited at once), beside writing the same config.yaml and sending it to the
// kernel directly in the same iterations. The counter "vsDirectSetup" is the
// ratio to that baseline (goal at most 1.5).

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "bench_controller.h"
#include "cells/cell.h"
#include "common/app_path.h"
#include "common/debouncer.h"
#include "core/controller.h"
#include "kernel_config/kernel_config.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/config/general_items.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kProxies = 300;

// A current profile of some size, so the set-up writes a real configuration.
void addProfile(bench::RunningController&) {
  std::string text = "proxies:\n";
  std::string names;
  for (int i = 0; i < kProxies; ++i) {
    const std::string name = "node-" + std::to_string(i);
    text += "  - {name: " + name + ", type: ss, server: s" + std::to_string(i) + ".example.net, port: " +
            std::to_string(10000 + i) + ", cipher: aes-128-gcm, password: p" + std::to_string(i) + "}\n";
    names += (i ? ", " : "") + name;
  }
  text += "proxy-groups:\n  - {name: Proxy, type: select, proxies: [" + names + "]}\n";
  text += "rules:\n  - DOMAIN-SUFFIX,example.com,Proxy\n  - MATCH,Proxy\n";
  Profile profile = Profile::normal(QStringLiteral("Bench"));
  profile.id = QStringLiteral("bench");
  const QString path = appPath().getProfilePath(profile.id);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  Config config = globalState().config;
  config.profiles = {profile};
  config.currentProfileId = profile.id;
  replaceSettings(config);
}

struct PageSetup : bench::RunningController {
  std::unique_ptr<ConfigView> page;
};

PageSetup& setup() {
  static PageSetup s;
  static const bool started = [] {
    s.start(addProfile);
    if (!s.error.isEmpty()) return false;
    QCoro::waitFor(s.controller->applyProfile(true));
    s.page = std::make_unique<ConfigView>();
    s.page->resize(420, 1400);
    s.page->show();
    return true;
  }();
  (void)started;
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

// What the controller's set-up does, called directly: the configuration made
// and written as config.yaml, and the kernel set up from it.
QString directSetup(CoreController& core) {
  const SetupState setupState = globalState().getSetupState(currentProfileIdProvider().value());
  auto inputs = KernelConfigInputs::fromSettings(globalState().config, patchKarvoConfigProvider().value(), setupState);
  return QCoro::waitFor(kernelconfig::setupConfig(core, std::move(inputs), {}));
}

void BM_SettingChangeFromItsPageReachesTheKernel(benchmark::State& state) {
  auto& s = setup();
  if (!s.error.isEmpty()) {
    state.SkipWithError(s.error.toStdString().c_str());
    return;
  }
  const auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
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
    QCoro::waitFor(s.controller->setupKarvoConfig());
    const double took = since(t0);
    for (auto tag : {FunctionTag::setupKarvoConfig, FunctionTag::updateKarvoConfig, FunctionTag::savePreferences})
      debouncer().cancel(tag);
    const auto t1 = Clock::now();
    const QString answer = directSetup(*s.core);
    baseline += since(t1);
    if (patchKarvoConfigProvider().value().unifiedDelay == before || !answer.isEmpty()) {
      state.SkipWithError("the change did not reach the kernel");
      return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    measured += took;
    state.SetIterationTime(took);
  }
  if (baseline > 0) state.counters["vsDirectSetup"] = measured / baseline;
}

}  // namespace

BENCHMARK(BM_SettingChangeFromItsPageReachesTheKernel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
