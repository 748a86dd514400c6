/*
 * Holds the client's run-time state and drives the repeating update pass while the proxy runs.
 * handleStart waits for the kernel, then recordStart stamps the start time and launches
 * startUpdateTasks detached; handleStop undoes this before it asks the kernel to stop. The loop
 * renews itself through one-shot timers, steered by three members: updateTimer_ (a pass is armed),
 * passRunning_ (a pass is under way) and loopWanted_ (cleared by a stop). Clock, timers and
 * listener calls go through replaceable members, which the constructor fills by useDefaults.
 */
#include "state/global_state.h"

#include <exception>

#include "common/detached.h"
#include "common/package_info.h"
#include "common/print.h"
#include "core/controller.h"
#include "models/script.h"
#include "platform/system_look.h"

GlobalState& globalState() {
  static GlobalState instance;
  return instance;
}

GlobalState::GlobalState() { useDefaults(); }

SystemColorSource SystemColorSource::platform() {
  SystemColorSource source;
  source.accentColor = [] { return platform::system_look::accentColor(); };
  source.dynamicPalette = []() -> std::optional<DynamicPalette> {
    const auto shades = platform::system_look::accentPalette();
    if (!shades) return std::nullopt;
    return DynamicPalette{shades->lightPrimary, shades->darkPrimary};
  };
  return source;
}

QColor GlobalState::systemSeedColor(Brightness brightness) const {
  if (dynamicPalette) return brightness == Brightness::dark ? dynamicPalette->darkPrimary : dynamicPalette->lightPrimary;
  return accentColor;
}

// The palette is cleared first, so a failed reading leaves none instead of an earlier one. Each
// reading has its own try block: a palette that throws does not keep the accent colour from being
// read.
void GlobalState::initDynamicColor(const SystemColorSource& source) {
  dynamicPalette.reset();
  try {
    if (source.dynamicPalette) dynamicPalette = source.dynamicPalette();
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("the system colour palette could not be read: ") + QString::fromUtf8(e.what()),
                      LogLevel::warning);
  }
  // Set before the reading, so a throw, an empty answer and an invalid colour all end with the
  // default.
  accentColor = kDefaultAccentColor;
  try {
    if (source.accentColor) {
      if (auto accent = source.accentColor(); accent && accent->isValid()) {
        accent->setAlpha(255);
        accentColor = *accent;
      }
    }
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("the system accent colour could not be read: ") + QString::fromUtf8(e.what()),
                      LogLevel::warning);
  }
}

// Gives timers_ its first value, as the member has no initialiser. The listener lambdas look up
// coreController() when they are called, not here.
void GlobalState::useDefaults() {
  timers_ = &eventLoopTimers();
  now_ = [] { return DateTime::now(); };
  startListener_ = [] { return coreController().startListener(); };
  stopListener_ = [] { return coreController().stopListener(); };
}

// Only the address of `timers` is kept, so it must outlive its use here. A pass already armed
// stays on the timers that armed it.
void GlobalState::useClock(OneShotTimers& timers, std::function<DateTime()> now) {
  timers_ = &timers;
  now_ = std::move(now);
}

void GlobalState::useListenerCalls(ListenerCall start, ListenerCall stop) {
  startListener_ = std::move(start);
  stopListener_ = std::move(stop);
}

void GlobalState::setAppController(QObject* controller) {
  appController_ = controller;
  controllerReady_ = true;
}

// A start time ahead of the clock counts as not started: with a start at 12:00:05 and the clock
// set back to 12:00:00, this is false for five seconds.
bool GlobalState::isStart() const { return proxyStartedAt.has_value() && *proxyStartedAt <= now(); }

QString GlobalState::ua() const {
  if (const auto& globalUa = config.patchKarvoConfig.globalUa) return *globalUa;
  return packageVersion.isEmpty() ? PackageInfoExtension::ua() : PackageInfoExtension::ua(packageVersion);
}

SetupState GlobalState::getSetupState(const std::optional<QString>& profileId) const {
  SetupState state;
  state.profileId = profileId;
  state.overrideDns = config.overrideDns;
  state.dns = config.patchKarvoConfig.dns;
  const auto profile = ProfilesExt::getProfile(config.profiles, profileId);
  // Without a matching profile, only the id and the DNS settings are filled in.
  if (!profile) return state;
  if (profile->lastUpdateDate) state.profileLastUpdateDate = profile->lastUpdateDate->millisecondsSinceEpoch();
  const auto& overwrite = profile->overwrite;
  state.overwriteType = overwrite.type;
  state.addedRules = overwrite.standardOverwrite.addedRules;
  const auto& disabled = overwrite.standardOverwrite.disabledRuleIds;
  // The shared rules follow the profile's own, less those it disables: own rule A, shared B and C
  // with B disabled give A, C.
  for (const auto& rule : config.rules) {
    if (std::find(disabled.begin(), disabled.end(), rule.id) == disabled.end()) state.addedRules.push_back(rule);
  }
  if (const auto script = ScriptsExt::get(config.scripts, overwrite.scriptOverwrite.scriptId))
    state.scriptContent = script->content;
  return state;
}

QCoro::Task<bool> GlobalState::handleStart(std::optional<std::vector<UpdateTask>> tasks) {
  // A stop asked while the kernel answers has the last word.
  const std::uint64_t stops = stops_;
  const bool listening = co_await startListener();
  // handleStop raises stops_ before it waits. If the count was 4 at the call and is 5 now, nothing
  // is recorded, yet the caller still gets the kernel's true.
  if (listening && stops == stops_) recordStart(std::move(tasks));
  co_return listening;
}

QCoro::Task<bool> GlobalState::startListener() {
  // The call is copied first: a test may replace it while this one waits.
  const ListenerCall call = startListener_;
  co_return co_await call();
}

void GlobalState::recordStart(std::optional<std::vector<UpdateTask>> tasks) {
  if (!proxyStartedAt) proxyStartedAt = now();
  runDetached(startUpdateTasks(std::move(tasks)), QStringLiteral("The update loop"));
}

QCoro::Task<void> GlobalState::handleStop() {
  // The count, start time and loop are settled before the wait, so the client already counts as
  // stopped if the kernel is slow or its call throws.
  ++stops_;
  proxyStartedAt.reset();
  stopUpdateTasks();
  const ListenerCall call = stopListener_;
  co_await call();
}

QCoro::Task<void> GlobalState::startUpdateTasks(std::optional<std::vector<UpdateTask>> tasks) {
  // An armed pass ends the call before `tasks` is looked at, so a list given now is not taken
  // over.
  if (updateTimer_) co_return;
  if (tasks) updateTaskList = std::move(*tasks);
  if (updateTaskList.empty()) co_return;
  // Set before the check for a running pass: after a stop and a new start during one pass, that
  // pass finds the flag true again and arms the next.
  loopWanted_ = true;
  // The running pass arms the next one when it ends.
  if (passRunning_) co_return;
  passRunning_ = true;
  // Task failures are caught inside; one that escaped would leave passRunning_ true and block
  // later passes.
  co_await executorUpdateTask();
  passRunning_ = false;
  if (!loopWanted_ || updateTimer_) co_return;
  // The interval counts from the end of a pass: one that takes 300 ms is followed by the next 1300
  // ms after its own start.
  updateTimer_ = timers_->start(kUpdateInterval, [this] {
    // Must be empty before the call below, which returns at once while a timer is set.
    updateTimer_.reset();
    runDetached(startUpdateTasks(), QStringLiteral("The update loop"));
  });
}

QCoro::Task<void> GlobalState::executorUpdateTask() {
  // A copy: changing the list while a pass runs does not disturb the pass.
  const auto tasks = updateTaskList;
  // Tasks run one after another, so a slow one delays those behind it and the next pass.
  for (const auto& task : tasks) {
    try {
      co_await task();
    } catch (const std::exception& error) {
      commonPrint().log(QStringLiteral("update task failed: ") + QString::fromUtf8(error.what()), LogLevel::warning);
    } catch (...) {
      commonPrint().log(QStringLiteral("update task failed"), LogLevel::warning);
    }
  }
}

void GlobalState::stopUpdateTasks() {
  // The flag stops a running pass from arming another; the reset cancels one already armed.
  // Neither covers the other's case.
  loopWanted_ = false;
  updateTimer_.reset();
}

QString GlobalState::showNotifier(const QString& text, std::optional<MessageAction> actionState,
                                 MessageQueue::Stay stay) {
  if (text.isEmpty() || messageQueue_.isNull()) return {};
  return messageQueue_->message(text, std::move(actionState), stay);
}

void GlobalState::cancelNotifier(const QString& id) {
  if (!id.isEmpty() && messageQueue_) messageQueue_->cancelMessage(id);
}

bool GlobalState::holdsNotifier(const QString& id) const {
  return !id.isEmpty() && messageQueue_ && messageQueue_->holds(id);
}

// The queue is not owned. The QPointer turns null when the queue is destroyed, and the notice
// methods then do nothing.
void GlobalState::setMessageQueue(MessageQueue* queue) { messageQueue_ = queue; }
