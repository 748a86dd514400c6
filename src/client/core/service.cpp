#include "core/service.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/app_path.h"
#include "common/detached.h"
#include "common/print.h"
#include "l10n/reason_texts.h"
#include "common/retry.h"
#include "common/with_timeout.h"
#include "core/errors.h"
#include "core/exclusive_listen.h"
#include "core/peer_check.h"
#include "core/request_line.h"

namespace {

constexpr std::chrono::milliseconds kKillAfterTerminate{2'000};
// How long a shutdown waits for a killed kernel to be gone.
constexpr std::chrono::milliseconds kKillWait{1'000};

void logWarning(const QString& text) { commonPrint().log(text, LogLevel::warning); }

QString seconds(std::chrono::milliseconds value) {
  return QString::number(static_cast<double>(value.count()) / 1000.0);
}

// Why the kernel socket could not be bound, in the client's words.
QString bindCause(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::AddressInUseError:
      return reason_texts::addressInUse();
    case QAbstractSocket::SocketAccessError:
      return reason_texts::notAllowedBySystem();
    case QAbstractSocket::UnknownSocketError:
      return reason_texts::noReasonGiven();
    default:
      return reason_texts::socketError(static_cast<int>(error));
  }
}

// The platform's ordinary termination: a signal on Linux, process termination on
// Windows (a console program ignores a close request there).
void terminateKernel(QProcess& process) {
#ifdef Q_OS_WIN
  process.kill();
#else
  process.terminate();
#endif
}

}  // namespace

CoreService& coreService() {
  static CoreService instance(CoreService::Options{});
  return instance;
}

CoreService::CoreService(Options options) : options_(std::move(options)) {
  connect(&server_, &QTcpServer::newConnection, this, &CoreService::acceptPending);
  deadlines_.setSingleShot(true);
  connect(&deadlines_, &QTimer::timeout, this, &CoreService::expireRequests);
  runDetached(initServer(), QStringLiteral("Binding the kernel socket"));
}

CoreService::~CoreService() {
  // Coroutines resumed below must not come back into this object.
  *alive_ = false;
  destroyed_ = true;
  if (attached_) {
    // No "socket done" from a bridge that is going away.
    delete attached_.data();
  }
  clearCompleter();
  startOutcome_.complete(QStringLiteral("the kernel bridge was destroyed"));
  startEnded_.complete();
  // Whoever still waits for the socket or a connection stops waiting.
  serverReady_.complete(0);
  connection_.complete(false);
  Q_EMIT connectionWaitEnded();
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1'000);
  }
}

QString CoreService::corePath() const {
  return options_.corePath.isEmpty() ? appPath().corePath() : options_.corePath;
}

HelperServiceClient& CoreService::helper() const {
  return options_.helper ? *options_.helper : helperServiceClient();
}

CoreEventManager& CoreService::events() const {
  return options_.events ? *options_.events : coreEventManager();
}

qint64 CoreService::kernelProcessId() const { return process_ ? process_->processId() : 0; }

// ---- Server socket ----

bool CoreService::bindOnce() {
  if (server_.isListening()) return true;
  return options_.listen ? options_.listen(server_) : listenExclusively(server_);
}

QCoro::Task<> CoreService::initServer() {
  const auto alive = alive_;
  // Lambdas are made outside `co_await` expressions (GCC 12 destroys such temporaries twice).
  auto attempts = retry([](bool ok) { return !ok; },
                        [this, alive]() -> QCoro::Task<bool> { co_return *alive && bindOnce(); },
                        options_.timeouts.bindRetry);
  const bool bound = co_await attempts;
  if (!*alive) co_return;
  if (!bound) {
    // No kernel can ever connect: every start fails with this, and the client
    // that awaits one tells it and ends (never as a success).
    bindFailure_ = reason_texts::kernelSocketNotBound(bindCause(server_.serverError()));
    commonPrint().log(bindFailure_ + QStringLiteral(" (") + server_.errorString() + QStringLiteral(")"), LogLevel::error);
    serverReady_.complete(0);
    co_return;
  }
  serverReady_.complete(server_.serverPort());
}

QCoro::Task<quint16> CoreService::serverPort() { co_return co_await serverReady_.future(); }

void CoreService::acceptPending() {
  while (server_.hasPendingConnections()) attachSocket(server_.nextPendingConnection());
}

QString CoreService::refusalReason(QTcpSocket* socket) const {
  if (destroyed_) return QStringLiteral("the kernel bridge is closed");
  if (attached_ && attached_->isOpen()) return QStringLiteral("a kernel connection is already attached");
  if (!awaitingStart_) return QStringLiteral("no kernel start is awaited");
  if (!socket->peerAddress().isLoopback()) return QStringLiteral("the peer is not on this machine");
  const qint64 pid = kernelProcessId();
  // A kernel started here must be that process; one started by the helper
  // service must at least be the kernel program beside the client.
  const PeerOwner owner = pid > 0 ? loopbackPeerOwner(socket->peerPort(), server_.serverPort(), pid)
                                  : loopbackPeerImage(socket->peerPort(), server_.serverPort(), corePath());
  switch (owner) {
    case PeerOwner::matches: break;
    case PeerOwner::differs:
      return pid > 0 ? QStringLiteral("the peer is not the kernel started by the client")
                     : QStringLiteral("the peer is not the kernel program beside the client");
    case PeerOwner::unknown:
      logWarning(QStringLiteral("The owner of the kernel connection cannot be checked here"));
      break;
  }
  return {};
}

void CoreService::attachSocket(QTcpSocket* socket) {
  if (!socket) return;
  const QString reason = refusalReason(socket);
  if (!reason.isEmpty()) {
    logWarning(QStringLiteral("Refused a kernel connection from port %1: %2").arg(socket->peerPort()).arg(reason));
    socket->abort();
    socket->deleteLater();
    Q_EMIT connectionRefused(reason);
    return;
  }
  // A connection that already ended is let go now.
  destroySocket();
  const auto alive = alive_;
  KernelConnection::Handlers handlers;
  handlers.onResult = [this, alive](ActionResult&& result) {
    if (*alive) handleResult(std::move(result));
  };
  handlers.onEnded = [this, alive] {
    if (*alive) handleInvokeCrashEvent();
  };
  attached_ = new KernelConnection(socket, std::move(handlers), options_.maxLineBytes, this);
  connectionEnded_ = false;
  awaitingStart_ = false;
  connection_.complete(true);
  startOutcome_.complete(QString());
  Q_EMIT connectionAttached();
  Q_EMIT connectionWaitEnded();
}

void CoreService::destroySocket() {
  if (!connection_.isCompleted()) return;
  QPointer<KernelConnection> old = attached_;
  attached_ = nullptr;
  connection_ = Completer<bool>();
  if (old) {
    old->close();
    old->deleteLater();
  }
}

std::vector<CoreService::Pending*> CoreService::pendingInIdOrder() {
  std::vector<std::pair<const QString, Pending>*> entries;
  entries.reserve(pending_.size());
  for (auto& entry : pending_) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  std::vector<Pending*> ordered;
  ordered.reserve(entries.size());
  for (auto* entry : entries) ordered.push_back(&entry->second);
  return ordered;
}

void CoreService::clearCompleter() {
  for (Pending* entry : pendingInIdOrder()) completeReply(entry->reply, std::nullopt);
}

bool CoreService::completeReply(const std::shared_ptr<Reply>& reply, std::optional<ActionResult> result) {
  if (reply->done) return false;
  reply->done = true;
  reply->result = std::move(result);
  ready_->replies.push_back(reply);
  if (ready_->posted) return true;
  ready_->posted = true;
  // Resumed from the event loop, never inside the caller; the queue outlives
  // this bridge, so requests completed by its destruction still end.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [ready = ready_] {
        ready->posted = false;
        const auto replies = std::exchange(ready->replies, {});
        for (const auto& entry : replies)
          if (const auto waiter = std::exchange(entry->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
  return true;
}

void CoreService::expireRequests() {
  const auto now = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> next;
  for (Pending* entry : pendingInIdOrder()) {
    if (entry->timedOut || entry->reply->done) continue;
    if (entry->deadline <= now) {
      entry->timedOut = true;
      completeReply(entry->reply, std::nullopt);
    } else if (!next || entry->deadline < *next) {
      next = entry->deadline;
    }
  }
  if (next) armDeadline(*next);
}

void CoreService::armDeadline(std::chrono::steady_clock::time_point deadline) {
  if (deadlines_.isActive() && armedFor_ <= deadline) return;
  armedFor_ = deadline;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  deadlines_.start(std::max(left, std::chrono::milliseconds(0)));
}

void CoreService::handleInvokeCrashEvent() {
  kernelGone_ = true;
  connectionEnded_ = true;
  // Requests the ended connection carried get no answer: they end now, not at their limit.
  clearCompleter();
  events().sendEvent(CoreEvent{CoreEventType::crash, kSocketDoneEvent});
}

// ---- Requests ----

QCoro::Task<bool> CoreService::waitForConnection(std::chrono::milliseconds limit) {
  if (connection_.isCompleted()) co_return true;
  if (destroyed_) co_return false;
  const auto alive = alive_;
  co_await waitForSignal(this, &CoreService::connectionWaitEnded, limit);
  co_return *alive && connection_.isCompleted();
}

QCoro::Task<std::optional<ActionResult>> CoreService::invoke(
    ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout) {
  // The request's limit joins the one timer of all limits rather than a timer of its own.
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(options_.timeouts.request);
  const auto reply = std::make_shared<Reply>();
  QString id = Action::newId(method);
  while (!pending_.try_emplace(id, Pending{reply, deadline}).second) id = Action::newId(method);
  armDeadline(deadline);
  sendMessage(requestLine(method, data, id), id);

  const auto alive = alive_;
  std::optional<ActionResult> result = co_await ReplyAwaiter(reply);
  if (!*alive) co_return std::nullopt;
  const auto it = pending_.find(id);
  if (it != pending_.end() && it->second.timedOut) {
    // The entry stays a little longer, so a late result finds it and is dropped quietly.
    QTimer::singleShot(options_.timeouts.dropGrace, this, [this, alive, id] {
      if (*alive) pending_.erase(id);
    });
  } else if (it != pending_.end()) {
    // The limits' timer stays armed: when it fires with nothing due it only
    // arms itself for the next limit, which costs less than stopping and
    // starting it for every request.
    pending_.erase(it);
  }
  // Only this request waits for the entry, so its result is moved out.
  co_return result;
}

void CoreService::sendMessage(std::string line, const QString& id) {
  if (connection_.isCompleted()) {
    writeRequest(std::move(line), id);
    return;
  }
  std::function<void()> write = [this, line = std::move(line), id]() mutable { writeRequest(std::move(line), id); };
  runDetached([](Completer<bool> connection, std::shared_ptr<bool> alive, std::function<void()> send) -> QCoro::Task<> {
    co_await connection.future();
    if (*alive) send();
  }(connection_, alive_, std::move(write)),
              QStringLiteral("Sending ") + id);
}

void CoreService::writeRequest(std::string line, const QString& id) {
  // A request that alone awaits its result leaves at once; one made while
  // others are out joins the lines of this turn, which leave together.
  const bool alone = pending_.size() == 1;
  if (attached_ && attached_->writeLine(std::move(line), alone)) return;
  // The connection is gone: the request cannot be answered, so it ends now
  // instead of at its time limit.
  logWarning(QStringLiteral("Could not send ") + id + QStringLiteral(": the kernel connection is closed"));
  if (const auto it = pending_.find(id); it != pending_.end()) completeReply(it->second.reply, std::nullopt);
}

void CoreService::handleResult(ActionResult result) {
  if (result.isEvent()) {
    if (!result.data.is_object()) {
      logWarning(QStringLiteral("Dropped a kernel line: the event data is not an object"));
      return;
    }
    CoreEvent event;
    try {
      event = CoreEvent::fromJson(result.data);
    } catch (const JsonReadError& e) {
      logWarning(QStringLiteral("Dropped a kernel line: ") + QString::fromUtf8(e.what()));
      return;
    }
    events().sendEvent(std::move(event));
    return;
  }
  // A result without id matches nothing; one for an unknown id changes nothing.
  if (!result.id) return;
  const auto it = pending_.find(*result.id);
  // A result after the request's limit is dropped quietly.
  if (it == pending_.end() || it->second.timedOut) return;
  const QString id = *result.id;
  if (!completeReply(it->second.reply, std::move(result)))
    logWarning(QStringLiteral("Dropped a kernel line: a second result for ") + id);
}

// ---- Kernel start and shutdown ----

QCoro::Task<QString> CoreService::preload() {
  const auto alive = alive_;
  co_await serverReady_.future();
  if (!*alive) co_return QString();
  if (!bindFailure_.isEmpty()) throw CoreFatalError(bindFailure_);
  co_await start();
  co_return QString();
}

QCoro::Task<> CoreService::start() {
  const auto alive = alive_;
  // One start at a time: a later start waits until the earlier one has ended, so
  // nothing it sets up is stopped by the earlier one.
  while (starting_) {
    co_await startEnded_.future();
    if (!*alive) co_return;
  }
  starting_ = true;
  startEnded_ = Completer<void>();
  try {
    co_await startOnce();
  } catch (...) {
    if (*alive) endStartTurn();
    throw;
  }
  if (*alive) endStartTurn();
}

void CoreService::endStartTurn() {
  starting_ = false;
  // A start that failed leaves no kernel to wait for; one that worked has its connection.
  kernelGone_ = true;
  // Waiting starts resume from the event loop, never inside the ending one.
  QTimer::singleShot(0, this, [ended = startEnded_]() mutable { ended.complete(); });
}

QCoro::Task<> CoreService::startOnce() {
  const auto alive = alive_;
  // A start begins from nothing: no kernel held, no connection attached.
  if (process_ || connection_.isCompleted() || awaitingStart_) {
    co_await shutdown();
    if (!*alive) co_return;
  }
  const quint16 port = co_await serverReady_.future();
  if (!*alive) co_return;
  if (!bindFailure_.isEmpty()) throw CoreFatalError(bindFailure_);
  const QString arg = QString::number(port);

  startOutcome_ = Completer<QString>();
  const auto outcome = startOutcome_;
  awaitingStart_ = true;

  // After each wait below: a shutdown may have cancelled this start.
  const auto cancelled = [this, outcome] { return outcome.isCompleted() && !connection_.isCompleted(); };

  bool viaHelper = false;
  try {
    viaHelper = co_await helper().checkIsAdmin();
  } catch (const std::exception& e) {
    logWarning(QStringLiteral("Helper service check failed: ") + QString::fromUtf8(e.what()));
  }
  if (!*alive) co_return;
  if (cancelled()) throw CoreStartError(reason_texts::kernelStartCancelled());
  if (viaHelper) {
    bool started = false;
    try {
      started = co_await helper().startCoreByHelper(corePath(), arg);
    } catch (const std::exception& e) {
      logWarning(QStringLiteral("Helper service start failed: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive) co_return;
    if (cancelled()) throw CoreStartError(reason_texts::kernelStartCancelled());
    if (started) {
      // Its kernel is accepted only within the start's limit.
      runDetached(closeHelperStart(outcome), QStringLiteral("Waiting for the helper's kernel"));
      co_return;
    }
    // A failed or timed-out call may still have started a kernel: stop it before
    // starting one directly, so two kernels never run.
    try {
      co_await helper().stopCoreByHelper();
    } catch (const std::exception& e) {
      logWarning(QStringLiteral("Helper service stop failed: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive) co_return;
    if (cancelled()) throw CoreStartError(reason_texts::kernelStartCancelled());
  }
  if (outcome.isCompleted()) co_return;  // a kernel connected meanwhile

  startDirect(arg);
  const QPointer<QProcess> started = process_;
  const auto limit = options_.timeouts.kernelConnect;
  TimeLimit<QString> time;
  time.limit = limit;
  time.onTimeout = [limit] {
    return reason_texts::kernelDidNotConnect(seconds(limit));
  };
  const QString failure = co_await withTimeout(outcome.future(), std::move(time));
  if (!*alive) co_return;
  if (failure.isEmpty()) co_return;
  if (!outcome.isCompleted()) {
    // The kernel stayed silent: stop it, so it cannot connect after the start gave up.
    failStart(failure);
    if (started && started == process_) stopProcess();
  }
  throw CoreStartError(failure);
}

QCoro::Task<> CoreService::closeHelperStart(Completer<QString> outcome) {
  const auto alive = alive_;
  const auto limit = options_.timeouts.kernelConnect;
  TimeLimit<QString> time;
  time.limit = limit;
  time.onTimeout = [limit] {
    return reason_texts::kernelDidNotConnect(seconds(limit));
  };
  const QString failure = co_await withTimeout(outcome.future(), std::move(time));
  if (!*alive || failure.isEmpty() || outcome.isCompleted()) co_return;
  // Still this start's wait: stop accepting, and stop whatever the helper started.
  failStart(failure);
  logWarning(failure);
  co_await helper().stopCoreByHelper();
}

void CoreService::startDirect(const QString& arg) {
  auto* process = new QProcess(this);
  process->setProgram(corePath());
  process->setArguments({arg});
  process->setStandardOutputFile(QProcess::nullDevice());
  errorDecoder_ = QStringDecoder(QStringDecoder::Utf8);
  connect(process, &QProcess::readyReadStandardError, this, [this, process] {
    const QString text = errorDecoder_.decode(process->readAllStandardError());
    if (!text.isEmpty()) commonPrint().log(text, LogLevel::warning);
  });
  connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
    if (process != process_ || !awaitingStart_) return;
    failStart(status == QProcess::CrashExit ? reason_texts::kernelCrashedEarly()
                                            : reason_texts::kernelExitedEarly(exitCode));
  });
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || process != process_ || !awaitingStart_) return;
    logWarning(QStringLiteral("Cannot start the kernel program: ") + process->errorString());
    failStart(reason_texts::kernelNotStarted(process->program(), reason_texts::programMissing()));
  });
  process_ = process;
  process->start(QIODevice::ReadOnly);
}

void CoreService::failStart(const QString& message) {
  awaitingStart_ = false;
  startOutcome_.complete(message);
}

QPointer<QProcess> CoreService::stopProcess() {
  if (!process_) return nullptr;
  QPointer<QProcess> process = process_;
  process_ = nullptr;
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
    return nullptr;
  }
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  terminateKernel(*process);
  QTimer::singleShot(kKillAfterTerminate, process, [process] {
    if (process->state() != QProcess::NotRunning) process->kill();
  });
  return process;
}

QCoro::Task<bool> CoreService::shutdown() {
  const auto alive = alive_;
  kernelGone_ = true;
  destroySocket();
  clearCompleter();
  if (awaitingStart_) failStart(reason_texts::kernelStartCancelled());
  try {
    co_await helper().stopCoreByHelper();
  } catch (const std::exception& e) {
    logWarning(QStringLiteral("Helper service stop failed: ") + QString::fromUtf8(e.what()));
  }
  if (!*alive) co_return true;
  // The kernel is gone when this returns (or, at worst, killed and waited for).
  const QPointer<QProcess> stopping = stopProcess();
  if (stopping) {
    // The stopped process deletes itself once it has finished.
    Completer<void> ended;
    connect(stopping.data(), &QObject::destroyed, stopping.data(), [ended]() mutable { ended.complete(); });
    QTimer::singleShot(kKillAfterTerminate + kKillWait, [ended]() mutable { ended.complete(); });
    co_await ended.future();
  }
  co_return true;
}

void CoreService::killKernel() {
  // A process being stopped is no longer `process_`, but still a child until it ends.
  for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    if (process->state() != QProcess::NotRunning) process->kill();
  }
}

QCoro::Task<bool> CoreService::destroy() {
  const auto alive = alive_;
  co_await serverReady_.future();
  if (!*alive) co_return true;
  co_await shutdown();
  if (!*alive) co_return true;
  destroyed_ = true;
  server_.close();
  // No kernel can connect any more: requests waiting for one end now.
  Q_EMIT connectionWaitEnded();
  co_return true;
}
