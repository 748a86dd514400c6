#pragma once

// The client's one listener of kernel events. It turns them into state: log
// lines, requests, delays and providers go to their cells, error-level kernel
// logs and unexpected kernel stops become notices, and a crash hands over to
// the controller (disconnected status, shutdown, restart while running).
// It registers itself for its whole life.

#include <QPointer>

#include "core/event_manager.h"

class AppController;

class CoreEventHandler final : public CoreEventListener {
 public:
  static constexpr std::chrono::milliseconds kGroupsReloadDelay{5000};

  CoreEventHandler(AppController& controller, CoreEventManager& events);
  ~CoreEventHandler() override;
  CoreEventHandler(const CoreEventHandler&) = delete;
  CoreEventHandler& operator=(const CoreEventHandler&) = delete;

  void onLog(const Log& log) override;
  void onDelay(const Delay& delay) override;
  void onRequest(const TrackerInfo& connection) override;
  void onLoaded(const QString& providerName) override;
  void onCrash(const QString& message) override;

 private:
  QPointer<AppController> controller_;
  CoreEventManager& events_;
};
