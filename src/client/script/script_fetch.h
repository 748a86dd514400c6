#pragma once

// The `fetch` of user scripts: a script's worker thread hands each request to
// the thread that started the evaluation, which carries it out with the
// client's HTTP client (its proxy rule included) and hands the answer back.

#include <QObject>
#include <memory>
#include <string>

#include "script/script_engine.h"

class QNetworkAccessManager;

class ScriptFetchBridge : public QObject {
  Q_OBJECT

 public:
  // Lives on the calling thread, which must run an event loop while the
  // evaluation waits for an answer.
  ScriptFetchBridge();
  ~ScriptFetchBridge() override;

  // The function for the worker thread; valid while this bridge lives.
  [[nodiscard]] FetchFunction fetchFunction();

 private:
  struct Pending;
  void start(const FetchRequest& request, std::chrono::milliseconds limit, const std::shared_ptr<Pending>& pending);

  std::unique_ptr<QNetworkAccessManager> client_;
  // What fetch throws, in the user's language; made here, read on the script's thread.
  const std::string notHttpText_;
  const std::string timedOutText_;
};
