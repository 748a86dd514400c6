/*
 * Gives tests a base class that resets the shared globalState() and drives its time by hand.
 * SetUp() restores the records and installs clock_; TearDown() stops what still runs, fires the
 * leftovers, then hands the state back to its default clock.
 */
#pragma once

#include <gtest/gtest.h>

#include "common/one_shot_timers.h"
#include "base/date_time.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "state/proxy_run_state.h"

// A fresh GlobalState on a manual clock for every test.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& state = globalState();
    state.config = Config::freshInstall();
    state.appState = AppState{};
    state.proxyStartedAt.reset();
    state.updateTaskList.clear();
    state.dynamicPalette.reset();
    state.accentColor = QColor(3, 169, 244);
    proxyRunStateProvider().set(ProxyRunState::stopped);
    backBlockProvider().reset();
    // Wall time is start_ plus the manual clock, with milliseconds turned into microseconds:
    // advancing 1500 ms adds 1,500,000.
    state.useClock(clock_, [this] { return start_.addMicroseconds(clock_.now().count() * 1000); });
  }
  void TearDown() override {
    proxyRunStateProvider().set(ProxyRunState::stopped);
    globalState().stopUpdateTasks();
    // Pending cell timers belong to this test's clock.
    clock_.advance(std::chrono::hours(1));
    // Must come last: the installed lambda captures this fixture, which is destroyed after
    // TearDown().
    globalState().useDefaults();
  }

  static Group group(const QString& name, GroupType type, std::vector<QString> proxies,
                     std::optional<QString> now = std::nullopt, std::optional<QString> testUrl = std::nullopt) {
    Group g;
    g.name = name;
    g.type = type;
    g.now = now;
    g.hidden = false;
    g.testUrl = testUrl;
    for (auto& p : proxies) {
      Proxy proxy;
      proxy.name = p;
      proxy.type = QStringLiteral("Shadowsocks");
      g.all.push_back(proxy);
    }
    return g;
  }

  ManualTimers clock_;
  DateTime start_ = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
};
