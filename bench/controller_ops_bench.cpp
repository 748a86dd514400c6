// Importing a 3,000-proxy subscription from a local host and applying it
// through the controller against the stand-in kernel, beside the plain download
// and YAML parse of the same bytes measured in the same run. The counter
// "vsDownloadParse" is the ratio to that baseline (goal: at most 2).

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include "bench_controller.h"
#include "common/profile_extension.h"
#include "controller/app_controller.h"
#include "controller/profile_operations.h"
#include "core/controller.h"
#include "providers/settings_cells.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kProxies = 3000;

// Names are gathered in the same loop that writes the proxies, so the Proxy group lists exactly
// the nodes defined above it.
QByteArray subscriptionBytes() {
  std::string text = "mixed-port: 7890\nmode: rule\nproxies:\n";
  std::string names;
  for (int i = 0; i < kProxies; ++i) {
    const std::string name = "node-" + std::to_string(i);
    text += "  - {name: " + name + ", type: ss, server: s" + std::to_string(i) +
            ".example.net, port: " + std::to_string(10000 + i) + ", cipher: aes-128-gcm, password: p" +
            std::to_string(i) + "}\n";
    names += (i ? ", " : "") + name;
  }
  text += "proxy-groups:\n  - {name: Proxy, type: select, proxies: [" + names + "]}\n";
  text += "rules:\n  - DOMAIN-SUFFIX,example.com,Proxy\n  - MATCH,Proxy\n";
  return QByteArray::fromStdString(text);
}

// Answers every request with the subscription.
class SubscriptionHost {
 public:
  // Port 0 lets the system pick a free port, which url() reads back from the server. The handlers
  // capture this, so the host must outlive its connections.
  explicit SubscriptionHost(QByteArray body) : body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
          // Closes only after the queued response has been written, so the body is not cut short.
          socket->disconnectFromHost();
        });
        // The sockets belong to the server, which lives for the whole run; without this they would
        // pile up with each request.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/sub").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
  QByteArray body_;
};

struct ImportSetup : bench::RunningController {
  std::unique_ptr<SubscriptionHost> host;
};

// The controller is started once and kept for later calls. A failed start is not tried again: its
// reason stays in error, which the benchmark checks first.
ImportSetup& setup() {
  static ImportSetup s;
  static const bool started = [] {
    s.host = std::make_unique<SubscriptionHost>(subscriptionBytes());
    // The validator needs the core, which start() has made by the time this callback runs, and it
    // is in place before the controller connects. The raw pointer stays good because the static
    // setup owns the core.
    s.start([](bench::RunningController& made) {
      CoreController* core = made.core.get();
      ProfileExtension::setValidator([core](QByteArray bytes) -> QCoro::Task<QString> {
        auto check = core->validateConfigFormBytes(std::move(bytes));
        co_return co_await std::move(check);
      });
    });
    return true;
  }();
  (void)started;
  return s;
}

// Emptying the profiles first makes each iteration a fresh import, and lets the empty list
// afterwards stand for a failed one.
QCoro::Task<bool> importAndApply(AppController& controller, QString url) {
  profilesProvider().set({});
  currentProfileIdProvider().set(std::nullopt);
  co_await ProfileOperations(controller).addProfileFormURL(url);
  if (profilesProvider().value().empty()) co_return false;
  co_await controller.applyProfile(true);
  co_return !globalState().appState.groups.empty();
}

// The baseline: the same bytes from the same host, without the controller or the kernel. The
// network manager is taken by reference and must outlive the task; the proxy count is returned so
// the caller can check that the whole list was parsed.
QCoro::Task<std::size_t> downloadAndParse(QNetworkAccessManager& network, QString url) {
  // The caller owns a finished reply, so the unique_ptr frees it when the task ends.
  std::unique_ptr<QNetworkReply> reply(co_await network.get(QNetworkRequest(QUrl(url))));
  const QByteArray bytes = reply->readAll();
  const YAML::Node document = YAML::Load(bytes.toStdString());
  co_return document["proxies"].size();
}

void BM_ImportAndApplySubscription(benchmark::State& state) {
  auto& s = setup();
  if (!s.error.isEmpty()) {
    state.SkipWithError(s.error.toStdString().c_str());
    return;
  }
  QNetworkAccessManager network;
  const QString url = s.host->url();
  double measured = 0;
  double baseline = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // waitFor runs an event loop until the task ends. The subscription host lives on this same
    // thread and can answer only while that loop runs.
    const bool applied = QCoro::waitFor(importAndApply(*s.controller, url));
    // One reading ends the import's time and starts the baseline's, so nothing between the two
    // goes uncounted.
    const auto t1 = Clock::now();
    const std::size_t parsed = QCoro::waitFor(downloadAndParse(network, url));
    const auto t2 = Clock::now();
    // Checked before the totals grow, so a failed iteration stops the benchmark and adds no figure
    // to the ratio.
    if (!applied || parsed != static_cast<std::size_t>(kProxies)) {
      state.SkipWithError("the import or the plain parse failed");
      return;
    }
    measured += std::chrono::duration<double>(t1 - t0).count();
    baseline += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // A ratio of totals, not a mean of ratios: imports taking 900 ms in all against 600 ms of
  // baseline give 1.5.
  if (baseline > 0) state.counters["vsDownloadParse"] = measured / baseline;
}

}  // namespace

// Manual time makes the reported figure the import alone; the baseline runs inside the same
// iteration and would otherwise be counted too.
BENCHMARK(BM_ImportAndApplySubscription)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
