// Kernel bridge benchmarks. Each figure is a ratio against a baseline measured
// in the same iterations:
// - KernelSnapshot/*: one "getProxies" reply of 5,000 proxies read as the client
//   reads it (framing, UTF-8 check, line parse, result, snapshot) and turned into
//   sorted groups, against a plain JSON parse of the same bytes.
// - KernelRoundTrip/*: requests answered by the stand-in kernel through the
//   bridge, against the same requests on a bare blocking socket to a second
//   kernel process, where plain code makes each request's JSON line with its
//   own id and parses each result line and matches its id. The pipelined one
//   keeps 64 requests in flight and reports wall-clock round trips per second
//   for both. Counter "x_bare_socket" (goal at most 1.3).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "common/proxy_groups.h"
#include "core/line_decoder.h"
#include "core/result_line.h"
#include "core/service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProxies = 5000;
constexpr int kRegions = 10;
const QString kTestUrl = QStringLiteral("http://www.gstatic.com/generate_204");

// A kernel snapshot: GLOBAL lists a selector, a url-test group over every
// proxy and ten region groups of 500 each.
std::string snapshotLine() {
  Json data = Json::object();
  Json everyone = Json::array();
  for (int i = 0; i < kProxies; ++i) {
    const std::string name = "proxy-" + std::to_string(i) + " \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";
    data[name] = {{"name", name}, {"type", "Shadowsocks"}, {"udp", true}, {"alive", true},
                  {"history", Json::array({{{"time", "2024-05-01T10:00:00Z"}, {"delay", i % 400}}})}};
    everyone.push_back(name);
  }
  Json groups = Json::array({"Proxy", "Auto"});
  data["Auto"] = {{"name", "Auto"}, {"type", "URLTest"}, {"all", everyone}, {"now", everyone[7]},
                  {"hidden", false}, {"testUrl", kTestUrl.toStdString()}};
  Json proxyMembers = Json::array({"Auto"});
  for (const auto& name : everyone) proxyMembers.push_back(name);
  data["Proxy"] = {{"name", "Proxy"}, {"type", "Selector"}, {"all", proxyMembers}, {"now", "Auto"}, {"hidden", false}};
  for (int r = 0; r < kRegions; ++r) {
    const std::string name = "Region " + std::to_string(r);
    Json members = Json::array();
    for (int i = r; i < kProxies; i += kRegions) members.push_back(everyone[i]);
    data[name] = {{"name", name}, {"type", "Selector"}, {"all", members}, {"now", members[0]}, {"hidden", false}};
    groups.push_back(name);
  }
  data["GLOBAL"] = {{"name", "GLOBAL"}, {"type", "Selector"}, {"all", groups}, {"now", "Proxy"}};
  const Json result = {{"method", "getProxies"}, {"data", data}, {"id", "getProxies#1"}, {"code", 0}};
  return result.dump() + "\n";
}

DelayMap delays() {
  DelayMap map;
  auto& byName = map[kTestUrl];
  for (int i = 0; i < kProxies; ++i) {
    const QString name = QStringLiteral("proxy-%1 \U0001F1EF\U0001F1F5").arg(i);
    if (i % 13 == 0) continue;  // untested
    byName[name] = i % 17 == 0 ? -1 : (i * 7919) % 900 + 20;
  }
  return map;
}

std::vector<Group> decodeAndBuild(const std::string& bytes, const DelayMap& delayMap, ProxiesSortType sort) {
  LineDecoder decoder;
  auto lines = decoder.feed(bytes);
  ActionResult result = decodeResultLine(lines.at(0).text);
  ComputeGroupsState state;
  state.proxiesData = ProxiesData::fromRaw(std::move(result.data));
  state.sortType = sort;
  state.delayMap = delayMap;
  state.defaultTestUrl = kTestUrl;
  return computeGroups(state);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void snapshot(benchmark::State& state, ProxiesSortType sort) {
  const std::string bytes = snapshotLine();
  const DelayMap delayMap = delays();
  double bridge = 0;
  double plain = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto parsed = nlohmann::json::parse(bytes);
    const auto t1 = Clock::now();
    auto groups = decodeAndBuild(bytes, delayMap, sort);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(groups);
    plain += seconds(t1 - t0);
    bridge += seconds(t2 - t1);
    state.SetIterationTime(seconds(t2 - t1));
  }
  state.counters["x_plain_parse"] = bridge / plain;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_KernelSnapshotDecode(benchmark::State& state) {
  const std::string bytes = snapshotLine();
  double decode = 0;
  double plain = 0;
  double ordered = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto parsed = nlohmann::json::parse(bytes);
    const auto t1 = Clock::now();
    LineDecoder decoder;
    auto lines = decoder.feed(bytes);
    auto data = ProxiesData::fromRaw(std::move(decodeResultLine(lines.at(0).text).data));
    const auto t2 = Clock::now();
    // The ordered value type's own parser, for comparison.
    auto orderedParsed = Json::parse(bytes);
    const auto t3 = Clock::now();
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(orderedParsed);
    plain += seconds(t1 - t0);
    decode += seconds(t2 - t1);
    ordered += seconds(t3 - t2);
    state.SetIterationTime(seconds(t2 - t1));
  }
  state.counters["x_plain_parse"] = decode / plain;
  state.counters["x_ordered_parse"] = decode / ordered;
}

void BM_KernelSnapshotGroupsByDelay(benchmark::State& state) { snapshot(state, ProxiesSortType::delay); }
void BM_KernelSnapshotGroupsByName(benchmark::State& state) { snapshot(state, ProxiesSortType::name); }

BENCHMARK(BM_KernelSnapshotDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSnapshotGroupsByDelay)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSnapshotGroupsByName)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Round trips against the stand-in kernel ----

template <class T>
QCoro::Task<std::optional<T>> orNothing(QCoro::Task<T> task) {
  try {
    co_return co_await task;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QString kernelProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/lumvikCore"); }

// A second kernel on a bare socket: the transport's floor.
class RawKernel {
 public:
  bool start() {
    if (!server_.listen(QHostAddress(QHostAddress::LocalHost), 0)) return false;
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(kernelProgram(), {QString::number(server_.serverPort())});
    if (!server_.waitForNewConnection(10'000)) return false;
    socket_ = server_.nextPendingConnection();
    return socket_ != nullptr;
  }
  ~RawKernel() {
    if (socket_) socket_->abort();
    process_.kill();
    process_.waitForFinished(2'000);
  }
  // Writes `count` requests at once, then reads their `count` results, each
  // request made and each result read as the bridge does (a JSON line with
  // its own id out; a JSON line parsed and matched by id back).
  bool pipelined(int count) {
    std::unordered_set<std::string> pending;
    QByteArray batch;
    for (int i = 0; i < count; ++i) {
      std::string id = "getIsInit#raw" + std::to_string(++serial_);
      batch += QByteArray::fromStdString(requestLine(id));
      pending.insert(std::move(id));
    }
    socket_->write(batch);
    socket_->flush();
    while (!pending.empty()) {
      while (!socket_->canReadLine())
        if (!socket_->waitForReadyRead(5'000)) return false;
      while (socket_->canReadLine() && !pending.empty()) {
        if (pending.erase(resultId(socket_->readLine())) != 1) return false;
      }
    }
    return true;
  }
  bool roundTrip() {
    const std::string id = "getIsInit#raw" + std::to_string(++serial_);
    socket_->write(QByteArray::fromStdString(requestLine(id)));
    socket_->flush();
    while (!socket_->canReadLine())
      if (!socket_->waitForReadyRead(5'000)) return false;
    return resultId(socket_->readLine()) == id;
  }

 private:
  static std::string requestLine(const std::string& id) {
    return nlohmann::json{{"method", "getIsInit"}, {"data", nullptr}, {"id", id}}.dump() + "\n";
  }
  // The id of a result line; empty when the line is not a result.
  static std::string resultId(const QByteArray& line) {
    const auto json = nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!json.is_object()) return {};
    const auto id = json.find("id");
    return id != json.end() && id->is_string() ? id->get<std::string>() : std::string();
  }

  QTcpServer server_;
  QProcess process_;
  QTcpSocket* socket_ = nullptr;
  long long serial_ = 0;
};

struct Bridge {
  std::unique_ptr<CoreService> service;
  std::unique_ptr<RawKernel> raw;
  QString error;
};

Bridge& bridge() {
  static Bridge instance = [] {
    bench::ensureApplication();
    Bridge b;
    if (!QFile::exists(kernelProgram())) {
      b.error = QStringLiteral("lumvikCore is not built beside the benchmark");
      return b;
    }
    CoreService::Options options;
    options.corePath = kernelProgram();
    b.service = std::make_unique<CoreService>(std::move(options));
    if (!QCoro::waitFor(orNothing(b.service->preload()))) b.error = QStringLiteral("the kernel did not start");
    b.raw = std::make_unique<RawKernel>();
    if (!b.raw->start()) b.error = QStringLiteral("the raw kernel did not connect");
    return b;
  }();
  return instance;
}

void BM_KernelRoundTrip(benchmark::State& state) {
  auto& b = bridge();
  if (!b.error.isEmpty()) {
    state.SkipWithError(b.error.toStdString().c_str());
    return;
  }
  double viaBridge = 0;
  double viaSocket = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool rawOk = b.raw->roundTrip();
    const auto t1 = Clock::now();
    const auto reply = QCoro::waitFor(b.service->isInit());
    const auto t2 = Clock::now();
    if (!rawOk || !reply) {
      state.SkipWithError("a round trip got no answer");
      return;
    }
    viaSocket += seconds(t1 - t0);
    viaBridge += seconds(t2 - t1);
    state.SetIterationTime(seconds(t2 - t1));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["x_bare_socket"] = viaBridge / viaSocket;
}

// Many requests in flight at once, matched by id. Wall-clock time: the figure
// is round trips per second, beside the same batch written and read on a bare
// socket.
void BM_KernelRoundTripPipelined(benchmark::State& state) {
  auto& b = bridge();
  if (!b.error.isEmpty()) {
    state.SkipWithError(b.error.toStdString().c_str());
    return;
  }
  const auto inFlight = static_cast<int>(state.range(0));
  double viaBridge = 0;
  double viaSocket = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool rawOk = b.raw->pipelined(inFlight);
    const auto t1 = Clock::now();
    std::vector<QCoro::Task<std::optional<bool>>> tasks;
    tasks.reserve(static_cast<std::size_t>(inFlight));
    for (int i = 0; i < inFlight; ++i) tasks.push_back(b.service->isInit());
    for (auto& task : tasks) {
      if (!QCoro::waitFor(task)) {
        state.SkipWithError("a round trip got no answer");
        return;
      }
    }
    const auto t2 = Clock::now();
    if (!rawOk) {
      state.SkipWithError("a bare round trip got no answer");
      return;
    }
    viaSocket += seconds(t1 - t0);
    viaBridge += seconds(t2 - t1);
    state.SetIterationTime(seconds(t2 - t1));
  }
  const double trips = static_cast<double>(state.iterations()) * inFlight;
  state.SetItemsProcessed(static_cast<int64_t>(trips));
  state.counters["round_trips_per_s"] = trips / viaBridge;
  state.counters["bare_round_trips_per_s"] = trips / viaSocket;
  state.counters["x_bare_socket"] = viaBridge / viaSocket;
}

BENCHMARK(BM_KernelRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelRoundTripPipelined)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
