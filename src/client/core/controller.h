#pragma once

// The kernel operations the rest of the client calls, one per kernel method,
// through `coreController()`.
//
// A request that no kernel can answer (none runs, none connected in time, or
// its connection ended) throws CoreNotRunningError from every operation: no
// kernel gives no value, neutral or empty, so no caller reads it as empty
// groups, delays, connections or providers. A caller keeps what it shows or
// goes through the application controller, which brings a kernel up first.
// When a connected kernel gives no answer within the limit:
// - operations whose answer is a kernel message (empty text for success) throw
//   CoreNoReplyError, so a check that could not run never reads as passed;
// - the others give a neutral value: false, zero traffic, a failed delay (-1),
//   no groups, no providers.
// Errors the kernel reports come back as non-empty message texts; an error
// result of `getConfig` throws CoreKernelError.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/proxy_groups.h"
#include "core/interface.h"
#include "models/core/delay.h"
#include "models/core/external_provider.h"
#include "models/group.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "platform/atomic_file.h"

class CoreController {
 public:
  struct Options {
    // Folders with the geo data files to copy; empty means `defaultGeoAssetDirs()`.
    QStringList geoAssetDirs;
  };

  explicit CoreController(CoreHandlerInterface& handler, Options options = {});
  CoreController(const CoreController&) = delete;
  CoreController& operator=(const CoreController&) = delete;

  // Starts the kernel; the empty text once it is started. Throws CoreStartError.
  [[nodiscard]] QCoro::Task<QString> preload();
  // Copies the missing geo data files into the home directory, then initialises
  // the kernel with the home directory and `version`. The kernel's answer;
  // CoreKernelError for an error answer, CoreNoReplyError for none. Throws
  // CoreFatalError, without asking the kernel, when a file cannot be copied:
  // the kernel cannot run without them.
  [[nodiscard]] QCoro::Task<bool> init(int version);
  [[nodiscard]] QCoro::Task<bool> isInit();
  // True while a kernel connection is attached.
  [[nodiscard]] bool isCompleted() const;
  QCoro::Task<bool> shutdown();
  QCoro::Task<bool> destroy();
  // Kills a kernel started here at once (the exit, when destroy does not end in time).
  void killKernel();

  // The kernel's message about a configuration: empty when it is valid. The text
  // goes through a temporary file in the home directory's "temp" folder, which
  // is removed afterwards.
  [[nodiscard]] QCoro::Task<QString> validateConfig(QString data);
  [[nodiscard]] QCoro::Task<QString> validateConfigFormBytes(QByteArray bytes);
  // Writes a check file with its folders (blocking: run it on a worker thread).
  // A check file that cannot be written throws ConfigCheckNotRunError from the
  // checks above (common/config_check.h).
  [[nodiscard]] static platform::FileWriteResult writeCheckFile(const QString& path, const QByteArray& bytes);
  [[nodiscard]] QCoro::Task<QString> updateConfig(UpdateParams params);
  // The profile's configuration as the kernel parses it (a JSON object).
  [[nodiscard]] QCoro::Task<Json> getConfig(QString profileId);
  // The groups of the kernel's snapshot, built and sorted on a worker thread.
  [[nodiscard]] QCoro::Task<std::vector<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                                 SelectedMap selectedMap,
                                                                 ProxiesSortType sortType);
  [[nodiscard]] QCoro::Task<QString> changeProxy(ChangeProxyParams params);
  [[nodiscard]] QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy);
  [[nodiscard]] QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy);
  void resetTraffic();
  [[nodiscard]] QCoro::Task<Delay> getDelay(QString testUrl, QString proxyName);
  // Decoded on a worker thread: a thousand connections take milliseconds.
  [[nodiscard]] QCoro::Task<std::vector<TrackerInfo>> getConnections();
  // The connections of a getConnections reply's text; throws JsonReadError.
  [[nodiscard]] static std::vector<TrackerInfo> decodeConnections(std::string_view reply);
  void closeConnections();
  void closeConnection(QString id);
  [[nodiscard]] QCoro::Task<std::vector<ExternalProvider>> getExternalProviders();
  [[nodiscard]] QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
  [[nodiscard]] QCoro::Task<QString> updateExternalProvider(QString name);
  [[nodiscard]] QCoro::Task<QString> sideLoadExternalProvider(QString data, QString providerName);
  [[nodiscard]] QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
  void startLog();
  void stopLog();
  [[nodiscard]] QCoro::Task<bool> startListener();
  [[nodiscard]] QCoro::Task<bool> stopListener();
  [[nodiscard]] QCoro::Task<QString> setupConfig(SetupParams params);
  // Asks the kernel to delete a file or directory; a path outside the home
  // directory is refused here with a message and not sent.
  [[nodiscard]] QCoro::Task<QString> deleteFile(QString path);

 private:
  QCoro::Task<> initGeo();

  CoreHandlerInterface& interface_;
  Options options_;
};

CoreController& coreController();
