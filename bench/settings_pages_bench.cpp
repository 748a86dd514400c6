// A live kernel setting changed on the basic configuration page until the
// running kernel has it (the debounce left out: the update is awaited at once),
// beside sending the same settings to the kernel directly in the same run.

#include <QLabel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "bench_controller.h"
#include "cells/cell.h"
#include "core/controller.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "views/config/general_items.h"
#include "widgets/list/controls.h"
#include "widgets/list/list_item.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PageSetup : bench::RunningController {
  std::unique_ptr<ConfigView> page;
};

PageSetup& setup() {
  static PageSetup s;
  static const bool started = [] {
    s.start();
    if (!s.error.isEmpty()) return false;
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
