#pragma once

// Test doubles around the kernel bridge: a kernel socket driven by the test, a
// helper service that "starts" the kernel (so the test's own socket is the
// awaited kernel), a recorder of kernel events and a capture of the
// application log.

#include <QCoreApplication>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "await_task.h"
#include "common/print.h"
#include "core/event_manager.h"
#include "core/helper_service_client.h"
#include "core/service.h"

#include <qcoro/qcorotimer.h>
#include "base/json_io.h"
#include "models/core/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

// Answers what the kernel start asks of the helper service.
class FakeHelper : public HelperServiceClient {
 public:
  bool admin = true;
  bool startResult = true;
  int starts = 0;
  int stops = 0;
  QString startedPath;
  QString startedArg;

  std::chrono::milliseconds checkDelay{0};

  QCoro::Task<bool> checkIsAdmin() override {
    if (checkDelay.count() > 0) co_await QCoro::sleepFor(checkDelay);
    co_return admin;
  }
  QCoro::Task<bool> startCoreByHelper(const QString& path, const QString& arg) override {
    ++starts;
    startedPath = path;
    startedArg = arg;
    co_return startResult;
  }
  QCoro::Task<bool> stopCoreByHelper() override {
    ++stops;
    co_return true;
  }
};

// A kernel played by the test over a real loopback connection.
class FakeKernel {
 public:
  // The reply to a request: data and code, or nothing for no reply.
  using Handler = std::function<std::optional<std::pair<Json, int>>(const Json& request)>;

  explicit FakeKernel(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  }

  bool waitConnected() { return socket_.waitForConnected(5000); }
  QTcpSocket& socket() { return socket_; }

  // Replies to `method` with `data` (code 0) whenever it is asked.
  void answer(const std::string& method, Json data, int code = 0) {
    handlers_[method] = [data, code](const Json&) { return std::optional<std::pair<Json, int>>({data, code}); };
  }
  void on(const std::string& method, Handler handler) { handlers_[method] = std::move(handler); }

  // Raw bytes to the client.
  void send(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_.flush();
  }
  void reply(const Json& request, const Json& data, int code = 0) {
    const Json result = {{"method", request["method"]}, {"data", data}, {"id", request["id"]}, {"code", code}};
    send(result.dump() + "\n");
  }
  void event(const std::string& type, const Json& data) {
    const Json result = {{"method", "message"}, {"data", {{"type", type}, {"data", data}}}, {"id", ""}};
    send(result.dump() + "\n");
  }

  // Every request line received, parsed, and the raw lines.
  std::vector<Json> requests;
  std::vector<std::string> lines;

  bool waitForRequests(std::size_t count, int ms = 5000) {
    return QTest::qWaitFor([&] { return requests.size() >= count; }, ms);
  }

 private:
  void read() {
    buffer_ += socket_.readAll().toStdString();
    std::size_t end = 0;
    while ((end = buffer_.find('\n')) != std::string::npos) {
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      lines.push_back(line);
      const Json request = Json::parse(line);
      requests.push_back(request);
      const auto handler = handlers_.find(request["method"].get<std::string>());
      if (handler == handlers_.end()) continue;
      if (const auto answer = handler->second(request)) reply(request, answer->first, answer->second);
    }
  }

  QTcpSocket socket_;
  std::string buffer_;
  std::map<std::string, Handler> handlers_;
};

// Keeps what each kind of kernel event carried, in order.
class EventRecorder : public CoreEventListener {
 public:
  void onLog(const Log& log) override { logs << log.payload; }
  void onDelay(const Delay& delay) override { delays << delay.name; }
  void onRequest(const TrackerInfo& info) override { requests << info.id; }
  void onLoaded(const QString& name) override { loaded << name; }
  void onCrash(const QString& message) override { crashes << message; }
  QStringList logs, delays, requests, loaded, crashes;
};

// Collects the application log while it lives.
class LogCapture {
 public:
  LogCapture() {
    commonPrint().setSink([this](const QString& line, LogLevel level) { entries.emplace_back(line, level); });
  }
  ~LogCapture() { commonPrint().setSink({}); }

  [[nodiscard]] bool contains(const QString& part, std::optional<LogLevel> level = std::nullopt) const {
    for (const auto& [line, lineLevel] : entries)
      if (line.contains(part) && (!level || *level == lineLevel)) return true;
    return false;
  }

  std::vector<std::pair<QString, LogLevel>> entries;
};

// Short limits so that time-outs are quick.
inline CoreTimeouts quickTimeouts() {
  CoreTimeouts t;
  t.connectWait = std::chrono::milliseconds(300);
  t.request = std::chrono::milliseconds(5000);
  t.delayTest = std::chrono::milliseconds(300);
  t.dropGrace = std::chrono::milliseconds(100);
  t.kernelConnect = std::chrono::milliseconds(5000);
  t.bindRetry = std::chrono::milliseconds(10);
  return t;
}

// A bridge whose kernel is "started" by the fake helper, so the test's own
// socket is accepted as the kernel.
struct TestBridge {
  FakeHelper helper;
  CoreEventManager events;
  std::unique_ptr<CoreService> service;

  // The test program plays the kernel "beside the client" by default, so its
  // own connections pass the check of a helper-started kernel's program.
  explicit TestBridge(CoreTimeouts timeouts = quickTimeouts(), std::size_t maxLineBytes = 1 << 20,
                      QString corePath = QCoreApplication::applicationFilePath()) {
    CoreService::Options options;
    options.corePath = std::move(corePath);
    options.timeouts = timeouts;
    options.maxLineBytes = maxLineBytes;
    options.helper = &helper;
    options.events = &events;
    service = std::make_unique<CoreService>(std::move(options));
  }

  quint16 port() { return awaitTask(service->serverPort()); }

  // Starts through the helper and connects a fake kernel to the awaited start.
  std::unique_ptr<FakeKernel> connectKernel() {
    awaitTask(service->start());
    auto kernel = std::make_unique<FakeKernel>(port());
    EXPECT_TRUE(kernel->waitConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->isCompleted(); }, 5000));
    return kernel;
  }
};
