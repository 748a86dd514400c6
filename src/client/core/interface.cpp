/*
 * Turns kernel operations into requests and converts the answers to typed values. The public
 * methods encode their arguments as JSON and go through text, boolean or utf8Text, or straight to
 * invokeConnected, which makes sure a kernel is connected, sends with invoke and tells a missing
 * kernel (an exception) from a slow one (no value). Methods that return nothing use fireAndForget,
 * which runs the same path detached. The shared alive_ flag lets a coroutine that resumes after
 * the object is gone stop before it uses it.
 */
#include "core/interface.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "common/detached.h"
#include "common/print.h"
#include "common/with_timeout.h"
#include "core/errors.h"

namespace {

QString methodName(ActionMethod method) {
  const auto name = enumJsonName(method);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// How a time-out error reads in the log: "TimeoutException after 0:00:10.000000: ...".
QString timeoutText(std::chrono::milliseconds limit) {
  // Split by integer division: 90,500 ms is 90,500,000 microseconds, so 0 hours, 1 minute, 30
  // seconds and a rest of 500,000, which reads "0:01:30.500000". Hours are not wrapped into days.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  const auto hours = micros / 3'600'000'000LL;
  const auto minutes = micros / 60'000'000LL % 60;
  const auto seconds = micros / 1'000'000LL % 60;
  return QStringLiteral("TimeoutException after %1:%2:%3.%4: Future not completed")
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(micros % 1'000'000LL, 6, 10, QLatin1Char('0'));
}

// A record argument travels as the JSON text of its object.
Json recordText(const Json& record) { return kernelwire::text(record); }

}  // namespace

// Running coroutines hold their own pointer to the flag, so they can still read it after this
// object is gone.
CoreHandlerInterface::~CoreHandlerInterface() { *alive_ = false; }

QCoro::Task<std::optional<ActionResult>> CoreHandlerInterface::invokeConnected(
    ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout) {
  // Copied into the coroutine's frame, because after a co_await this object, and its alive_ member
  // with it, may no longer exist.
  const auto alive = alive_;
  const auto notSent = [&method] {
    commonPrint().log(QStringLiteral("no kernel runs: ") + methodName(method) + QStringLiteral(" is not sent"),
                      LogLevel::debug);
    return CoreNotRunningError(method);
  };
  // A connection that ended (before it is shut down) has no kernel behind it.
  if (isCompleted() && !connectionLive()) throw notSent();
  if (!isCompleted()) {
    // Without a start under way, the connection wait (10 seconds by default) would only delay the
    // same error.
    if (!awaitsKernel()) throw notSent();
    const auto limit = timeouts().connectWait;
    const bool connected = co_await waitForConnection(limit);
    // The object may have been destroyed during the wait; the invoke call below would then run on
    // a dead object.
    if (!*alive) throw CoreNotRunningError(method);
    if (!connected) {
      commonPrint().log(QStringLiteral("Invoke pre ") + methodName(method) + QStringLiteral(" timeout ") +
                            timeoutText(limit),
                        LogLevel::error);
      throw CoreNotRunningError(method);
    }
  }
  auto result = co_await invoke(method, std::move(data), timeout);
  // A result counts even if the connection has ended since. Only without one do the checks below
  // decide, and there the flag comes first, because connectionLive() may be called only while the
  // object exists.
  if (result) co_return result;
  // No result: a kernel that is still connected let the limit pass; a
  // connection that ended meanwhile took the request with it.
  if (!*alive || !connectionLive()) throw CoreNotRunningError(method);
  co_return std::nullopt;
}

// The wrapper coroutine takes the request and its name as parameters, which its frame keeps.
// Captures would belong to the temporary lambda and be gone before the request completes.
void CoreHandlerInterface::fireAndForget(ActionMethod method, Json data) {
  // The task runs on by itself; its result completes and drops its entry as
  // usual. Without a kernel there is nothing to ask: the request is dropped.
  auto sent = [](QCoro::Task<std::optional<ActionResult>> request, QString name) -> QCoro::Task<> {
    try {
      // The result is discarded, whether it is an answer, an error or no value. Exceptions other
      // than CoreNotRunningError leave the wrapper and reach the task given to runDetached.
      co_await std::move(request);
    } catch (const CoreNotRunningError&) {
      commonPrint().log(QStringLiteral("no kernel runs: ") + name + QStringLiteral(" was dropped"), LogLevel::debug);
    }
  }(invokeConnected(method, std::move(data)), methodName(method));
  runDetached(std::move(sent), QStringLiteral("Kernel request ") + methodName(method));
}

// Does not check for an error result: the answer's text is returned as it came, whether or not it
// reports an error.
QCoro::Task<std::optional<QString>> CoreHandlerInterface::text(
    ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout) {
  const auto result = co_await invokeConnected(method, std::move(data), timeout);
  if (!result) co_return std::nullopt;
  // A null answer carries no message.
  if (result->data.is_null()) co_return QString();
  co_return jsonio::read<QString>(result->data);
}

QCoro::Task<std::optional<std::string>> CoreHandlerInterface::utf8Text(ActionMethod method, Json data) {
  auto result = co_await invokeConnected(method, std::move(data));
  if (!result) co_return std::nullopt;
  if (result->data.is_null()) co_return std::string();
  if (!result->data.is_string()) throw JsonReadError("the kernel's answer is not a text");
  // Moved out through the reference to avoid copying a long answer, which is why result is not
  // const here as it is in text.
  co_return std::move(result->data.get_ref<std::string&>());
}

// An error answer is thrown as CoreKernelError, so an empty optional still means only that the
// connected kernel gave no result in time.
QCoro::Task<std::optional<bool>> CoreHandlerInterface::boolean(ActionMethod method, Json data) {
  const auto result = co_await invokeConnected(method, std::move(data));
  if (!result) co_return std::nullopt;
  // An error answer carries the kernel's message, not a yes or no.
  if (const auto answer = ActionResultExt::toResult(*result); answer.isError())
    throw CoreKernelError(kernelWords(method, answer.message));
  co_return jsonio::read<bool>(result->data);
}

// Not a coroutine itself: params is encoded before the task is returned, so the task does not
// depend on this parameter. The other methods that return text or boolean directly work the same
// way.
QCoro::Task<std::optional<bool>> CoreHandlerInterface::init(InitParams params) {
  return boolean(ActionMethod::initKarvo, recordText(params.toJson()));
}

QCoro::Task<std::optional<bool>> CoreHandlerInterface::isInit() {
  return boolean(ActionMethod::getIsInit, nullptr);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::validateConfig(QString path) {
  return text(ActionMethod::validateConfig, jsonio::write(path));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::updateConfig(UpdateParams params) {
  return text(ActionMethod::updateConfig, recordText(params.toJson()));
}

QCoro::Task<std::optional<Result<Json>>> CoreHandlerInterface::getConfig(QString path) {
  auto result = co_await invokeConnected(ActionMethod::getConfig, jsonio::write(path));
  if (!result) co_return std::nullopt;
  // A kernel error is handed on inside the Result rather than thrown as in boolean.
  co_return ActionResultExt::toResult(std::move(*result));
}

QCoro::Task<std::optional<Json>> CoreHandlerInterface::getProxies() {
  auto result = co_await invokeConnected(ActionMethod::getProxies, nullptr);
  if (!result) co_return std::nullopt;
  // The data is handed over unchecked, a null included.
  co_return std::move(result->data);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
  return text(ActionMethod::changeProxy, recordText(params.toJson()));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy) {
  // The flag travels as a bare JSON boolean; only records are turned into text first.
  return text(ActionMethod::getTraffic, onlyStatisticsProxy);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy) {
  return text(ActionMethod::getTotalTraffic, onlyStatisticsProxy);
}

void CoreHandlerInterface::resetTraffic() { fireAndForget(ActionMethod::resetTraffic); }

QCoro::Task<std::optional<QString>> CoreHandlerInterface::asyncTestDelay(QString url, QString proxyName) {
  const Json argument = {{"proxy-name", jsonio::write(proxyName)},
                         {"timeout", 5000},
                         {"test-url", jsonio::write(url)}};
  // The timeout in the argument goes to the kernel. How long the client itself waits is set
  // separately by delayTest, 6,000 ms by default instead of the general 180,000 ms.
  return text(ActionMethod::asyncTestDelay, recordText(argument), timeouts().delayTest);
}

QCoro::Task<std::optional<std::string>> CoreHandlerInterface::getConnections() {
  // Goes through utf8Text, so the answer is not converted to a QString on the way.
  return utf8Text(ActionMethod::getConnections, nullptr);
}

void CoreHandlerInterface::closeConnections() { fireAndForget(ActionMethod::closeConnections); }

void CoreHandlerInterface::closeConnection(QString id) {
  fireAndForget(ActionMethod::closeConnection, jsonio::write(id));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::getExternalProviders() {
  return text(ActionMethod::getExternalProviders, nullptr);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::getExternalProvider(QString name) {
  return text(ActionMethod::getExternalProvider, jsonio::write(name));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params) {
  return text(ActionMethod::updateGeoData, recordText(params.toJson()));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::updateExternalProvider(QString name) {
  return text(ActionMethod::updateExternalProvider, jsonio::write(name));
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::sideLoadExternalProvider(QString providerName,
                                                                                   QString data) {
  // The data is a JSON string inside the record, and the whole record is then sent as one text.
  const Json argument = {{"providerName", jsonio::write(providerName)}, {"data", jsonio::write(data)}};
  return text(ActionMethod::sideLoadExternalProvider, recordText(argument));
}

void CoreHandlerInterface::startLog() { fireAndForget(ActionMethod::startLog); }

void CoreHandlerInterface::stopLog() { fireAndForget(ActionMethod::stopLog); }

// Unlike startLog, this gives the caller the kernel's yes or no, and its failures as exceptions.
QCoro::Task<std::optional<bool>> CoreHandlerInterface::startListener() {
  return boolean(ActionMethod::startListener, nullptr);
}

QCoro::Task<std::optional<bool>> CoreHandlerInterface::stopListener() {
  return boolean(ActionMethod::stopListener, nullptr);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::setupConfig(SetupParams params) {
  const auto alive = alive_;
  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto encoding = QtConcurrent::run([params] { return kernelwire::text(params.toJson()); });
  // The worker has its own copy of params, so it reads nothing from this object or this frame
  // while the coroutine is suspended.
  const std::string encoded = co_await encoding;
  // The object may have been destroyed while the encoding ran, and text must not be called on it
  // then.
  if (!*alive) throw CoreNotRunningError(ActionMethod::setupConfig);
  // Already the record's JSON text, the same form recordText gives, so it is passed on without
  // another encoding.
  co_return co_await text(ActionMethod::setupConfig, encoded);
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::deleteFile(QString path) {
  return text(ActionMethod::deleteFile, jsonio::write(path));
}
