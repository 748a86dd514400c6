/*
 * Ties one attached widget to the desktop from start-up to process exit. init claims the
 * single-instance lock before anything else, then takes over links, and finally registers the URL
 * schemes on a worker thread. attach and init may come in either order: `widget_` and
 * `initialised_` record what has happened, and whichever comes second runs setUp, which ends in
 * place. From attach on, eventFilter turns a close into a signal and undoes maximising, while show
 * and hide also resume and pause rendering. Process exits go through exitProcess, where an
 * installed handler takes over.
 */
#include "common/window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindowStateChangeEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "common/app_links.h"
#include "common/completer.h"
#include "common/print.h"
#include "common/protocol.h"
#include "common/render.h"
#include "common/single_instance.h"
#include "l10n/app_localizations.h"

namespace {

// A point on a rectangle's left or top edge is inside, one on its right or bottom edge outside.
bool contains(const QRectF& rect, double x, double y) {
  // The half-open edges give a point on the border between two adjoining displays to just one of
  // them.
  return x >= rect.left() && x < rect.left() + rect.width() && y >= rect.top() && y < rect.top() + rect.height();
}

QList<QRectF> displayRects() {
  QList<QRectF> rects;
  for (const auto* screen : QGuiApplication::screens())
    rects << QRectF(screen->availableGeometry().topLeft(), QSizeF(screen->size()));
  return rects;
}

}  // namespace

Window& window() {
  static Window instance;
  return instance;
}

// A saved position counts when the window's top-left or bottom-right corner lies on some display.
// With a display of 1920x1080 at the origin, a 380x400 window at (-100, 50) has its bottom-right
// corner at (280, 450) and is moved there; at (3000, 50) both corners miss and the system chooses.
WindowPlacement Window::placement(const WindowProps& props, const QList<QRectF>& displays) {
  const double left = props.left.value_or(0);
  const double top = props.top.value_or(0);
  // Unset coordinates read as 0, so a position saved as exactly (0, 0) cannot be told from none
  // and is centred too.
  if (left == 0 && top == 0) return {WindowPlacement::Kind::centre, {}};
  const double right = left + props.width;
  const double bottom = top + props.height;
  for (const auto& display : displays) {
    if (contains(display, left, top) || contains(display, right, bottom))
      return {WindowPlacement::Kind::moveTo, QPoint(qRound(left), qRound(top))};
  }
  return {WindowPlacement::Kind::systemDefault, {}};
}

QPoint Window::centred(QSize window, QRect area) {
  // A 380x400 window in a 1920x1040 area at the origin goes to (770, 320). A window larger than
  // the area gets a negative offset and sticks out on both sides.
  return {area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2};
}

Window::InstanceClaim Window::claimInstance() {
  const auto lock = singleInstanceLock().acquire();
  using Kind = SingleInstanceLock::Acquisition::Kind;
  // This case must come before the general heldElsewhere one, which would hand the links over and
  // end with code 0 and no message.
  if (lock.kind == Kind::heldElsewhere && lock.headlessHolder) {
    // No window to hand over to: the start would otherwise end unseen.
    commonPrint().log(QStringLiteral("a Norvale client without a window (--service) is running for this user; "
                                     "the window does not open"),
                      LogLevel::error);
    return {false, kRunningHeadlessExitCode, AppLocalizations::current().runningHeadless()};
  }
  if (lock.kind == Kind::heldElsewhere) {
    // The running client shows its window, with or without a link to take.
    SingleInstanceLock::forwardLinks(AppLinks::linksFromArguments(QCoreApplication::arguments()));
    return {false, 0, {}};
  }
  if (!lock) {
    commonPrint().log(QStringLiteral("the single-instance lock cannot be taken: ") + lock.error, LogLevel::error);
    return {false, kLockUnavailableExitCode, AppLocalizations::current().lockUnavailable(lock.error)};
  }
  return {};
}

QCoro::Task<> Window::showMessageBox(QString title, QString message) {
  commonPrint().log(QStringLiteral("message box: ") + title + QStringLiteral(": ") + message, LogLevel::error);
  // A message box needs a screen the user sees.
  const auto platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) co_return;
  auto* box = new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok);
  // Its one button in the user's language too (Qt's own text is English).
  box->button(QMessageBox::Ok)->setText(AppLocalizations::messageForKey(QStringLiteral("confirm")));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The lambda completes its own copy of the completer, and the coroutine resumes from the future
  // awaited below. open() returns at once, so the event loop keeps running while the box is shown.
  Completer<void> closed;
  QObject::connect(box, &QDialog::finished, box, [closed]() mutable { closed.complete(); });
  box->open();
  box->raise();
  box->activateWindow();
  co_await closed.future();
}

QCoro::Task<> Window::init(WindowProps props) {
  props_ = std::move(props);
  if (const auto claim = claimInstance(); !claim.goesOn) {
    if (!claim.message.isEmpty()) co_await showMessageBox(QStringLiteral("Norvale"), claim.message);
    exitProcess(claim.exitCode, true);
    // Reached when an exit handler is installed, since exitProcess then returns; a refused start
    // must not go on to the set-up.
    co_return;
  }
  const auto links = AppLinks::linksFromArguments(QCoreApplication::arguments());
  // The links of this start's own command line are delivered before the connection below brings in
  // those of later starts.
  for (const auto& link : links) appLinks().deliver(link);
  // UniqueConnection keeps a second init from delivering each received link twice.
  connect(&singleInstanceLock(), &SingleInstanceLock::linkReceived, &appLinks(), &AppLinks::deliver,
          Qt::UniqueConnection);
  if (!singleInstanceLock().listenForLinks())
    commonPrint().log(QStringLiteral("links of later starts cannot be received"), LogLevel::warning);

  initialised_ = true;
  if (widget_) setUp();

  // Off the main thread, so the first frame does not wait for the writes.
  static_cast<void>(Protocol::executablePath());  // computed here once; the worker reads it
  // The worker hands a failure back as an exception_ptr, and it is rethrown after the await, so
  // the caller of init sees the original exception. The first scheme that throws ends the loop,
  // and the schemes after it are not registered.
  auto registering = QtConcurrent::run([]() -> std::exception_ptr {
    try {
      for (const auto& scheme : AppLinks::schemes()) protocol().registerScheme(scheme);
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  });
  const auto failure = co_await std::move(registering);
  if (failure) std::rethrow_exception(failure);
}

void Window::attach(QWidget* widget) {
  // The old widget must lose the filter, or its events would still pass through this object.
  // Attaching null only detaches: the render target is cleared and no set-up runs.
  if (widget_) widget_->removeEventFilter(this);
  widget_ = widget;
  render().setTarget(widget);
  if (!widget) return;
  widget->installEventFilter(this);
  if (initialised_) setUp();
}

void Window::setUp() {
  auto* w = widget_.data();
  w->setWindowState(Qt::WindowNoState);
  auto flags = w->windowFlags() | Qt::Window | Qt::FramelessWindowHint;
  flags &= ~Qt::WindowMaximizeButtonHint;
  // Changing the flags hides a widget that is already visible, so this comes before show().
  w->setWindowFlags(flags);
  const auto size = WindowPropsExt::size(props_);
  w->resize(qRound(size.width()), qRound(size.height()));
  w->setMinimumSize(kMinimumSize);
  place();
}

void Window::place() {
  auto* w = widget_.data();
  // Uses the size setUp has just applied, so place must run after the resize. Without a saved
  // position the window is centred on the screen under the cursor, else on the primary one, and is
  // left alone when there is neither.
  const auto where = placement(props_, displayRects());
  switch (where.kind) {
    case WindowPlacement::Kind::centre: {
      auto* screen = QGuiApplication::screenAt(QCursor::pos());
      if (!screen) screen = QGuiApplication::primaryScreen();
      if (screen) w->move(centred(w->size(), screen->availableGeometry()));
      break;
    }
    case WindowPlacement::Kind::moveTo:
      w->move(where.position);
      break;
    case WindowPlacement::Kind::systemDefault:
      break;
  }
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    if (event->type() == QEvent::Close) {
      // The event is both ignored and filtered out, so the widget stays open until the receiver of
      // closeRequested acts.
      event->ignore();
      Q_EMIT closeRequested();
      return true;
    }
    if (event->type() == QEvent::WindowStateChange && (widget_->windowState() & Qt::WindowMaximized)) {
      // Dropping the maximise button does not stop other ways to maximise, so the state is cleared
      // here. The change this causes no longer carries the maximised bit, which ends the cycle.
      widget_->setWindowState(widget_->windowState() & ~Qt::WindowMaximized);
    }
  }
  return QObject::eventFilter(watched, event);
}

QCoro::Task<> Window::show() {
  render().resume();
  if (widget_) {
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
  }
  co_return;
}

QCoro::Task<> Window::hide() {
  render().pause();
  if (widget_) widget_->hide();
  co_return;
}

QCoro::Task<> Window::close() {
  exitProcess(0, false);
  co_return;
}

QCoro::Task<bool> Window::isVisible() {
  const bool visible = widget_ && widget_->isVisible();
  commonPrint().log(QStringLiteral("window visible check: ") + (visible ? QStringLiteral("true") : QStringLiteral("false")));
  co_return visible;
}

void Window::exitProcess(int code, bool immediately) {
  if (exitHandler_) {
    exitHandler_(code);
    return;
  }
  std::fflush(nullptr);
  // exit() has an effect only while an event loop runs; it then lets the loop return and the stack
  // unwind. Without a loop, or when the exit must be immediate, std::exit ends the process here
  // and does not return.
  if (!immediately && QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) {
    QCoreApplication::exit(code);
    return;
  }
  std::exit(code);
}
