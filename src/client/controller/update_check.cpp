/*
 * Runs the update check and turns its result into dialogs. autoCheckUpdate asks the checker and
 * passes the answer to checkUpdateResultHandle, which shows the new-version dialog and opens the
 * download address on a yes, or shows the result dialog when the caller also wants to hear that
 * there is nothing to install. By default the dialogs go through PortUpdateDialogs to the
 * controller's dialog port. The controller is held by a weak pointer, since it may go away while a
 * check is pending.
 */
#include "controller/update_check.h"

#include <QDesktopServices>
#include <QUrl>

#include "account/accel_module.h"
#include "base/url_safety.h"
#include "common/detached.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "providers/settings_cells.h"

namespace {

const QString kRequiredTitle = QStringLiteral("需要更新");
const QString kRequiredWarning = QStringLiteral("当前版本过低，请更新后继续使用");
const QString kUpToDate = QStringLiteral("已是最新版本");

// Both dialogs through the controller's dialog port.
class PortUpdateDialogs final : public UpdateDialogs {
 public:
  explicit PortUpdateDialogs(QPointer<AppController> controller) : controller_(std::move(controller)) {}

  QCoro::Task<std::optional<bool>> showUpdateDialog(bool required, QString latestVersion, QString notes) override {
    const QPointer<AppController> controller = controller_;
    // With the controller gone nobody can be asked, so the answer reads as dismissed and no
    // download starts.
    if (!controller) co_return std::nullopt;
    auto dialog = controller->ports().dialogs->showUpdateDialog(required, latestVersion, notes);
    co_return co_await std::move(dialog);
  }

  QCoro::Task<> showCheckResultDialog(bool failed) override {
    const QPointer<AppController> controller = controller_;
    if (!controller) co_return;
    auto dialog = controller->ports().dialogs->showCheckResultDialog(failed);
    co_await std::move(dialog);
  }

 private:
  QPointer<AppController> controller_;
};

}  // namespace

UpdateNoticeTexts updateNoticeTexts(bool required, const QString& latestVersion, const QString& notes) {
  const auto& texts = AppLocalizations::current();
  UpdateNoticeTexts notice;
  notice.title = required ? kRequiredTitle : texts.discoverNewVersion();
  notice.version = QStringLiteral("v") + latestVersion;
  if (required) notice.warning = kRequiredWarning;
  notice.notes = notes;
  if (!required) notice.cancel = texts.cancel();
  notice.download = texts.goDownload();
  return notice;
}

CheckResultTexts checkResultTexts(bool failed) {
  const auto& texts = AppLocalizations::current();
  return {texts.checkUpdate(), failed ? texts.checkUpdateFailed() : kUpToDate, texts.confirm()};
}

UpdateCheckOperations::UpdateCheckOperations(AppController& controller, Options options)
    : controller_(&controller), options_(std::move(options)) {
  // Fills each option left empty, so the coroutines below can call all three without testing them.
  if (!options_.checker) options_.checker = [] { return AccelModule::checkForUpdate(); };
  if (!options_.dialogs) options_.dialogs = std::make_shared<PortUpdateDialogs>(controller_);
  if (!options_.openUrl) options_.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
}

QCoro::Task<> UpdateCheckOperations::autoCheckUpdate() {
  if (!appSettingProvider().value().autoCheckUpdate) co_return;
  // Copied into the coroutine before the wait: this object may be gone when the checker answers,
  // so no member is read after it.
  const Options options = options_;
  const QPointer<AppController> controller = controller_;
  auto check = options.checker();
  const auto result = co_await std::move(check);
  if (!controller) co_return;
  UpdateCheckOperations handler(*controller, options);
  // `handler` dies when this function ends, while the detached task may still be waiting for the
  // user. That works because a QCoro task starts running at once and checkUpdateResultHandle
  // copies options_ before its first wait; a member read after that wait would touch a destroyed
  // object.
  runDetached(handler.checkUpdateResultHandle(result, false), QStringLiteral("checkUpdateResultHandle"));
}

QCoro::Task<> UpdateCheckOperations::checkUpdateResultHandle(std::optional<UpdateCheckResult> result,
                                                             bool handleError) {
  const Options options = options_;
  if (result && result->hasUpdate) {
    auto dialog = options.dialogs->showUpdateDialog(result->forced, result->version, result->notes);
    const std::optional<bool> answer = co_await std::move(dialog);
    // Only http(s) addresses reach the browser.
    if (answer == true && isHttpUrl(result->downloadUrl)) options.openUrl(result->downloadUrl);
    co_return;
  }
  // An absent result counts as a failed check, a result without an update as being up to date.
  if (handleError) runDetached(options.dialogs->showCheckResultDialog(!result), QStringLiteral("checkResult"));
}
