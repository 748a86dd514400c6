#pragma once

// GlobalState: the one process-wide holder of everything the client knows at
// run time. The state cells read their values from `config` and `appState` and
// write every change back, so this object always holds the complete, savable
// state. It also runs the one-second update loop while the proxy is started.

#include <QColor>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/one_shot_timers.h"
#include "models/app_state.h"
#include "models/common_message.h"
#include "models/config.h"
#include "base/date_time.h"
#include "models/view_models.h"

#include "state/message_queue.h"

// The system's dynamic colour palette: its primary colour per brightness.
struct DynamicPalette {
  QColor lightPrimary;
  QColor darkPrimary;

  bool operator==(const DynamicPalette&) const = default;
};

// Where the system's colours are read; either reading may throw or report none.
struct SystemColorSource {
  std::function<std::optional<QColor>()> accentColor;
  std::function<std::optional<DynamicPalette>()> dynamicPalette;

  // The platform's accent colour and its palette of shades.
  [[nodiscard]] static SystemColorSource platform();
};

class GlobalState {
 public:
  using UpdateTask = std::function<QCoro::Task<void>()>;
  // The kernel's connection-listener switch; true when the kernel answered.
  using ListenerCall = std::function<QCoro::Task<bool>()>;
  static constexpr std::chrono::milliseconds kUpdateInterval{1000};

  GlobalState(const GlobalState&) = delete;
  GlobalState& operator=(const GlobalState&) = delete;

  // ---- the state ----
  Config config = Config::freshInstall();
  AppState appState;
  bool preReleaseBuild = true;
  // The expected digest of the kernel program (64 lower-case hex characters).
  std::optional<QString> coreSha256;
  // The client's version, for the user agent.
  QString packageVersion;
  static inline const QColor kDefaultAccentColor = QColor(3, 169, 244);
  QColor accentColor = kDefaultAccentColor;
  std::optional<DynamicPalette> dynamicPalette;
  std::optional<DateTime> proxyStartedAt;
  std::vector<UpdateTask> updateTaskList;
  bool coreRestartPending = false;
  std::optional<SetupState> appliedSetupState;

  // Reads the system's palette (kept only when the system has one) and accent
  // colour (opaque; the default accent colour when the system reports none or
  // the reading fails). Never throws.
  void initDynamicColor(const SystemColorSource& source = SystemColorSource::platform());
  // The colour a scheme is seeded by when the theme names none: the system
  // palette's primary for the brightness, else the system accent colour.
  [[nodiscard]] QColor systemSeedColor(Brightness brightness) const;

  // The application controller; setting one raises controllerReady.
  void setAppController(QObject* controller);
  [[nodiscard]] QObject* appController() const { return appController_; }
  [[nodiscard]] bool controllerReady() const { return controllerReady_; }

  // The proxy's start time is set and not later than now.
  [[nodiscard]] bool isStart() const;
  // The settings patch's global user agent when set, else the client's own.
  [[nodiscard]] QString ua() const;

  // The inputs of a full kernel set-up for a profile (none: the empty id).
  [[nodiscard]] SetupState getSetupState(const std::optional<QString>& profileId) const;

  // ---- the update loop ----
  // Asks the kernel to start its listener and, on its yes, records the start
  // time (a restart keeps the first) and starts the loop with the tasks (or
  // the last ones). Gives the kernel's answer: false when it did not start its
  // listener; an error answer or none is thrown. A stop that comes while the
  // kernel answers has the last word: nothing is recorded then.
  QCoro::Task<bool> handleStart(std::optional<std::vector<UpdateTask>> tasks = std::nullopt);
  // The two halves of handleStart, for a caller that decides between them
  // whether the start still holds: the kernel's answer, and the record.
  QCoro::Task<bool> startListener();
  void recordStart(std::optional<std::vector<UpdateTask>> tasks = std::nullopt);
  // Clears the start time, asks the kernel to stop its listener, stops the loop.
  QCoro::Task<void> handleStop();
  // Runs a pass now and then one a second after each pass ends. Does nothing
  // while a pass is armed; a pass that runs meanwhile arms the next one.
  QCoro::Task<void> startUpdateTasks(std::optional<std::vector<UpdateTask>> tasks = std::nullopt);
  // Runs every task once, in order; a failing task is logged and the next runs.
  QCoro::Task<void> executorUpdateTask();
  // Cancels the armed pass; a pass that is running finishes and arms none.
  void stopUpdateTasks();
  [[nodiscard]] bool updateLoopArmed() const { return updateTimer_ != nullptr; }

  // ---- notices ----
  // Queues a short notice on the registered message queue; nothing for an
  // empty text or while no queue is registered. Gives the notice's id (empty
  // when nothing was queued), with which its sender can take it back.
  QString showNotifier(const QString& text, std::optional<MessageAction> actionState = std::nullopt,
                       MessageQueue::Stay stay = MessageQueue::Stay::briefly);
  // Drops the notice with the id, shown or waiting.
  void cancelNotifier(const QString& id);
  // Whether the notice with the id is shown or waits (not dismissed yet).
  [[nodiscard]] bool holdsNotifier(const QString& id) const;
  void setMessageQueue(MessageQueue* queue);

  // ---- clock and kernel seams; tests replace them ----
  [[nodiscard]] OneShotTimers& timers() const { return *timers_; }
  [[nodiscard]] DateTime now() const { return now_(); }
  void useClock(OneShotTimers& timers, std::function<DateTime()> now);
  void useListenerCalls(ListenerCall start, ListenerCall stop);
  // Back to the event loop's timers, the system time and the real kernel.
  void useDefaults();

 private:
  friend GlobalState& globalState();
  GlobalState();

  QPointer<QObject> appController_;
  bool controllerReady_ = false;
  OneShotTimers* timers_;
  std::function<DateTime()> now_;
  ListenerCall startListener_;
  ListenerCall stopListener_;
  std::unique_ptr<PendingTimer> updateTimer_;
  bool passRunning_ = false;
  // Cleared by a stop: a running pass then arms no next one.
  bool loopWanted_ = false;
  // Stops asked so far: a start whose listener answered after a stop records nothing.
  std::uint64_t stops_ = 0;
  QPointer<MessageQueue> messageQueue_;
};

GlobalState& globalState();
