// The longest pause of the interface thread while the client takes in a long
// profile: downloaded by URL (plain, gzip-compressed, chunked, both), opened
// in the editor, typed in the editor, and imported from a file into the editor. A timer on the
// interface thread ticks every millisecond while the work runs; the longest gap
// between two ticks (or between the start and the first, or the last and the
// end) is the longest time the window could not answer: "longestPauseMs", the
// longest of every iteration of the run, and "longestBusyMs", the interface
// thread's own processor time in that longest stretch of work (what a machine
// busy with other programs does not lengthen). A window that answers within
// 100 ms feels immediate: each figure should stay under it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <zlib.h>

#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "common/picker.h"
#include "common/request.h"
#include "l10n/app_localizations.h"
#include "pages/editor/editor_page.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr qsizetype kLongProfileBytes = qsizetype{50} * 1000 * 1000;

// A long profile as subscriptions send them: many proxies with their own
// names, hosts and passwords (so that it packs about as well as a real one).
QByteArray longProfile(qsizetype bytes) {
  QByteArray text = "mixed-port: 7890\nproxies:\n";
  text.reserve(bytes + 512);
  auto* random = QRandomGenerator::global();
  for (int i = 0; text.size() < bytes; ++i) {
    const QByteArray secret = QByteArray::number(random->generate64(), 36) + QByteArray::number(random->generate64(), 36);
    text += "  - name: \"proxy " + QByteArray::number(i) + " " + QByteArray::number(random->generate(), 36) +
            "\"\n    type: ss\n    server: host" + QByteArray::number(random->bounded(1000000)) +
            ".example.com\n    port: " + QByteArray::number(1000 + random->bounded(60000)) +
            "\n    cipher: aes-128-gcm\n    password: \"" + secret + "\"\n";
  }
  return text;
}

const QByteArray& profileBytes() {
  static const QByteArray bytes = longProfile(kLongProfileBytes);
  return bytes;
}

QByteArray gzipped(const QByteArray& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

qint64 threadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Ticks on the interface thread while it runs; the longest gap seen, in the
// wall clock's time and in the thread's own processor time (the work it did
// between two ticks, which a machine busy with other programs does not
// lengthen).
class PauseProbe {
 public:
  struct Pause {
    double wallMs = 0;
    double busyMs = 0;
  };
  PauseProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    lastCpu_ = threadCpuNanoseconds();
    timer_.start();
  }
  // The longest gaps up to now.
  Pause stop() {
    tick();
    timer_.stop();
    return {static_cast<double>(longest_) / 1e6, static_cast<double>(longestCpu_) / 1e6};
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 cpu = threadCpuNanoseconds();
    longest_ = std::max(longest_, now - last_);
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    last_ = now;
    lastCpu_ = cpu;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 lastCpu_ = 0;
  qint64 longest_ = 0;
  qint64 longestCpu_ = 0;
};

// The longest pauses of a benchmark's iterations, as its counters.
struct LongestPause {
  PauseProbe::Pause most;
  void add(const PauseProbe::Pause& pause, benchmark::State& state) {
    most.wallMs = std::max(most.wallMs, pause.wallMs);
    most.busyMs = std::max(most.busyMs, pause.busyMs);
    state.SetIterationTime(pause.wallMs / 1000);
  }
  void report(benchmark::State& state) const {
    state.counters["longestPauseMs"] = most.wallMs;
    state.counters["longestBusyMs"] = most.busyMs;
  }
};

// Runs the interface thread's event loop until `done` holds, then `settle`
// longer (what the work posted, such as painting, runs too).
void runUntil(const std::function<bool()>& done, std::chrono::milliseconds settle = 200ms) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const auto end = Clock::now() + settle;
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An HTTP server on its own thread, so that serving costs the interface thread
// nothing: it answers each connection with `body` once, as given.
class BodyServer {
 public:
  BodyServer(QByteArray body, bool gzip, bool chunked) : body_(std::move(body)), gzip_(gzip), chunked_(chunked) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BodyServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/profile.yaml").arg(port_)); }

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      // The request's head; its content does not matter here.
      QByteArray request;
      char buffer[4096];
      while (!request.contains("\r\n\r\n")) {
        const auto read = ::recv(client, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        request.append(buffer, read);
      }
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/yaml\r\nConnection: close\r\n";
      if (gzip_) head += "Content-Encoding: gzip\r\n";
      head += chunked_ ? QByteArray("Transfer-Encoding: chunked\r\n") : "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
      head += "\r\n";
      send(client, head);
      constexpr qsizetype kChunk = 16 * 1024;
      for (qsizetype at = 0; at < body_.size(); at += kChunk) {
        const QByteArray piece = body_.mid(at, kChunk);
        if (chunked_) {
          send(client, QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        } else {
          send(client, piece);
        }
      }
      if (chunked_) send(client, "0\r\n\r\n");
      ::shutdown(client, SHUT_WR);
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    }
  }
  static void send(int socket, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
      const auto sent = ::send(socket, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at), MSG_NOSIGNAL);
      if (sent <= 0) return;
      at += sent;
    }
  }

  QByteArray body_;
  bool gzip_;
  bool chunked_;
  int listener_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Downloads `url` as the profile import does: the body (freed by the caller
// once the measure ended, as the import keeps it), or why there is none.
QCoro::Task<> fetchInto(QUrl url, std::optional<QByteArray>* received, QString* failure) {
  try {
    auto fetch = request().getFileResponseForUrl(std::move(url));
    HttpResponse response = co_await std::move(fetch);
    *received = std::move(response.body);
  } catch (const std::exception& error) {
    *failure = QString::fromUtf8(error.what());
    *received = QByteArray();
  }
}

// A long profile by URL: the download as the profile import runs it.
void BM_LongProfileDownloadPause(benchmark::State& state) {
  bench::ensureApplication();
  const bool gzip = state.range(0) != 0;
  const bool chunked = state.range(1) != 0;
  const QByteArray& plain = profileBytes();
  const QByteArray sent = gzip ? gzipped(plain) : plain;
  BodyServer server(sent, gzip, chunked);
  LongestPause longest;
  for (auto _ : state) {
    std::optional<QByteArray> received;
    QString failure;
    PauseProbe probe;
    auto download = fetchInto(server.url(), &received, &failure);
    runUntil([&] { return received.has_value(); }, 0ms);
    const auto pause = probe.stop();
    if (received->size() != plain.size()) {
      state.SkipWithError(("the download failed: " + failure.toStdString()).c_str());
      return;
    }
    longest.add(pause, state);
  }
  longest.report(state);
  state.counters["sentMB"] = static_cast<double>(sent.size()) / 1e6;
}

// The editor page with `text`, shown, once the text is shown in it.
std::unique_ptr<EditorPage> makeEditor(const QString& text) {
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  auto page = std::make_unique<EditorPage>(EditorPage::Options{
      .title = QStringLiteral("profile"),
      .content = text,
      .languages = {Language::yaml},
      .supportRemoteDownload = true,
      .onSave = [](QWidget*, const QString&, const QString&) {},
  });
  page->resize(900, 640);
  page->show();
  runUntil([&page] { return page->opened().isFinished(); });
  return page;
}

// Whether the editor shows exactly `bytes` (read after the measure).
bool showsText(EditorPage& page, const QByteArray& bytes) {
  return page.editor() && page.editor()->text().toUtf8() == bytes;
}

// Opening the editor with a long profile, from building the page until the
// text is shown in it (the text itself was read beforehand, as the profile
// page reads it).
void BM_LongProfileOpenEditorPause(benchmark::State& state) {
  bench::ensureApplication();
  const QString text = QString::fromUtf8(profileBytes());
  LongestPause longest;
  for (auto _ : state) {
    PauseProbe probe;
    auto page = makeEditor(text);
    const auto pause = probe.stop();
    if (!showsText(*page, profileBytes())) {
      state.SkipWithError("the editor does not show the profile");
      return;
    }
    longest.add(pause, state);
  }
  longest.report(state);
}

// Keystrokes in the editor holding a long profile: each arrives as the window
// gets it, a little after the one before. With "returns", every other one
// starts a new line (which adds to the editor's tables of lines).
void BM_LongProfileKeystrokesPause(benchmark::State& state) {
  bench::ensureApplication();
  const auto page = makeEditor(QString::fromUtf8(profileBytes()));
  QWidget* target = page->editor()->widget();
  target->setFocus();
  const int keystrokes = static_cast<int>(state.range(0));
  const bool returns = state.range(1) != 0;
  LongestPause longest;
  for (auto _ : state) {
    int typed = 0;
    PauseProbe probe;
    for (int i = 0; i < keystrokes; ++i) {
      const Qt::Key key = returns && i % 2 == 1 ? Qt::Key_Return : Qt::Key_A;
      QTimer::singleShot(std::chrono::milliseconds(20 * i), target, [target, key, &typed] {
        QTest::keyClick(target, key);
        ++typed;
      });
    }
    runUntil([&] { return typed == keystrokes; });
    longest.add(probe.stop(), state);
  }
  longest.report(state);
}

// The user picks the long profile's file.
struct PickLongProfile final : PickerDialogs {
  QString path;
  std::optional<QString> openFile(const QString&) override { return path; }
  std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QImage> pickImage(const QString&) override { return std::nullopt; }
};

// Importing a long profile's file into the editor, from the pick until the
// text is shown.
void BM_LongProfileImportIntoEditorPause(benchmark::State& state) {
  bench::ensureApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("profile.yaml"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(profileBytes()) != profileBytes().size()) {
      state.SkipWithError("the profile file cannot be written");
      return;
    }
  }
  auto dialogs = std::make_unique<PickLongProfile>();
  dialogs->path = path;
  picker().setDialogs(std::move(dialogs));
  LongestPause longest;
  for (auto _ : state) {
    const auto page = makeEditor(QStringLiteral("proxies: []\n"));
    PauseProbe probe;
    auto importing = page->importFromFile();
    runUntil([&] { return importing.isReady(); });
    longest.add(probe.stop(), state);
  }
  picker().setDialogs(nullptr);
  longest.report(state);
}

}  // namespace

BENCHMARK(BM_LongProfileDownloadPause)
    ->ArgNames({"gzip", "chunked"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileOpenEditorPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileKeystrokesPause)
    ->ArgNames({"keystrokes", "returns"})
    ->Args({12, 0})
    ->Args({24, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileImportIntoEditorPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
