#pragma once

// Everything between the client and the running kernel program: the loopback
// server socket the kernel connects to, the one live connection, the requests
// waiting for their results, and the kernel's start and shutdown.
//
// The server socket binds to 127.0.0.1 on a port the system picks, without
// address sharing. A connection is accepted only while a kernel start is
// awaited, never in place of a live connection, and, for a kernel started here,
// only from that process.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/completer.h"
#include "core/event_manager.h"
#include "core/helper_service_client.h"
#include "core/interface.h"
#include "core/kernel_connection.h"

// The crash event's message when the kernel's connection ends: the bridge's own
// words, not the kernel's; it goes to the log, the user is told by the proxy's state.
inline constexpr char kSocketDoneEvent[] = "socket done";

class CoreService : public QObject, public CoreHandlerInterface {
  Q_OBJECT

 public:
  struct Options {
    // The kernel program; empty means `appPath().corePath()`.
    QString corePath;
    CoreTimeouts timeouts;
    // Lines longer than this are dropped.
    std::size_t maxLineBytes = LineDecoder::kDefaultMaxLineBytes;
    // Not owned; nullptr means the process-wide ones.
    HelperServiceClient* helper = nullptr;
    CoreEventManager* events = nullptr;
    // Puts the server socket into the listening state (tests); empty means
    // `listenExclusively`.
    std::function<bool(QTcpServer&)> listen;
  };

  explicit CoreService(Options options);
  ~CoreService() override;

  // ---- CoreHandlerInterface ----
  [[nodiscard]] QCoro::Task<QString> preload() override;
  QCoro::Task<bool> shutdown() override;
  QCoro::Task<bool> destroy() override;
  // The kernel process started here, and one still being stopped, killed now.
  void killKernel() override;
  [[nodiscard]] bool isCompleted() const override { return connection_.isCompleted(); }
  [[nodiscard]] bool connectionLive() const override { return connection_.isCompleted() && !connectionEnded_; }
  [[nodiscard]] const CoreTimeouts& timeouts() const override { return options_.timeouts; }
  [[nodiscard]] QCoro::Task<std::optional<ActionResult>> invoke(
      ActionMethod method, Json data, std::optional<std::chrono::milliseconds> timeout) override;
  [[nodiscard]] QCoro::Task<bool> waitForConnection(std::chrono::milliseconds limit) override;
  [[nodiscard]] bool awaitsKernel() const override { return starting_ || awaitingStart_ || !kernelGone_; }

  // Starts the kernel program (through the helper service when the system allows
  // it, otherwise directly) and, for a direct start, waits until it connects.
  // Throws CoreStartError when the program cannot be started, exits before
  // connecting or does not connect within the limit, and CoreFatalError when
  // the server socket could not be bound (no kernel can ever connect). One start runs at a time;
  // a second call waits for the first to end. A kernel the helper service
  // started is accepted only within the same limit.
  QCoro::Task<> start();
  // The port of the bound server socket (waits for the bind); 0 when it could not be bound.
  [[nodiscard]] QCoro::Task<quint16> serverPort();
  // Dispatches one result: completes its request, or passes an event on.
  void handleResult(ActionResult result);

  // Number of requests in the pending table: those waiting, and those that timed
  // out, for a short grace time.
  [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }
  // The process id of a kernel started here, 0 when none is held.
  [[nodiscard]] qint64 kernelProcessId() const;

 Q_SIGNALS:
  // A connection was refused; `reason` says why.
  void connectionRefused(const QString& reason);
  void connectionAttached();
  // A connection was attached or the bridge closed: whoever waits for a
  // connection stops waiting.
  void connectionWaitEnded();

 private:
  // Where a request's result lands, shared by its entry and the request waiting
  // for it. No result means none came. Completing it queues the waiting request;
  // one posted call resumes all requests completed since, in order.
  struct Reply {
    bool done = false;
    std::optional<ActionResult> result;
    // The suspended request, while it waits.
    std::coroutine_handle<> waiter;
  };
  struct ReadyReplies {
    std::vector<std::shared_ptr<Reply>> replies;
    bool posted = false;
  };
  // Waits in the request's own frame: no timer, signal or extra coroutine.
  class ReplyAwaiter {
   public:
    explicit ReplyAwaiter(std::shared_ptr<Reply> reply) : reply_(std::move(reply)) {}
    ReplyAwaiter(const ReplyAwaiter& other) : reply_(other.reply_) {}
    ReplyAwaiter& operator=(const ReplyAwaiter&) = delete;
    // A request whose frame is destroyed while it waits is never resumed.
    ~ReplyAwaiter() {
      if (suspended_) reply_->waiter = {};
    }
    [[nodiscard]] bool await_ready() const noexcept { return reply_->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept {
      reply_->waiter = waiter;
      suspended_ = true;
    }
    std::optional<ActionResult> await_resume() {
      suspended_ = false;
      return std::move(reply_->result);
    }

   private:
    std::shared_ptr<Reply> reply_;
    // This copy is the one the request waits in.
    bool suspended_ = false;
  };
  // A request waiting for its result.
  struct Pending {
    std::shared_ptr<Reply> reply;
    std::chrono::steady_clock::time_point deadline;
    // Ended by its limit; kept a little longer, so that a late result finds it
    // and is dropped quietly.
    bool timedOut = false;
  };
  // Completes `reply` unless it was completed before (then false).
  bool completeReply(const std::shared_ptr<Reply>& reply, std::optional<ActionResult> result);

  QCoro::Task<> initServer();
  QCoro::Task<> startOnce();
  void endStartTurn();
  // Ends the wait for a kernel the helper service started once its limit passed.
  QCoro::Task<> closeHelperStart(Completer<QString> outcome);
  bool bindOnce();
  void acceptPending();
  void attachSocket(QTcpSocket* socket);
  // Why `socket` may not become the kernel connection, or empty when it may.
  QString refusalReason(QTcpSocket* socket) const;
  void destroySocket();
  void clearCompleter();
  // Ends the requests whose limit has passed and arms the timer for the next limit.
  void expireRequests();
  void armDeadline(std::chrono::steady_clock::time_point deadline);
  void handleInvokeCrashEvent();
  void sendMessage(std::string line, const QString& id);
  // Writes the request line on the live connection; a request that cannot be
  // sent ends at once.
  void writeRequest(std::string line, const QString& id);
  // The pending entries in the order of their ids.
  [[nodiscard]] std::vector<Pending*> pendingInIdOrder();
  void startDirect(const QString& arg);
  // Stops the held kernel; the process while it is still ending.
  QPointer<QProcess> stopProcess();
  void failStart(const QString& message);
  [[nodiscard]] QString corePath() const;
  [[nodiscard]] HelperServiceClient& helper() const;
  [[nodiscard]] CoreEventManager& events() const;

  Options options_;
  QTcpServer server_;
  Completer<quint16> serverReady_;
  // Why the server socket could not be bound; empty while it is or may still be.
  QString bindFailure_;
  // Completed when a connection is attached; replaced when it is dropped.
  Completer<bool> connection_;
  QPointer<KernelConnection> attached_;
  std::unordered_map<QString, Pending> pending_;
  std::shared_ptr<ReadyReplies> ready_ = std::make_shared<ReadyReplies>();
  // One timer for the limits of all pending requests, armed for the earliest
  // one while any request waits.
  QTimer deadlines_;
  std::chrono::steady_clock::time_point armedFor_;

  QPointer<QProcess> process_;
  QStringDecoder errorDecoder_{QStringDecoder::Utf8};
  // Open while a start waits for its kernel: "" when connected, else why it failed.
  bool awaitingStart_ = false;
  Completer<QString> startOutcome_;
  // A start is running; later ones wait for `startEnded_`.
  bool starting_ = false;
  Completer<void> startEnded_;
  bool destroyed_ = false;
  // A kernel connection ended, was shut down, or a start ended without one;
  // until the next start, no kernel will connect.
  bool kernelGone_ = false;
  // The attached connection ended; it stays attached until it is shut down.
  bool connectionEnded_ = false;
};

CoreService& coreService();
