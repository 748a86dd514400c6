#include "common/print.h"

#include "base/url_safety.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

CommonPrint& commonPrint() {
  static CommonPrint instance;
  return instance;
}

void CommonPrint::log(const QString& text, LogLevel level) {
  // Subscription and panel URLs carry tokens: no line keeps them.
  const auto line = QString::fromLatin1(kPrefix) + redactUrls(text);
  // qInfo is kept in release builds and is line-buffered by the message handler,
  // so bursts are not lost.
  qInfo().noquote() << line;

  auto* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    deliver(line, level);
    return;
  }
  // A worker thread: the sink belongs to the main thread.
  QMetaObject::invokeMethod(
      app, [this, line, level] { deliver(line, level); }, Qt::QueuedConnection);
}

void CommonPrint::setSink(Sink sink) { sink_ = std::move(sink); }

void CommonPrint::deliver(const QString& line, LogLevel level) {
  if (sink_) sink_(line, level);
}
