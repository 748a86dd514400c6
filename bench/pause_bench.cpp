// The longest pause of the interface thread while the client takes in a long
// profile (50 MB): imported by URL as the user imports it (downloaded plain,
// gzip-compressed, chunked or both, checked by the stand-in kernel, written,
// stored and applied, until the kernel runs it), opened in the editor, typed
// in the editor at its start, middle and end, the view moved to its end
// (Ctrl+End), a key undone, searched from its find panel (a query typed,
// then the next matches), and imported from a file into the editor; a text
// as long saved as a script, and a setting changed once such a script is
// stored (beside the same change with no long script stored).
//
// A timer on the interface thread ticks every millisecond while the work runs
// in the client's own kind of event loop (one that sleeps until an event
// comes); the longest gap between two ticks (or between the start and the
// first, or the last and the end) is the longest time the window could not
// answer: "longestPauseMs", the longest of every iteration of the run, and
// "longestBusyMs", the most processor time the interface thread itself took
// between two ticks (what a machine busy with other programs does not
// lengthen). A window
// that answers within 100 ms feels immediate: each figure should stay under it.
// The baseline, "idlePauseMs" and "idleBusyMs", is the same measure in the
// same iterations, for as long as the work took, with the interface thread
// doing nothing but the same event loop: what the loop, the timer and the
// machine cost by themselves.
//
// Every case is a PauseWork, measured by measurePauses: its state is made
// afresh for every iteration before the measure starts (its own home and
// kernel, its own editor), so that no case or iteration carries over anything
// a user taking the profile in would not have; once the work has ended, what
// it should bring is checked (the profile stored and run by the kernel, the
// keys and the text in the editor), and a case where it did not arrive is an
// error, never a figure.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <zlib.h>

#include <qcoro/qcorotask.h>

#include "bench_app.h"
#include "bench_controller.h"
#include "cells/cell.h"
#include "common/app_path.h"
#include "common/picker.h"
#include "common/profile_extension.h"
#include "common/request.h"
#include "controller/profile_operations.h"
#include "core/controller.h"
#include "core/service.h"
#include "l10n/app_localizations.h"
#include "pages/editor/editor_page.h"
#include "pages/editor/find_controller.h"
#include "pages/editor/find_panel.h"
#include "providers/computed_cells.h"
#include "providers/settings_cells.h"
#include "state/global_state.h"
#include "widgets/input/input_dialogs.h"

namespace {

using namespace std::chrono_literals;

constexpr qsizetype kLongProfileBytes = qsizetype{50} * 1000 * 1000;
// After the work has ended, the loop runs this much longer: what the work
// posted (painting, deferred deletions) is part of it.
constexpr std::chrono::milliseconds kSettle = 200ms;
// How often the loop asks whether the work has ended.
constexpr std::chrono::milliseconds kEndCheck = 5ms;
// A case whose work has not ended by then is an error.
constexpr std::chrono::milliseconds kWorkLimit = 600s;
// The long profile's proxies, all in its one group.
constexpr int kProfileProxies = 10'000;
const QString kGroupName = QStringLiteral("Proxy");

// A long profile as subscriptions send them: proxies with their own names,
// hosts and passwords, one group that lists them all, and a long list of
// rules (what makes a real profile long), each with its own domain, so that it
// packs about as well as a real one.
QByteArray longProfile(qsizetype bytes) {
  QByteArray text = "mixed-port: 7890\nmode: rule\nproxies:\n";
  text.reserve(bytes + 512);
  auto* random = QRandomGenerator::global();
  const auto token = [random] { return QByteArray::number(random->generate64(), 36).left(10); };
  QByteArray names;
  for (int i = 0; i < kProfileProxies; ++i) {
    const QByteArray name = "proxy " + QByteArray::number(i) + " " + token();
    text += "  - name: \"" + name + "\"\n    type: ss\n    server: host" + QByteArray::number(random->bounded(1000000)) +
            ".example.com\n    port: " + QByteArray::number(1000 + random->bounded(60000)) +
            "\n    cipher: aes-128-gcm\n    password: \"" + token() + token() + "\"\n";
    names += "      - \"" + name + "\"\n";
  }
  const QByteArray group = kGroupName.toUtf8();
  text += "proxy-groups:\n  - name: " + group + "\n    type: select\n    proxies:\n" + names + "rules:\n";
  const QByteArray last = "  - MATCH," + group + "\n";
  while (text.size() + last.size() < bytes) text += "  - DOMAIN-SUFFIX," + token() + ".example," + group + "\n";
  return text + last;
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

// The longest pauses of a benchmark's iterations.
struct LongestPause {
  PauseProbe::Pause most;
  void add(const PauseProbe::Pause& pause) {
    most.wallMs = std::max(most.wallMs, pause.wallMs);
    most.busyMs = std::max(most.busyMs, pause.busyMs);
  }
};

// Runs an event loop on the interface thread, as the client's own runs (it
// sleeps until an event comes), until `done` holds, then `settle` longer;
// false when `done` did not come within the limit.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds settle = kSettle) {
  QEventLoop loop;
  bool ended = false;
  QTimer check;
  check.setInterval(kEndCheck);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (!done()) return;
    ended = true;
    check.stop();
    limit.stop();
    QTimer::singleShot(settle, &loop, &QEventLoop::quit);
  });
  check.start();
  limit.start(kWorkLimit);
  loop.exec();
  return ended;
}

// What a case leaves behind once dropped (deferred deletions, the last
// events) is gone before anything else is measured.
void drain() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  runUntil([] { return true; }, kSettle);
}

// One iteration's work of a case: made afresh for it before the measure (its
// state owned by it), started with the measure running, ended when `ended`
// says so, and then asked what did not arrive.
class PauseWork {
 public:
  PauseWork() = default;
  PauseWork(const PauseWork&) = delete;
  PauseWork& operator=(const PauseWork&) = delete;
  virtual ~PauseWork() = default;
  virtual void start() = 0;
  [[nodiscard]] virtual bool ended() const = 0;
  // Once the work has ended: what should have arrived and did not; nothing
  // when everything did. Not measured.
  [[nodiscard]] virtual std::optional<std::string> missing() = 0;
};

// Makes one iteration's work (not measured); none, with the reason in `why`,
// when it cannot be made.
using MakeWork = std::function<std::unique_ptr<PauseWork>(std::string& why)>;

// Every iteration: the work made, measured until it has ended, checked and
// dropped; then the idle baseline for as long. The iteration's time is the
// work's longest pause.
void measurePauses(benchmark::State& state, const MakeWork& make) {
  bench::ensureApplication();
  LongestPause work;
  LongestPause idle;
  for (auto _ : state) {
    std::string why;
    std::unique_ptr<PauseWork> job = make(why);
    if (!job) {
      state.SkipWithError(why.c_str());
      return;
    }
    drain();
    QElapsedTimer took;
    took.start();
    PauseProbe probe;
    job->start();
    const bool ended = runUntil([&job] { return job->ended(); });
    const auto pause = probe.stop();
    const auto stretch = std::chrono::milliseconds(took.elapsed());
    if (!ended) {
      state.SkipWithError("the work did not end in time");
      return;
    }
    if (const auto missing = job->missing()) {
      state.SkipWithError(missing->c_str());
      return;
    }
    job.reset();
    drain();
    // The same loop for as long, with nothing to do.
    QElapsedTimer quiet;
    quiet.start();
    PauseProbe baseline;
    runUntil([&] { return std::chrono::milliseconds(quiet.elapsed()) + kSettle >= stretch; });
    idle.add(baseline.stop());
    work.add(pause);
    state.SetIterationTime(pause.wallMs / 1000);
  }
  state.counters["longestPauseMs"] = work.most.wallMs;
  state.counters["longestBusyMs"] = work.most.busyMs;
  state.counters["idlePauseMs"] = idle.most.wallMs;
  state.counters["idleBusyMs"] = idle.most.busyMs;
}

// An HTTP server on its own thread, so that serving costs the interface thread
// nothing: it answers each request for the profile with `body` once, as given,
// and any other request with a short text.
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
  BodyServer(const BodyServer&) = delete;
  BodyServer& operator=(const BodyServer&) = delete;
  [[nodiscard]] QUrl url() const { return at(kProfilePath); }
  // A short answer, from the same server.
  [[nodiscard]] QUrl shortUrl() const { return at("/hello"); }

 private:
  static constexpr const char* kProfilePath = "/profile.yaml";

  [[nodiscard]] QUrl at(const char* path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)));
  }

  void serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      QByteArray request;
      char buffer[4096];
      while (!request.contains("\r\n\r\n")) {
        const auto read = ::recv(client, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        request.append(buffer, read);
      }
      if (request.startsWith(QByteArray("GET ") + kProfilePath + ' ')) {
        sendBody(client);
      } else {
        send(client, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
      }
      ::shutdown(client, SHUT_WR);
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    }
  }
  void sendBody(int client) const {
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

// The user's import by URL into a client that has no profile yet, as the
// profiles page's import runs it: the download, the kernel's check, the file
// written and the profile stored, which makes it the current one; then, as
// the client's listener on the current profile does, the profile applied
// (config.yaml written and loaded, the groups read back).
QCoro::Task<> importByUrl(AppController& controller, QString url, bool* ended) {
  auto import = ProfileOperations(controller).addProfileFormURL(std::move(url));
  co_await std::move(import);
  if (cells::read(currentProfileProvider())) {
    auto apply = controller.applyProfile(false);
    co_await std::move(apply);
  }
  *ended = true;
}

QCoro::Task<> fetchShort(QUrl url, bool* ended) {
  try {
    auto fetch = request().getFileResponseForUrl(std::move(url));
    co_await std::move(fetch);
  } catch (const std::exception&) {
  }
  *ended = true;
}

class UrlImport final : public PauseWork {
 public:
  explicit UrlImport(const BodyServer& server) : url_(server.url().toString()), home_(qgetenv("HOME")) {
    client_.start([](bench::RunningController& made) {
      CoreController* core = made.core.get();
      ProfileExtension::setValidator([core](QByteArray bytes) -> QCoro::Task<QString> {
        auto check = core->validateConfigFormBytes(std::move(bytes));
        co_return co_await std::move(check);
      });
    });
    if (!client_.error.isEmpty()) return;
    // The running client has spoken HTTP already (the panel, the remote
    // configuration): the request layer is warm, as for the user.
    bool fetched = false;
    auto warm = fetchShort(server.shortUrl(), &fetched);
    if (!runUntil([&fetched] { return fetched; }, 0ms)) client_.error = QStringLiteral("the short request did not end");
  }
  // Nothing of this client is left to what runs next: its settings and state
  // go back to a fresh installation's, and HOME to the program's.
  ~UrlImport() override {
    client_.controller.reset();
    ProfileExtension::setValidator({});
    globalState().useDefaults();
    replaceSettings(Config::freshInstall());
    qputenv("HOME", home_);
  }
  [[nodiscard]] QString error() const { return client_.error; }

  void start() override { importing_.emplace(importByUrl(*client_.controller, url_, &ended_)); }
  [[nodiscard]] bool ended() const override { return ended_; }
  std::optional<std::string> missing() override {
    const auto profile = cells::read(currentProfileProvider());
    if (!profile) return "the import stored no profile";
    QFile file(appPath().getProfilePath(profile->id));
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != profileBytes())
      return "the stored profile's file is not the profile sent";
    const auto& applied = globalState().appliedSetupState;
    if (!applied || applied->profileId != profile->id) return "the kernel does not run the imported profile";
    const auto& groups = globalState().appState.groups;
    const auto group = std::find_if(groups.begin(), groups.end(), [](const Group& g) { return g.name == kGroupName; });
    if (group == groups.end() || group->all.size() != std::size_t{kProfileProxies})
      return "the groups shown do not hold every proxy of the profile";
    return std::nullopt;
  }

 private:
  bench::RunningController client_;
  QString url_;
  QByteArray home_;
  bool ended_ = false;
  std::optional<QCoro::Task<>> importing_;
};

// A long profile imported by URL.
void BM_LongProfileUrlImportPause(benchmark::State& state) {
  bench::ensureApplication();
  const bool gzip = state.range(0) != 0;
  const bool chunked = state.range(1) != 0;
  const QByteArray& plain = profileBytes();
  const QByteArray sent = gzip ? gzipped(plain) : plain;
  const BodyServer server(sent, gzip, chunked);
  measurePauses(state, [&server](std::string& why) -> std::unique_ptr<PauseWork> {
    auto work = std::make_unique<UrlImport>(server);
    if (!work->error().isEmpty()) {
      why = work->error().toStdString();
      return nullptr;
    }
    return work;
  });
  state.counters["sentMB"] = static_cast<double>(sent.size()) / 1e6;
}

// The editor page with `text`, shown; its text is laid out away from the
// window and shown once it is ready.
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
  return page;
}

// The editor page with `text`, once the text is shown in it.
std::unique_ptr<EditorPage> openEditor(const QString& text) {
  auto page = makeEditor(text);
  runUntil([&page] { return page->opened().isFinished(); });
  return page;
}

// Opening the editor with a long profile, from building the page until the
// text is shown in it. The text was read and decoded beforehand, away from the
// window, as the profile page reads it: only what the page does is measured.
class OpenEditor final : public PauseWork {
 public:
  OpenEditor() : text_(QString::fromUtf8(profileBytes())) {}
  void start() override { page_ = makeEditor(text_); }
  [[nodiscard]] bool ended() const override { return page_ && page_->opened().isFinished(); }
  std::optional<std::string> missing() override {
    // What the editor shows (its text() answers with the text given while
    // that is still being laid out, or could not be).
    editor_runtime::CodeEditor* editor = page_->editor();
    if (!editor) return "the editor does not show the profile";
    editor->selectAll();
    if (editor->selectedText() != text_) return "the editor does not show the profile";
    return std::nullopt;
  }

 private:
  QString text_;
  std::unique_ptr<EditorPage> page_;
};

void BM_LongProfileOpenEditorPause(benchmark::State& state) {
  measurePauses(state, [](std::string&) -> std::unique_ptr<PauseWork> { return std::make_unique<OpenEditor>(); });
}

// Where the keys go in the long text.
enum class TypedAt { start = 0, middle = 1, end = 2 };

// The editor page holding the long profile, focused, with the cursor where
// `at` says (placed before the measure, as a user would have it).
std::unique_ptr<EditorPage> focusedEditor(TypedAt at, int& position) {
  auto page = openEditor(QString::fromUtf8(profileBytes()));
  editor_runtime::CodeEditor* editor = page->editor();
  editor->widget()->setFocus();
  const auto length = static_cast<int>(profileBytes().size());
  switch (at) {
    case TypedAt::start:
      position = editor->selection().first;
      return page;
    case TypedAt::middle:
      position = length / 2;
      break;
    case TypedAt::end:
      position = length;
      break;
  }
  editor->setSelection(position, position);
  return page;
}

// Keystrokes in the editor holding a long profile: each arrives as the window
// gets it, a little after the one before. With "returns", every other one
// starts a new line (which adds to the editor's tables of lines).
class Keystrokes final : public PauseWork {
 public:
  Keystrokes(int keystrokes, bool returns, TypedAt at)
      : page_(focusedEditor(at, at_)), keystrokes_(keystrokes), returns_(returns) {}
  void start() override {
    QWidget* target = page_->editor()->widget();
    for (int i = 0; i < keystrokes_; ++i) {
      const Qt::Key key = returns_ && i % 2 == 1 ? Qt::Key_Return : Qt::Key_A;
      QTimer::singleShot(std::chrono::milliseconds(20 * i), target, [this, target, key] {
        QTest::keyClick(target, key);
        ++typed_;
      });
    }
  }
  [[nodiscard]] bool ended() const override { return typed_ == keystrokes_; }
  std::optional<std::string> missing() override {
    QString keys;
    for (int i = 0; i < keystrokes_; ++i) keys += returns_ && i % 2 == 1 ? QLatin1Char('\n') : QLatin1Char('a');
    QString expected = QString::fromUtf8(profileBytes());
    expected.insert(at_, keys);
    if (page_->editor()->text() != expected) return "the editor does not hold the profile with the keys typed where typed";
    if (!page_->isChanged()) return "the editor does not count the typed text as a change";
    return std::nullopt;
  }

 private:
  int at_ = 0;
  std::unique_ptr<EditorPage> page_;
  int keystrokes_;
  bool returns_;
  int typed_ = 0;
};

void BM_LongProfileKeystrokesPause(benchmark::State& state) {
  const int keystrokes = static_cast<int>(state.range(0));
  const bool returns = state.range(1) != 0;
  const auto at = static_cast<TypedAt>(state.range(2));
  measurePauses(state, [keystrokes, returns, at](std::string&) -> std::unique_ptr<PauseWork> {
    return std::make_unique<Keystrokes>(keystrokes, returns, at);
  });
}

// One key chord in the editor holding the long profile, the cursor at its
// start: Ctrl+End (the view and the cursor go to the end of the text) or,
// after a key typed at the end before the measure, Ctrl+Z (the key undone).
class Chord final : public PauseWork {
 public:
  explicit Chord(bool undo) : page_(focusedEditor(undo ? TypedAt::end : TypedAt::start, at_)), undo_(undo) {
    if (undo_) QTest::keyClick(page_->editor()->widget(), Qt::Key_B);
  }
  void start() override {
    QTest::keyClick(page_->editor()->widget(), undo_ ? Qt::Key_Z : Qt::Key_End, Qt::ControlModifier);
    pressed_ = true;
  }
  [[nodiscard]] bool ended() const override { return pressed_; }
  std::optional<std::string> missing() override {
    editor_runtime::CodeEditor* editor = page_->editor();
    const QString text = editor->text();
    if (text != QString::fromUtf8(profileBytes()))
      return undo_ ? "the undo did not give the profile back" : "Ctrl+End changed the text";
    if (undo_ && page_->isChanged()) return "the editor counts the text undone back to the profile as a change";
    const auto cursor = editor->selection();
    if (cursor.first != text.size() || cursor.second != text.size()) return "the cursor is not at the end of the text";
    // The end is in view: the cursor's place lies inside the editor.
    if (!editor->widget()->rect().contains(editor->selectionEndRect().topLeft()))
      return "the end of the text is not in view";
    return std::nullopt;
  }

 private:
  int at_ = 0;
  std::unique_ptr<EditorPage> page_;
  bool undo_;
  bool pressed_ = false;
};

void BM_LongProfileCtrlEndPause(benchmark::State& state) {
  measurePauses(state, [](std::string&) -> std::unique_ptr<PauseWork> { return std::make_unique<Chord>(false); });
}

void BM_LongProfileUndoPause(benchmark::State& state) {
  measurePauses(state, [](std::string&) -> std::unique_ptr<PauseWork> { return std::make_unique<Chord>(true); });
}

// Searching the editor holding the long profile, its find panel open with
// the keyboard in the find field (as the menu's Search leaves it): a query
// typed key by key, each arriving as the window gets it, a little after the
// one before, then, once the panel counts the query's matches, Enter twice
// (the next match, and the one after).
class FindInLongText final : public PauseWork {
 public:
  FindInLongText() : page_(openEditor(QString::fromUtf8(profileBytes()))) {
    expected_ = findMatches(QString::fromUtf8(profileBytes()), kQuery, false, false);
    page_->findController()->open();
    runUntil([] { return true; }, 0ms);
    field()->setFocus();
  }
  void start() override {
    for (qsizetype i = 0; i < kQuery.size(); ++i) {
      const QChar key = kQuery.at(i);
      QTimer::singleShot(std::chrono::milliseconds(20 * i), field(), [this, key] {
        QTest::keyClick(field(), key.toLatin1());
        ++typed_;
      });
    }
    // Enter once the panel counts the whole query's matches, then again.
    watch_.setInterval(kEndCheck);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      if (typed_ < kQuery.size() || shown() != counted(1)) return;
      watch_.stop();
      QTest::keyClick(field(), Qt::Key_Return);
      QTimer::singleShot(20ms, field(), [this] {
        QTest::keyClick(field(), Qt::Key_Return);
        entered_ = true;
      });
    });
    watch_.start();
  }
  [[nodiscard]] bool ended() const override { return entered_ && shown() == counted(3); }
  std::optional<std::string> missing() override {
    if (expected_.size() < 3) return "the profile holds fewer than three matches of the query";
    if (page_->findPanel()->field()->text() != kQuery) return "the find field does not hold the query typed";
    if (shown() != counted(3)) return "the panel does not count the query's matches, at the third";
    // The third match is selected in the editor.
    const TextMatch third = expected_[2];
    const auto selected = page_->editor()->selection();
    if (selected != std::make_pair(third.start, third.start + third.length)) return "the third match is not selected";
    return std::nullopt;
  }

 private:
  // Names of about a hundred of the profile's proxies, in both of its lists;
  // its first key alone is in most of its lines.
  inline static const QString kQuery = QStringLiteral("proxy 99");

  [[nodiscard]] QPlainTextEdit* field() const { return page_->findPanel()->field()->editor(); }
  [[nodiscard]] QString shown() const { return page_->findPanel()->resultLabel()->text(); }
  [[nodiscard]] QString counted(int current) const {
    return QStringLiteral("%1/%2").arg(current).arg(expected_.size());
  }

  std::unique_ptr<EditorPage> page_;
  std::vector<TextMatch> expected_;
  QTimer watch_;
  qsizetype typed_ = 0;
  bool entered_ = false;
};

void BM_LongProfileFindPause(benchmark::State& state) {
  measurePauses(state, [](std::string&) -> std::unique_ptr<PauseWork> { return std::make_unique<FindInLongText>(); });
}

// A controller that saves the settings into a store of its own home (no
// kernel: saving needs none).
class SettingsClient {
 public:
  SettingsClient() : home_(qgetenv("HOME")) {
    qputenv("HOME", dir_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    globalState().useDefaults();
    replaceSettings(Config::freshInstall());
    service_ = std::make_unique<CoreService>(CoreService::Options{});
    core_ = std::make_unique<CoreController>(*service_);
    store_ = std::make_unique<Preferences>(path());
    AppControllerOptions options;
    options.core = core_.get();
    options.preferences = store_.get();
    controller_ = std::make_unique<AppController>(std::move(options));
  }
  ~SettingsClient() {
    controller_.reset();
    store_.reset();
    globalState().useDefaults();
    replaceSettings(Config::freshInstall());
    qputenv("HOME", home_);
  }
  SettingsClient(const SettingsClient&) = delete;
  SettingsClient& operator=(const SettingsClient&) = delete;

  [[nodiscard]] AppController& controller() { return *controller_; }
  [[nodiscard]] QString path() const { return dir_.filePath(QStringLiteral("prefs.json")); }
  // The settings the file holds, read by a store of its own.
  [[nodiscard]] std::optional<Config> stored() const { return Preferences(path()).getConfig(); }

 private:
  QTemporaryDir dir_;
  QByteArray home_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> core_;
  std::unique_ptr<Preferences> store_;
  std::unique_ptr<AppController> controller_;
};

const QString kLongScriptLabel = QStringLiteral("long");

// The long script stored in `scripts`, if any.
std::optional<Script> longScriptIn(const std::vector<Script>& scripts) {
  const auto it = std::find_if(scripts.begin(), scripts.end(), [](const Script& s) { return s.label == kLongScriptLabel; });
  if (it == scripts.end()) return std::nullopt;
  return *it;
}

// Saving a long script from its editor: the save pressed after a key typed
// at the end, until the settings carrying the script are in the store (the
// page's save and the store's write, as the scripts page and the settings'
// listener run them).
class SaveLongScript final : public PauseWork {
 public:
  SaveLongScript() : text_(QString::fromUtf8(profileBytes())) {
    const Script script = Script::create(kLongScriptLabel, QStringLiteral("const a = 1;\n"));
    scriptsProvider().setScript(script);
    page_ = std::make_unique<EditorPage>(EditorPage::Options{
        .title = kLongScriptLabel,
        .content = text_,
        .languages = {Language::javaScript},
        .onSave = [this, script](QWidget*, const QString&, const QString& text) {
          Script saved = script;
          saved.content = text;
          scriptsProvider().setScript(saved);
          saving_.emplace(client_.controller().savePreferences());
        },
    });
    page_->resize(900, 640);
    page_->show();
    runUntil([this] { return page_->opened().isFinished(); });
    page_->editor()->widget()->setFocus();
    const auto length = static_cast<int>(text_.size());
    page_->editor()->setSelection(length, length);
    QTest::keyClick(page_->editor()->widget(), Qt::Key_A);
    text_ += QLatin1Char('a');
  }
  void start() override { pressed_.emplace(page_->save()); }
  [[nodiscard]] bool ended() const override { return saving_ && saving_->isReady(); }
  std::optional<std::string> missing() override {
    const auto stored = client_.stored();
    const auto script = stored ? longScriptIn(stored->scripts) : std::nullopt;
    if (!script || script->content != text_) return "the store does not hold the script as typed";
    return std::nullopt;
  }

 private:
  SettingsClient client_;
  QString text_;
  std::unique_ptr<EditorPage> page_;
  std::optional<QCoro::Task<>> pressed_;
  std::optional<QCoro::Task<>> saving_;
};

void BM_LongScriptSavePause(benchmark::State& state) {
  measurePauses(state, [](std::string&) -> std::unique_ptr<PauseWork> { return std::make_unique<SaveLongScript>(); });
}

// A setting changed (the mixed port) and the settings saved, as the
// settings' listener saves them, with a long script stored before the measure
// or, for the baseline, none.
class ChangeSetting final : public PauseWork {
 public:
  explicit ChangeSetting(bool longScript) : longScript_(longScript) {
    if (longScript_) {
      scriptsProvider().setScript(Script::create(kLongScriptLabel, QString::fromUtf8(profileBytes())));
      QCoro::waitFor(client_.controller().savePreferences());
    }
    port_ = globalState().config.patchKarvoConfig.mixedPort + 1;
  }
  void start() override {
    Config changed = globalState().config;
    changed.patchKarvoConfig.mixedPort = port_;
    replaceSettings(changed);
    saving_.emplace(client_.controller().savePreferences());
  }
  [[nodiscard]] bool ended() const override { return saving_ && saving_->isReady(); }
  std::optional<std::string> missing() override {
    const auto stored = client_.stored();
    if (!stored || stored->patchKarvoConfig.mixedPort != port_) return "the stored file does not hold the new setting";
    if (longScript_ && !longScriptIn(stored->scripts)) return "the long script went from the store";
    return std::nullopt;
  }

 private:
  SettingsClient client_;
  bool longScript_;
  int port_ = 0;
  std::optional<QCoro::Task<>> saving_;
};

void BM_SettingChangePause(benchmark::State& state) {
  const bool longScript = state.range(0) != 0;
  measurePauses(state, [longScript](std::string&) -> std::unique_ptr<PauseWork> {
    return std::make_unique<ChangeSetting>(longScript);
  });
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
class FileIntoEditor final : public PauseWork {
 public:
  explicit FileIntoEditor(const QString& path) : page_(openEditor(QStringLiteral("proxies: []\n"))) {
    auto dialogs = std::make_unique<PickLongProfile>();
    dialogs->path = path;
    picker().setDialogs(std::move(dialogs));
  }
  ~FileIntoEditor() override { picker().setDialogs(nullptr); }
  void start() override { importing_.emplace(page_->importFromFile()); }
  [[nodiscard]] bool ended() const override { return importing_ && importing_->isReady(); }
  std::optional<std::string> missing() override {
    if (page_->editor()->text() != QString::fromUtf8(profileBytes())) return "the editor does not show the file's text";
    return std::nullopt;
  }

 private:
  std::unique_ptr<EditorPage> page_;
  std::optional<QCoro::Task<>> importing_;
};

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
  measurePauses(state, [&path](std::string&) -> std::unique_ptr<PauseWork> {
    return std::make_unique<FileIntoEditor>(path);
  });
}

}  // namespace

BENCHMARK(BM_LongProfileUrlImportPause)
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
    ->ArgNames({"keystrokes", "returns", "at"})
    ->Args({12, 0, static_cast<int>(TypedAt::start)})
    ->Args({24, 1, static_cast<int>(TypedAt::start)})
    ->Args({12, 0, static_cast<int>(TypedAt::middle)})
    ->Args({12, 0, static_cast<int>(TypedAt::end)})
    ->Args({24, 1, static_cast<int>(TypedAt::end)})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileCtrlEndPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileUndoPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileFindPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongScriptSavePause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// The baseline: the same change with no long script stored.
BENCHMARK(BM_SettingChangePause)
    ->ArgNames({"longScript"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongProfileImportIntoEditorPause)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
