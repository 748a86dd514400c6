// AppController: what it is made with, what it leaves behind, its settings
// store and its debounced runs. Its concerns live in files of their own (see
// app_controller.h).

#include "controller/app_controller.h"

#include <utility>

#include "common/config_check.h"
#include "common/debouncer.h"
#include "common/detached.h"
#include "common/preferences.h"
#include "common/profile_extension.h"
#include "common/system.h"
#include "core/controller.h"
#include "l10n/reason_texts.h"
#include "state/global_state.h"
#include "controller/system_proxy_sink.h"

namespace {

// The controller whose check the profile files go through.
AppController*& validatorOwner() {
  static AppController* owner = nullptr;
  return owner;
}

}  // namespace

AppController::AppController(AppControllerOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      core_(options_.core ? options_.core : &coreController()),
      run_([this] { return options_.stopSystemProxy(); }) {
  if (!options_.ports.window) options_.ports.window = std::make_shared<HeadlessWindow>();
  if (!options_.ports.tray) options_.ports.tray = std::make_shared<HeadlessTray>();
  if (!options_.ports.dialogs) options_.ports.dialogs = std::make_shared<HeadlessDialogs>();
  if (!options_.authorizeCore) options_.authorizeCore = [] { return system().authorizeCore(); };
  // The registered sink (the "proxy" channel), read at each call.
  if (!options_.startSystemProxy)
    options_.startSystemProxy = [](int port, const QStringList& bypass) { return systemProxySink().start(port, bypass); };
  if (!options_.stopSystemProxy) options_.stopSystemProxy = [] { return systemProxySink().stop(); };
  // The update loop's kernel listener goes to this controller's kernel.
  CoreController* core = core_;
  globalState().useListenerCalls([core] { return core->startListener(); }, [this] { return stopListenerBounded(); });
  // A profile file is checked by the kernel this controller keeps up.
  validatorOwner() = this;
  QPointer<AppController> self(this);
  ProfileExtension::setValidator([self](QByteArray bytes) -> QCoro::Task<QString> {
    if (!self) throw ConfigCheckNotRunError(reason_texts::kernelStartCancelled());
    auto check = self->checkConfig(std::move(bytes));
    co_return co_await std::move(check);
  });
  watchAccount();
}

AppController::~AppController() {
  // Set-up requests waiting for the running one end at the next turn of the
  // event loop (they see the controller gone): the running one may never
  // resume, its kernel going too, and their wait would be left behind.
  std::exchange(setupEnded_, Completer<void>()).complete();
  std::exchange(rightsFree_, Completer<void>()).complete();
  globalState().useListenerCalls([] { return coreController().startListener(); },
                                 [] { return coreController().stopListener(); });
  if (validatorOwner() == this) {
    validatorOwner() = nullptr;
    ProfileExtension::setValidator({});
  }
}

Preferences& AppController::store() const {
  return options_.preferences ? *options_.preferences : preferences();
}

void AppController::runDebounced(FunctionTag tag, QString what, std::function<QCoro::Task<>(AppController&)> task,
                                 std::chrono::milliseconds wait) {
  QPointer<AppController> self(this);
  debouncer().call(
      tag,
      [self, what = std::move(what), task = std::move(task)] {
        if (self) runDetached(task(*self), what);
      },
      wait);
}
