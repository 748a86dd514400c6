#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <exception>
#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <qcoro/qcorotask.h>

#include "common/detached.h"
#include "common/print.h"
#include "core/controller.h"
#include "core/helper_service_bridge.h"
#include "core/profile_kernel_check.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "platform/os_version.h"

// Until the window lands, the client runs a headless session: it starts the kernel,
// initialises it, reports what it sees and keeps the connection until interrupted.

namespace {

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
#endif

QCoro::Task<> runSession() {
  commonPrint().log(QStringLiteral("Starting the kernel"));
  QString startError;
  try {
    startError = co_await coreController().preload();
  } catch (const std::exception& e) {
    startError = QString::fromUtf8(e.what());
  }
  if (!startError.isEmpty()) {
    commonPrint().log(QStringLiteral("Kernel start failed: ") + startError, LogLevel::error);
    QCoreApplication::exit(1);
    co_return;
  }
  const bool initialised = co_await coreController().init(platform::os_version::windowsMajorVersion());
  commonPrint().log(initialised ? QStringLiteral("Kernel connected and initialised")
                                : QStringLiteral("Kernel connected, initialisation failed"),
                    initialised ? LogLevel::info : LogLevel::warning);
}

QCoro::Task<> stopSession() {
  co_await coreController().shutdown();
  co_await coreController().destroy();
  QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("norvale"));
  QApplication::setApplicationVersion(QStringLiteral(NORVALE_VERSION));

  AppLocalizations::load(AppLocalizationDelegate::resolve(AppLocale::fromQLocale(QLocale::system())));
  installHelperServiceBridge();
  installProfileKernelCheck();

#ifndef _WIN32
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
      notifier->setEnabled(false);
      runDetached(stopSession(), QStringLiteral("Stopping the session"));
    });
  }
#endif

  QTimer::singleShot(0, &app, [] { runDetached(runSession(), QStringLiteral("The kernel session")); });
  return QApplication::exec();
}
