#pragma once

#include <QNetworkReply>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "common/with_timeout.h"

// Waits until `reply` has finished, or is destroyed unfinished. In place of
// qCoro(reply).waitForFinished(), whose awaiter QCoro 0.8 resumes through a
// queued call: a reply destroyed before that call is delivered never resumes
// it, and a second "finished" is delivered into an awaiter that is gone.
inline QCoro::Task<> waitForFinished(QNetworkReply* reply) {
  if (reply == nullptr || reply->isFinished()) co_return;
  co_await waitForSignal(reply, &QNetworkReply::finished, std::chrono::milliseconds(-1));
}
