// AppController: the kernel set-up. A config.yaml written from the current
// profile with the settings patch and its overrides, and loaded; set-ups run
// one at a time and the latest request wins.

#include "controller/app_controller.h"

#include <QTimer>
#include <exception>
#include <stdexcept>
#include <utility>

#include "common/detached.h"
#include "common/print.h"
#include "common/profile_extension.h"
#include "controller/error_text.h"
#include "controller/kernel_failure.h"
#include "core/controller.h"
#include "core/errors.h"
#include "kernel_config/kernel_config.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"

QCoro::Task<> AppController::applyProfile(bool silence) {
  QPointer<AppController> self(this);
  bool ran = false;
  std::function<QCoro::Task<>()> steps = [self, &ran]() -> QCoro::Task<> {
    if (self) ran = co_await self->runSetup({.withGroups = true});
  };
  // A failed set-up is told either way; quietly, without the loading indicator.
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = !silence});
  co_await std::move(run);
  if (self && ran) addCheckIpNumDebounce();
}

void AppController::applyProfileDebounce(bool silence) {
  runDebounced(FunctionTag::applyProfile, QStringLiteral("Applying the profile"),
               [silence](AppController& controller) { return controller.applyProfile(silence); });
}

QCoro::Task<> AppController::setupKarvoConfig() {
  QPointer<AppController> self(this);
  std::function<QCoro::Task<>()> steps = [self]() -> QCoro::Task<> {
    if (self) co_await self->runSetup({.withGroups = false});
  };
  auto run = safeRun(std::move(steps), SafeRun{.needLoading = true});
  co_await std::move(run);
}

void AppController::setupKarvoConfigDebounce() {
  runDebounced(FunctionTag::setupKarvoConfig, QStringLiteral("Setting the kernel up"),
               [](AppController& controller) { return controller.setupKarvoConfig(); });
}

void AppController::checkNeedSetup() {
  if (run_.state() != ProxyRunState::running) return;
  const auto state = globalState().getSetupState(currentProfileIdProvider().value());
  if (SetupStateExt::needSetup(state, globalState().appliedSetupState)) setupKarvoConfigDebounce();
}

void AppController::handleChangeProfile() {
  delayDataSourceProvider().set({});
  runDetached(applyProfile(false), QStringLiteral("Applying the profile"));
  logsProvider().set(FixedList<Log>(500));
  requestsProvider().set(FixedList<TrackerInfo>(500));
}

AppController::SetupInputs AppController::askedSetup() const {
  const Config& config = globalState().config;
  return SetupInputs{patchKarvoConfigProvider().value(), globalState().getSetupState(currentProfileIdProvider().value()),
                     kernelconfig::getSetupParams(config), config.networkProps.appendSystemDns};
}

QCoro::Task<bool> AppController::runSetup(SetupRequest request) {
  QPointer<AppController> self(this);
  // A set-up under way with the very inputs this request would carry is this
  // request's too: it waits for that one and takes its outcome, so that the
  // kernel (and a profile's script) does the work once.
  if (setupUnderWay_ && setupUnderWay_->asked == askedSetup()) {
    auto join = joinSetup(setupUnderWay_, request);
    co_return co_await std::move(join);
  }
  // Any set-up under way is overtaken now: its script need not run on.
  if (setupUnderWay_) setupUnderWay_->stop->store(true);
  const std::uint64_t ticket = ++setupWanted_;
  groupsWanted_ = groupsWanted_ || request.withGroups;
  while (setupRunning_) {
    auto ended = setupEnded_.future();
    co_await std::move(ended);
    if (!self) co_return false;
  }
  // A newer request waits too: it runs instead, with the groups if either wants them.
  if (superseded(ticket)) co_return false;
  setupRunning_ = true;
  setupEnded_ = Completer<void>();
  const bool withGroups = groupsWanted_;
  groupsWanted_ = false;
  const auto underWay = std::make_shared<SetupUnderWay>(SetupUnderWay{.asked = askedSetup(), .withGroups = withGroups});
  setupUnderWay_ = underWay;
  std::exception_ptr failure;
  try {
    if (withGroups) {
      co_await applyProfileSteps(ticket);
    } else {
      co_await setupKarvoConfigSteps(ticket);
    }
  } catch (const SetupSupersededError&) {
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  const bool newer = superseded(ticket);
  // The work an overtaken set-up did not finish falls to the newer one.
  if (newer && withGroups) groupsWanted_ = true;
  // A failure the set-up's own steps met is its outcome, told even when a
  // newer request came meanwhile (the one its own put-back asked for, say).
  const bool overtaken = newer && !(failure && isSetupFailure(failure));
  underWay->overtaken = overtaken;
  if (!overtaken) underWay->failure = failure;
  if (setupUnderWay_ == underWay) setupUnderWay_.reset();
  setupRunning_ = false;
  // Waiting requests resume from the event loop, never inside this one, and
  // also when the controller is gone meanwhile (they see that and end).
  QTimer::singleShot(0, [ended = setupEnded_]() mutable { ended.complete(); });
  // A running proxy whose kernel this set-up's rights request brought up
  // again listens once the set-up is in (or stops when it failed).
  if (listenAfterSetup_ && !overtaken) {
    const std::uint64_t resumed = *std::exchange(listenAfterSetup_, std::nullopt);
    std::optional<QString> why;
    if (failure) why = kernelFailureText(failure);
    co_await resumeAfterSetup(resumed, std::move(why));
    if (!self) co_return false;
  }
  if (failure && !overtaken) {
    // A start that waited for this set-up tells why; its asker does not again.
    if (underWay->startWaits && !request.forStart) co_return false;
    std::rethrow_exception(failure);
  }
  co_return !overtaken;
}

QCoro::Task<AppController::SetupEnd> AppController::setupOutcome(SetupRequest request) {
  std::exception_ptr failure;
  try {
    auto setup = runSetup(request);
    co_await std::move(setup);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return SetupEnd{failure};
}

QCoro::Task<bool> AppController::joinSetup(std::shared_ptr<SetupUnderWay> running, SetupRequest request) {
  QPointer<AppController> self(this);
  if (request.forStart) running->startWaits = true;
  auto ended = setupEnded_.future();
  co_await std::move(ended);
  if (!self) co_return false;
  // Overtaken before it finished: this request runs as any other.
  if (running->overtaken) {
    auto setup = runSetup(request);
    co_return co_await std::move(setup);
  }
  if (running->failure) {
    if (request.forStart) std::rethrow_exception(running->failure);
    // Its asker, or the start that waited for it, tells why.
    co_return false;
  }
  if (request.withGroups && !running->withGroups) {
    co_await updateGroups();
    if (!self) co_return false;
    co_await updateProviders();
  }
  co_return true;
}

QCoro::Task<> AppController::applyProfileSteps(std::uint64_t ticket) {
  QPointer<AppController> self(this);
  std::exception_ptr failure;
  std::function<QCoro::Task<>()> setup = [self, ticket, &failure]() -> QCoro::Task<> {
    if (!self) co_return;
    try {
      co_await self->setupKarvoConfigSteps(ticket);
    } catch (const SetupSupersededError&) {
      // Nothing to tell: the newer set-up follows.
    } catch (...) {
      failure = std::current_exception();
    }
  };
  // With the loading indicator; a failed set-up reaches the asker once the
  // groups and providers, still read, are in.
  auto run = safeRun(std::move(setup), SafeRun{.needLoading = true});
  co_await std::move(run);
  if (!self) co_return;
  // No kernel came up: the groups stay as shown (a read would find none);
  // without a profile there are none to show, kernel or not.
  const bool readable = core_->isCompleted() || !cells::read(currentProfileProvider());
  if (!superseded(ticket) && readable) {
    co_await updateGroups();
    if (!self) co_return;
    if (!superseded(ticket)) co_await updateProviders();
  }
  if (failure) std::rethrow_exception(failure);
}

SetupFailedError AppController::setupFailed(const QString& words, const SettingsInForce::Sent& carried) {
  // What became of it: the settings it carried back to the ones in force, else
  // the kernel on the configuration it took before, else none yet. A kernel
  // that went away meanwhile keeps nothing, and nothing is put back for it:
  // the change waits for the next set-up.
  const auto& texts = AppLocalizations::current();
  if (!core_->isCompleted()) {
    forgetKernel();
    return {texts.setupNotAppliedYet(words), words};
  }
  if (inForce_.refused(carried, SettingsInForce::Carried::all)) return {texts.setupNotAppliedPutBack(words), words};
  if (setupTaken_) return {texts.setupNotAppliedKept(words), words};
  return {texts.setupNotAppliedYet(words), words};
}

QCoro::Task<> AppController::setupKarvoConfigSteps(std::uint64_t ticket) {
  QPointer<AppController> self(this);
  // A set-up asked for while no kernel runs (it went away while the proxy was
  // off) brings one up first; when none comes up the change stays as made,
  // for the next set-up, and the user reads why.
  const auto down = co_await ensureKernel();
  if (!self) co_return;
  if (superseded(ticket)) throw SetupSupersededError();
  if (down) throw SetupFailedError(AppLocalizations::current().setupNotAppliedYet(down->reason()), down->reason());
  // A profile file gone is downloaded again from its address: the user's own
  // profile signed in or not, an account's subscription for that account
  // only (never with another account's token).
  if (const auto profile = cells::read(currentProfileProvider()); profile && currentProfileRunnable()) {
    auto restore = ProfileExtension::checkAndUpdate(*profile);
    co_await std::move(restore);
    if (!self) co_return;
  }
  if (superseded(ticket)) throw SetupSupersededError();
  KarvoConfig patch = patchKarvoConfigProvider().value();
  const KarvoConfig sent = patch;
  const std::optional<bool> tun = co_await tunToSend(patch.tun.enable, true);
  if (!self || !tun) co_return;
  patch.tun.enable = *tun;
  if (superseded(ticket)) throw SetupSupersededError();
  if (patch.externalController == ExternalControllerStatus::open) patch.secret = controlApiSecret();
  const SetupState setupState = globalState().getSetupState(currentProfileIdProvider().value());
  auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
  if (setupUnderWay_) inputs.scriptLimits.stop = setupUnderWay_->stop;
  const SettingsInForce::Sent carried{
      .patch = sent, .overrideDns = inputs.overrideDns, .appendSystemDns = inputs.appendSystemDns};
  SetupInputs taken{patch, setupState, inputs.setupParams, inputs.appendSystemDns};
  // The kernel runs these already: one change makes one set-up, however many
  // requests it caused.
  if (setupTaken_ == taken) co_return;
  auto setup = kernelconfig::setupConfig(*core_, std::move(inputs), [self, ticket] {
    return !self || self->superseded(ticket);
  });
  // A set-up that did not load leaves config.yaml as the kernel runs it: the
  // pages go back to it too, whether the kernel refused (the notice says why),
  // did not answer, or a step before it failed.
  QString reply;
  try {
    reply = co_await std::move(setup);
  } catch (const SetupSupersededError&) {
    throw;
  } catch (...) {
    if (!self) throw;
    // Asked for again meanwhile (the profile updated, say): the newer set-up
    // runs with the inputs as they are now, and its outcome is the one told.
    if (superseded(ticket)) {
      commonPrint().log(QStringLiteral("an overtaken set-up ended: ") + errorText(std::current_exception()));
      throw SetupSupersededError();
    }
    throw setupFailed(kernelFailureText(std::current_exception()), carried);
  }
  if (!self) co_return;
  if (!reply.isEmpty()) {
    if (superseded(ticket)) throw SetupSupersededError();
    throw setupFailed(reply, carried);
  }
  // Only a set-up the kernel took counts as applied.
  globalState().appliedSetupState = setupState;
  setupTaken_ = std::move(taken);
  inForce_.taken(carried, SettingsInForce::Carried::all);
}

QCoro::Task<Json> AppController::getConfigMap(QString profileId) {
  QPointer<AppController> self(this);
  // The kernel reads the profile: with none running, one is brought up first.
  auto kernel = ensureKernel();
  const auto down = co_await std::move(kernel);
  if (!self) co_return Json::object();
  QString failure;
  if (down) {
    failure = down->reason();
  } else {
    try {
      const SetupState setupState = globalState().getSetupState(profileId);
      KarvoConfig patch = patchKarvoConfigProvider().value();
      if (patch.externalController == ExternalControllerStatus::open) patch.secret = controlApiSecret();
      auto inputs = KernelConfigInputs::fromSettings(globalState().config, patch, setupState);
      auto making = kernelconfig::makeRealConfig(*core_, std::move(inputs));
      co_return co_await std::move(making);
    } catch (...) {
      failure = kernelFailureText(std::current_exception());
    }
  }
  commonPrint().log(QStringLiteral("getConfigMap ") + profileId + QStringLiteral(": ") + failure, LogLevel::warning);
  globalState().showNotifier(AppLocalizations::current().profilePreviewNotMade(failure));
  co_return Json::object();
}
