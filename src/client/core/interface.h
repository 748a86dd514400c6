#pragma once

// The kernel's methods as typed requests. `CoreHandlerInterface` sends one
// request per method. A request that no kernel can answer (none is connected,
// none connected within the connection wait, or its connection ended before
// the result) throws CoreNotRunningError: it is never a value, so nobody
// reads it as an empty answer. A connected kernel that gives no result within
// the limit gives no value; `CoreController` decides what no value means.
// `CoreService` is its one implementation.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "models/core/action.h"
#include "models/core/params.h"

// The time limits of kernel requests.
struct CoreTimeouts {
  // Wait for a kernel connection before a request is sent.
  std::chrono::milliseconds connectWait{10'000};
  // Wait for a request's result, unless the method has its own limit.
  std::chrono::milliseconds request{180'000};
  // Wait for a delay test's result.
  std::chrono::milliseconds delayTest{6'000};
  // A pending request is forgotten this long after its limit.
  std::chrono::milliseconds dropGrace{300};
  // Wait for a directly started kernel to connect back.
  std::chrono::milliseconds kernelConnect{60'000};
  // Pause between the three bind attempts of the server socket.
  std::chrono::milliseconds bindRetry{200};
};

class CoreHandlerInterface {
 public:
  CoreHandlerInterface() = default;
  CoreHandlerInterface(const CoreHandlerInterface&) = delete;
  CoreHandlerInterface& operator=(const CoreHandlerInterface&) = delete;
  virtual ~CoreHandlerInterface();

  // ---- The connection, supplied by the implementation ----

  // Waits for the server socket, starts the kernel and gives the empty text once
  // it is started. Throws CoreStartError when it cannot be started.
  [[nodiscard]] virtual QCoro::Task<QString> preload() = 0;
  // Drops the connection, completes pending requests without value, stops the kernel.
  virtual QCoro::Task<bool> shutdown() = 0;
  // Shuts down and closes the server socket for the rest of the process.
  virtual QCoro::Task<bool> destroy() = 0;
  // Kills a kernel started here at once, without waiting for its answer: the
  // exit's last resort when a shutdown does not end in time.
  virtual void killKernel() {}
  // True while a kernel connection is attached.
  [[nodiscard]] virtual bool isCompleted() const = 0;
  // True while the attached connection has not ended: a kernel that went away
  // leaves its connection attached until it is shut down, and answers nothing.
  [[nodiscard]] virtual bool connectionLive() const { return isCompleted(); }
  [[nodiscard]] virtual const CoreTimeouts& timeouts() const = 0;
  // Sends one request on the current connection and waits for its result, at
  // most `timeout` (the default request limit when none is given).
  [[nodiscard]] virtual QCoro::Task<std::optional<ActionResult>> invoke(
      ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout) = 0;
  // True once a connection is attached, false when `limit` passed first.
  [[nodiscard]] virtual QCoro::Task<bool> waitForConnection(std::chrono::milliseconds limit) = 0;
  // Whether a kernel can still connect without a new start: false once a
  // kernel went away (or was shut down, or could not be started) and no start
  // runs. A request then ends at once rather than waiting for a kernel that
  // is gone.
  [[nodiscard]] virtual bool awaitsKernel() const { return true; }

  // ---- One sender per method; no value means the connected kernel gave no
  // result in time; CoreNotRunningError that no kernel runs ----

  [[nodiscard]] QCoro::Task<std::optional<bool>> init(InitParams params);
  [[nodiscard]] QCoro::Task<std::optional<bool>> isInit();
  [[nodiscard]] QCoro::Task<std::optional<QString>> validateConfig(QString path);
  [[nodiscard]] QCoro::Task<std::optional<QString>> updateConfig(UpdateParams params);
  // The result turned into a Result: success with the parsed configuration, or the kernel's error.
  [[nodiscard]] QCoro::Task<std::optional<Result<Json>>> getConfig(QString path);
  [[nodiscard]] QCoro::Task<std::optional<Json>> getProxies();
  [[nodiscard]] QCoro::Task<std::optional<QString>> changeProxy(ChangeProxyParams params);
  [[nodiscard]] QCoro::Task<std::optional<QString>> getTraffic(bool onlyStatisticsProxy);
  [[nodiscard]] QCoro::Task<std::optional<QString>> getTotalTraffic(bool onlyStatisticsProxy);
  void resetTraffic();
  [[nodiscard]] QCoro::Task<std::optional<QString>> asyncTestDelay(QString url, QString proxyName);
  // The reply's text as the kernel sent it (UTF-8 JSON), for decoding off the interface thread.
  [[nodiscard]] QCoro::Task<std::optional<std::string>> getConnections();
  void closeConnections();
  void closeConnection(QString id);
  [[nodiscard]] QCoro::Task<std::optional<QString>> getExternalProviders();
  [[nodiscard]] QCoro::Task<std::optional<QString>> getExternalProvider(QString name);
  [[nodiscard]] QCoro::Task<std::optional<QString>> updateGeoData(UpdateGeoDataParams params);
  [[nodiscard]] QCoro::Task<std::optional<QString>> updateExternalProvider(QString name);
  [[nodiscard]] QCoro::Task<std::optional<QString>> sideLoadExternalProvider(QString providerName,
                                                                             QString data);
  void startLog();
  void stopLog();
  [[nodiscard]] QCoro::Task<std::optional<bool>> startListener();
  [[nodiscard]] QCoro::Task<std::optional<bool>> stopListener();
  // The parameters are encoded to their JSON text on a worker thread.
  [[nodiscard]] QCoro::Task<std::optional<QString>> setupConfig(SetupParams params);
  [[nodiscard]] QCoro::Task<std::optional<QString>> deleteFile(QString path);

 protected:
  // Waits for the connection (at most the connection wait) and then sends; when
  // none comes, logs "Invoke pre <method> timeout ..." at error level. Throws
  // CoreNotRunningError when no kernel can answer (see above); no value when
  // the connected kernel let the limit pass.
  [[nodiscard]] QCoro::Task<std::optional<ActionResult>> invokeConnected(
      ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Cleared when the implementation goes away, so detached sends stop.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  // Sends without anyone waiting for the result; without a kernel, drops it.
  void fireAndForget(ActionMethod method, Json data = nullptr);
  [[nodiscard]] QCoro::Task<std::optional<QString>> text(ActionMethod method, Json data,
                                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  [[nodiscard]] QCoro::Task<std::optional<bool>> boolean(ActionMethod method, Json data);
  [[nodiscard]] QCoro::Task<std::optional<std::string>> utf8Text(ActionMethod method, Json data);
};
