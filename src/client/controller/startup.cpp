#include "controller/startup.h"

#include <algorithm>
#include <cstdint>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "common/app_path.h"
#include "common/http_overrides.h"
#include "common/utils.h"
#include "l10n/app_localization_delegate.h"
#include "l10n/app_localizations.h"
#include "common/print.h"
#include "common/request.h"
#include "common/window.h"
#include "platform/atomic_file.h"
#include "providers/app_state_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "state/proxy_run_state.h"

Preferences::ConfigLoad initAppState(const AppStateStart& start) {
  auto& state = globalState();
  state.preReleaseBuild = false;
  state.coreSha256 = start.coreSha256;
  state.packageVersion = start.version;
  AppState appState;
  appState.version = start.windowsMajorVersion;
  appState.brightness = start.brightness;
  state.appState = std::move(appState);
  state.initDynamicColor(start.colors);

  auto load = preferences().loadConfig();
  replaceSettings(load.config);
  // The stored language, else the system's, resolved against the supported ones.
  const auto locale = Utils::getLocaleForString(load.config.appSetting.locale)
                          .value_or(AppLocale::fromQLocale(QLocale::system()));
  AppLocalizations::load(AppLocalizationDelegate::resolve(locale));

  connectStateSources();
  norvaleHttpOverrides().install();
  return load;
}

void connectStateSources() {
  commonPrint().setSink([](const QString& line, LogLevel level) {
    if (!globalState().controllerReady()) return;
    Log log;
    log.logLevel = level;
    log.payload = line;
    log.dateTime = Log::timeNow();
    logsProvider().addAppLog(std::move(log));
  });
  request().setCoreSha256Source([] { return globalState().coreSha256.value_or(QString()); });
  request().setUserAgentSource([] { return globalState().ua(); });
  norvaleHttpOverrides().setRouteSource([] {
    const auto& state = globalState();
    // A stored port outside the valid range routes nowhere rather than wrapping.
    const auto port = std::clamp<std::int64_t>(state.config.patchKarvoConfig.mixedPort, 0, 65535);
    // Through the proxy only while it listens.
    return ProxyRoute{proxyRunStateProvider().get() == ProxyRunState::running, static_cast<int>(port)};
  });
}

bool storeCleanUpAllowed(const Preferences::ConfigLoad& load, const QStringList& backupFiles) {
  return load.source == Preferences::ConfigLoad::Source::stored && backupFiles.isEmpty();
}

void resetAppSettings() { replaceSettings(Config::freshInstall()); }

QStringList interruptedWriteFolders() {
  const QString providers = appPath().getProvidersRootPath();
  QStringList folders{appPath().homeDirPath(), appPath().profilesPath(), providers, appPath().tempPath()};
  // Listed by name only: removeOwnFiles opens none that lies behind a link.
  for (const auto& name : QDir(providers).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    folders << QDir(providers).filePath(name);
  return folders;
}

QStringList removeOwnLeftovers(const QString& root, const QStringList& folders) {
  const QString temp = QDir::cleanPath(appPath().tempPath());
  const auto isTemporary = [](const QString& name) { return platform::isLeftoverTempName(name); };
  QStringList removed = platform::removeOwnFiles(root, folders, isTemporary);
  if (folders.contains(temp)) {
    // A configuration check's file left by a kill: a whole copy of a profile.
    removed += platform::removeOwnFiles(root, {temp}, [](const QString& name) { return AppPath::isValidateFileName(name); });
  }
  return removed;
}

QStringList cleanUpInterruptedWrites(const QStringList& moreFolders) {
  const QStringList folders = interruptedWriteFolders();
  // A folder of the home that is a link leads elsewhere: nothing there is
  // the client's to remove, and whatever a killed write left there stays.
  for (const auto& folder : folders.mid(1))
    if (QFileInfo(folder).isSymLink())
      commonPrint().log(QStringLiteral("not cleaned up, as it is a link to another folder: ") + folder,
                        LogLevel::warning);
  QStringList removed = removeOwnLeftovers(appPath().homeDirPath(), folders);
  // A further folder is the client's own, not the one it lies in: only it is listed.
  for (const auto& folder : moreFolders)
    removed += removeOwnLeftovers(QFileInfo(QDir::cleanPath(folder)).absolutePath(), {QDir::cleanPath(folder)});
  for (const auto& path : removed)
    commonPrint().log(QStringLiteral("removed the leftover of an interrupted write: ") + path);
  return removed;
}

QCoro::Task<std::optional<int>> claimWindowInstance(DialogPort& dialogs) {
  const auto claim = window().claimInstance();
  if (claim.goesOn) co_return std::nullopt;
  if (!claim.message.isEmpty()) {
    auto told = dialogs.showFailureBox(QStringLiteral("Norvale"), claim.message);
    co_await std::move(told);
  }
  co_return claim.exitCode;
}
