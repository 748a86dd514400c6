/*
 * Turns the raw answers of the kernel interface into values, message texts or exceptions for the
 * rest of the client. Operations forward a request to interface_ and then decide what an absent
 * reply means: those answered by a message go through messageOf and throw, while several queries
 * fall back to a neutral value. Slow or blocking work, such as copying geo data, writing the check
 * file and decoding connections, runs on worker threads and is awaited, with decoding errors
 * carried back as text. init relies on initGeo having put the data files in place before the
 * kernel is asked.
 */
#include "core/controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <string_view>
#include <variant>

#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/config_check.h"
#include "common/file_reasons.h"
#include "common/print.h"
#include "core/errors.h"
#include "core/geo_data.h"
#include "core/service.h"
#include "l10n/reason_texts.h"
#include "platform/atomic_file.h"

namespace {

// The kernel's message (empty: it took the request), or CoreNoReplyError when
// there was none.
QString messageOf(const std::optional<QString>& reply, ActionMethod method) {
  if (!reply) throw CoreNoReplyError(method);
  return kernelWords(method, *reply);
}

Traffic readTraffic(const std::optional<QString>& reply) {
  // An empty text is not valid JSON, so it is caught before the parse; it and a missing reply both
  // give the default Traffic.
  if (!reply || reply->isEmpty()) return {};
  return Traffic::fromJson(jsonio::parse(reply->toStdString()));
}

// Why the geo data files could not be copied, told in words on the interface thread.
struct GeoCopyFailure {
  // `none` means that each file is in place. `written` carries an error only for `write`, while
  // `name` is filled in for both `asset` and `write`.
  enum class Kind { none, folder, asset, write };
  Kind kind = Kind::none;
  // The asset's name, for `asset`.
  QString name;
  platform::FileWriteResult written;
};

// Copies each data file missing from `home` out of `dirs`; the first failure.
// Blocking: runs on a worker thread.
GeoCopyFailure copyMissingGeoData(const QString& home, const QStringList& dirs) {
  // mkpath also succeeds when the folder already exists, so only a folder that cannot be made ends
  // here.
  if (!QDir().mkpath(home)) return {GeoCopyFailure::Kind::folder, {}, {}};
  for (const auto& name : kGeoDataFileNames) {
    const QString target = QDir(home).filePath(name);
    // Presence is the only test: an existing file is neither compared nor refreshed. After a
    // failure on the second file, the next run skips the first and goes on with the second.
    if (QFileInfo::exists(target)) continue;
    const auto bytes = loadGeoAsset(name, dirs);
    if (!bytes) return {GeoCopyFailure::Kind::asset, name, {}};
    // Written whole or not at all: a half-written file would count as present next time.
    if (auto written = platform::writeFileAtomically(target, *bytes); !written)
      return {GeoCopyFailure::Kind::write, name, std::move(written)};
  }
  return {};
}

QString geoCopyCause(const GeoCopyFailure& failure, const QString& home) {
  switch (failure.kind) {
    case GeoCopyFailure::Kind::folder:
      return reason_texts::folderNotCreated(home);
    case GeoCopyFailure::Kind::asset:
      return reason_texts::geoAssetMissing(failure.name);
    // `none` is listed only to complete the switch; initGeo asks for a cause only after a failure.
    case GeoCopyFailure::Kind::write:
    case GeoCopyFailure::Kind::none:
      break;
  }
  return fileWriteCauseText(failure.written);
}

}  // namespace

platform::FileWriteResult CoreController::writeCheckFile(const QString& path, const QByteArray& bytes) {
  return platform::writeFileAtomically(path, bytes);
}

// Built on the first call over coreService() with default options, so its geo data comes from
// defaultGeoAssetDirs().
CoreController& coreController() {
  static CoreController instance(coreService());
  return instance;
}

// Only a reference to `handler` is kept, so it must outlive the controller and its pending tasks.
CoreController::CoreController(CoreHandlerInterface& handler, Options options)
    : interface_(handler), options_(std::move(options)) {}

QCoro::Task<QString> CoreController::preload() { return interface_.preload(); }

bool CoreController::isCompleted() const { return interface_.isCompleted(); }

QCoro::Task<bool> CoreController::shutdown() { return interface_.shutdown(); }

QCoro::Task<bool> CoreController::destroy() { return interface_.destroy(); }

void CoreController::killKernel() { interface_.killKernel(); }

QCoro::Task<> CoreController::initGeo() {
  // Both values are fixed here and captured by copy, so the worker thread touches no member of the
  // controller.
  const QString home = appPath().homeDirPath();
  const QStringList dirs = options_.geoAssetDirs.isEmpty() ? defaultGeoAssetDirs() : options_.geoAssetDirs;
  // The files can be large: they are read and written on a worker thread.
  auto copying = QtConcurrent::run([home, dirs] { return copyMissingGeoData(home, dirs); });
  const GeoCopyFailure failure = co_await copying;
  if (failure.kind != GeoCopyFailure::Kind::none) {
    const QString why = reason_texts::geoDataNotCopied(home, geoCopyCause(failure, home));
    commonPrint().log(QStringLiteral("Geo data: ") + why, LogLevel::error);
    // Leaves init before its request is sent, so the kernel is not initialised over missing data
    // files.
    throw CoreFatalError(why);
  }
}

QCoro::Task<bool> CoreController::init(int version) {
  co_await initGeo();
  const InitParams params{appPath().homeDirPath(), version};
  const auto reply = co_await interface_.init(params);
  // A kernel that did not answer is not initialised: no answer is no yes.
  if (!reply) throw CoreNoReplyError(ActionMethod::initKarvo);
  // A false here is the kernel's own no; silence has already been turned into an exception.
  co_return *reply;
}

QCoro::Task<bool> CoreController::isInit() {
  const auto reply = co_await interface_.isInit();
  // No answer reads as not initialised, whereas init throws for the same silence.
  co_return reply.value_or(false);
}

QCoro::Task<QString> CoreController::validateConfig(QString data) {
  // The temporary bytes are taken by value into the other coroutine's frame, so its task can be
  // handed back without awaiting it here.
  return validateConfigFormBytes(data.toUtf8());
}

QCoro::Task<QString> CoreController::validateConfigFormBytes(QByteArray bytes) {
  const QString path = appPath().validateFilePath();
  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto written = QtConcurrent::run([path, bytes] { return writeCheckFile(path, bytes); });
  const platform::FileWriteResult write = co_await written;
  if (!write) {
    commonPrint().log(QStringLiteral("the configuration check could not run: ") + write.error, LogLevel::warning);
    // Thrown rather than returned: a returned text would read as the kernel's verdict that the
    // configuration is invalid.
    throw ConfigCheckNotRunError(fileWriteCauseText(write));
  }

  // The exception is parked so that the removal of the check file runs after success and failure
  // alike.
  std::optional<QString> reply;
  std::exception_ptr failure;
  try {
    reply = co_await interface_.validateConfig(path);
  } catch (...) {
    failure = std::current_exception();
  }
  // The check file goes, whatever the answer.
  const bool removed = QFile::remove(path) || !QFileInfo::exists(path);
  // A failed request outranks a check file that would not go: if both happen, only the first is
  // thrown. A file left behind discards the kernel's answer, even an empty one that meant a valid
  // configuration. A file that was already missing counts as removed.
  if (failure) std::rethrow_exception(failure);
  if (!removed) throw CoreFileError(reason_texts::checkFileNotRemoved(path));
  co_return messageOf(reply, ActionMethod::validateConfig);
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params) {
  co_return messageOf(co_await interface_.updateConfig(std::move(params)), ActionMethod::updateConfig);
}

QCoro::Task<Json> CoreController::getConfig(QString profileId) {
  const QString path = appPath().getProfilePath(profileId);
  auto reply = co_await interface_.getConfig(path);
  // Without an answer there is no configuration to build on.
  if (!reply) throw CoreNoReplyError(ActionMethod::getConfig);
  if (reply->isError()) throw CoreKernelError(kernelWords(ActionMethod::getConfig, reply->message));
  // No data and a JSON null both become an empty object, so callers can rely on getting an object.
  // Other kinds, such as an array or a string, throw below.
  Json config = reply->data ? std::move(*reply->data) : Json::object();
  if (config.is_null()) config = Json::object();
  if (!config.is_object()) jsonio::throwKind("object", config);
  co_return config;
}

QCoro::Task<std::vector<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                                 SelectedMap selectedMap,
                                                                 ProxiesSortType sortType) {
  auto reply = co_await interface_.getProxies();
  ComputeGroupsState state;
  // A missing reply is replaced by an empty object, so the groups are built from no proxies
  // instead of the call failing.
  state.proxiesData = ProxiesData::fromRaw(reply ? std::move(*reply) : Json::object());
  state.sortType = sortType;
  state.delayMap = std::move(delayMap);
  state.selectedMap = std::move(selectedMap);
  state.defaultTestUrl = std::move(defaultTestUrl);
  co_return co_await toGroupsTask(std::move(state));
}

QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params) {
  co_return messageOf(co_await interface_.changeProxy(std::move(params)), ActionMethod::changeProxy);
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyStatisticsProxy) {
  co_return readTraffic(co_await interface_.getTraffic(onlyStatisticsProxy));
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyStatisticsProxy) {
  co_return readTraffic(co_await interface_.getTotalTraffic(onlyStatisticsProxy));
}

void CoreController::resetTraffic() { interface_.resetTraffic(); }

QCoro::Task<Delay> CoreController::getDelay(QString testUrl, QString proxyName) {
  const auto reply = co_await interface_.asyncTestDelay(testUrl, proxyName);
  // The proxy name and address are taken from the request, so a result of -1 still says what was
  // tested.
  if (!reply) co_return Delay{proxyName, testUrl, -1};
  co_return Delay::fromJson(jsonio::parse(reply->toStdString()));
}

// Static and free of member access, so the worker in getConnections can run it without the
// controller.
std::vector<TrackerInfo> CoreController::decodeConnections(std::string_view reply) {
  const Json object = jsonio::parse(reply);
  return jsonio::field<std::vector<TrackerInfo>>(jsonio::object(object, "connections reply"), "connections");
}

QCoro::Task<std::vector<TrackerInfo>> CoreController::getConnections() {
  auto reply = co_await interface_.getConnections();
  if (!reply) throw CoreNoReplyError(ActionMethod::getConnections);
  // The page polls every second: the interface thread only hands the text over.
  // A decoding error comes back as its text and is thrown here, as the same error.
  // Handed back behind a pointer: a future gives copies of its result.
  using Decoded = std::variant<std::vector<TrackerInfo>, std::string>;
  // (Made before it is awaited: g++ 12 destroys a lambda's captures twice
  // when the lambda is a temporary inside a co_await.)
  auto text = std::make_shared<const std::string>(std::move(*reply));
  // Capturing the shared pointer keeps the string alive while decodeConnections works on a view of
  // it, and copying the lambda does not copy the text.
  auto decoding = QtConcurrent::run([text] {
    try {
      return std::make_shared<Decoded>(decodeConnections(*text));
    } catch (const JsonReadError& e) {
      return std::make_shared<Decoded>(std::string(e.what()));
    }
  });
  const std::shared_ptr<Decoded> decoded = co_await decoding;
  if (auto* error = std::get_if<std::string>(decoded.get())) throw JsonReadError(*error);
  // Moves the list out of the shared object instead of copying it; this coroutine is the only
  // reader of the result.
  std::vector<TrackerInfo> connections = std::move(std::get<std::vector<TrackerInfo>>(*decoded));
  co_return connections;
}

void CoreController::closeConnections() { interface_.closeConnections(); }

void CoreController::closeConnection(QString id) { interface_.closeConnection(std::move(id)); }

QCoro::Task<std::vector<ExternalProvider>> CoreController::getExternalProviders() {
  const auto reply = co_await interface_.getExternalProviders();
  // Silence and an empty text both mean no providers here, while getConnections throws when no
  // reply comes.
  if (!reply || reply->isEmpty()) co_return std::vector<ExternalProvider>{};
  // The pair carries the list and the error text back from the worker; an empty text marks
  // success, which is what the test after the wait relies on.
  auto decoding = QtConcurrent::run([text = reply->toStdString()] {
    try {
      return std::pair{jsonio::read<std::vector<ExternalProvider>>(jsonio::parse(text)), std::string()};
    } catch (const JsonReadError& e) {
      return std::pair{std::vector<ExternalProvider>{}, std::string(e.what())};
    }
  });
  auto [providers, error] = co_await decoding;
  if (!error.empty()) throw JsonReadError(error);
  // A structured binding is not moved implicitly on return, so without std::move the list would be
  // copied.
  co_return std::move(providers);
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name) {
  const auto reply = co_await interface_.getExternalProvider(std::move(name));
  // A missing reply and an empty one both end as absent; the caller cannot tell them apart.
  if (!reply || reply->isEmpty()) co_return std::nullopt;
  co_return ExternalProvider::fromJson(jsonio::parse(reply->toStdString()));
}

QCoro::Task<QString> CoreController::updateExternalProvider(QString name) {
  co_return messageOf(co_await interface_.updateExternalProvider(std::move(name)),
                      ActionMethod::updateExternalProvider);
}

QCoro::Task<QString> CoreController::sideLoadExternalProvider(QString data, QString providerName) {
  // The arguments change places: the interface takes the provider name first and the data second.
  // Both are QString, so a wrong order would still compile.
  co_return messageOf(co_await interface_.sideLoadExternalProvider(std::move(providerName), std::move(data)),
                      ActionMethod::sideLoadExternalProvider);
}

QCoro::Task<QString> CoreController::updateGeoData(UpdateGeoDataParams params) {
  co_return messageOf(co_await interface_.updateGeoData(std::move(params)), ActionMethod::updateGeoData);
}

void CoreController::startLog() { interface_.startLog(); }

void CoreController::stopLog() { interface_.stopLog(); }

QCoro::Task<bool> CoreController::startListener() {
  // The proxy runs only on the kernel's yes: no answer is not one.
  const auto answer = co_await interface_.startListener();
  if (!answer) throw CoreNoReplyError(ActionMethod::startListener);
  // False means that the kernel answered and did not start the listener.
  co_return *answer;
}

QCoro::Task<bool> CoreController::stopListener() {
  // Unlike startListener, silence gives false instead of an exception, so false can mean either a
  // no or no answer.
  co_return (co_await interface_.stopListener()).value_or(false);
}

QCoro::Task<QString> CoreController::setupConfig(SetupParams params) {
  co_return messageOf(co_await interface_.setupConfig(std::move(params)), ActionMethod::setupConfig);
}

// A refusal made here comes back as a message text, just like an error from the kernel, so callers
// handle both by the same test: an empty text means that the deletion was accepted.
QCoro::Task<QString> CoreController::deleteFile(QString path) {
  // The kernel deletes only inside the home directory; a path elsewhere is not sent.
  if (!appPath().isInsideHome(path)) co_return reason_texts::notInsideHome(path);
  co_return messageOf(co_await interface_.deleteFile(std::move(path)), ActionMethod::deleteFile);
}
