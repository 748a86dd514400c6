// AppController: the rights TUN needs. One request asks at a time and the
// newest wins; a helper installed just now brings the kernel up again.

#include "controller/app_controller.h"

#include <QTimer>
#include <exception>
#include <stdexcept>
#include <utility>

#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"

QCoro::Task<Result<bool>> AppController::requestAdmin(bool enable, bool forSetup) {
  QPointer<AppController> self(this);
  // The set-up that the restart through a helper installed just now runs checks
  // the rights again: the request that restarts waits for it.
  const bool nested = forSetup && adminRestarting_;
  // What an overtaken request gives: nothing changes; a set-up goes on with
  // the rights in force, which the asking request brings up to date itself.
  const auto leave = [forSetup] {
    return forSetup ? Result<bool>::success(realTunEnableProvider().value()) : Result<bool>::error(QString());
  };
  std::uint64_t wish = rightsWanted_;
  if (!nested) {
    // A set-up does not wait for an open prompt.
    if (forSetup && rightsBusy_) co_return leave();
    wish = ++rightsWanted_;
    if (!enable) rightsLastTunOffWish_ = wish;
    // One rights request at a time, and the latest wish wins: a request made
    // while a prompt is open waits for its answer, and only the newest of the
    // waiting ones goes on.
    while (rightsBusy_) {
      auto free = rightsFree_.future();
      co_await std::move(free);
      if (!self) co_return Result<bool>::error(QString());
    }
    if (wish != rightsWanted_) co_return leave();
    // A refusal answered this wish already: TUN has not been switched off and
    // on again since that prompt opened (another setting changed meanwhile).
    if (enable && wish <= rightsRefusedThrough_) co_return leave();
  }
  const bool inForce = realTunEnableProvider().value();
  if (enable && !inForce) {
    if (!nested) rightsBusy_ = true;
    const auto release = [this, nested] {
      if (nested) return;
      rightsBusy_ = false;
      QTimer::singleShot(0, [free = std::exchange(rightsFree_, Completer<void>())]() mutable { free.complete(); });
    };
    const auto authorize = options_.authorizeCore;
    AuthorizeCode code = AuthorizeCode::error;
    std::exception_ptr failure;
    try {
      code = co_await authorize();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return Result<bool>::error(QString());
    if (failure) {
      release();
      std::rethrow_exception(failure);
    }
    // Rights granted while the client exits: the kernel is not brought up again.
    if (exiting_) {
      release();
      co_return Result<bool>::error(QString());
    }
    // The user switched TUN off (and maybe on again) while the prompt was
    // open: a refusal does not turn TUN off, the newer request decides. A
    // newer request that only carries another setting is answered by it.
    if (code == AuthorizeCode::error && !nested && wish != rightsWanted_ &&
        rightsLastTunOffWish_ > wish) {
      release();
      co_return leave();
    }
    if (code == AuthorizeCode::error && !nested)
      rightsRefusedThrough_ = rightsWanted_;
    // The restart through a helper installed just now asks again; a second
    // install means the helper does not run, so rights are not there.
    if (code == AuthorizeCode::success && adminRestarting_) code = AuthorizeCode::error;
    if (code == AuthorizeCode::success) {
      adminRestarting_ = true;
      try {
        // Within a set-up the restart only brings the kernel up through the
        // helper; the set-up that asked goes on once the rights are checked.
        co_await restartKernel(!forSetup);
        if (self && forSetup) {
          code = co_await authorize();
          if (code == AuthorizeCode::success) code = AuthorizeCode::error;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (!self) co_return Result<bool>::error(QString());
      adminRestarting_ = false;
      if (failure) {
        release();
        std::rethrow_exception(failure);
      }
      if (!forSetup) {
        release();
        co_return Result<bool>::error(QString());
      }
    }
    if (code == AuthorizeCode::error) {
      patchKarvoConfigProvider().updateState([](KarvoConfig patch) -> std::optional<KarvoConfig> {
        patch.tun.enable = false;
        return patch;
      });
      release();
      throw std::runtime_error(AppLocalizations::current().tunDesc().toStdString());
    }
    realTunEnableProvider().set(enable);
    release();
    co_return Result<bool>::success(enable);
  }
  realTunEnableProvider().set(enable);
  co_return Result<bool>::success(enable);
}

QCoro::Task<std::optional<bool>> AppController::tunToSend(bool wanted, bool forSetup) {
  // Without a window nobody can grant rights: the headless kernel runs without TUN.
  if (options_.serviceMode) co_return false;
  QPointer<AppController> self(this);
  const Result<bool> admin = co_await requestAdmin(wanted, forSetup);
  if (!self || admin.isError()) co_return std::nullopt;
  co_return realTunEnableProvider().value();
}
