/*
 * Passes show, hide and exit requests to the main window and brings the window's own events back
 * into settings, rendering and hooks. ShellWindow serves the requests, while WindowManager filters
 * the events of its target widget. Each hook is tested before use, so a caller may leave it empty.
 */
#include "manager/window_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindowStateChangeEvent>

#include "cells/cell.h"
#include "common/debouncer.h"
#include "common/print.h"
#include "common/render.h"
#include "common/window.h"
#include "providers/settings_cells.h"

QCoro::Task<> ShellWindow::show() {
  // Clears the minimised bit alone, so a maximised or full-screen state survives the restore.
  if (QWidget* widget = window().widget(); widget && widget->isMinimized())
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  co_await window().show();
}

QCoro::Task<> ShellWindow::hide() {
  if (canHide()) {
    co_await window().hide();
    co_return;
  }
  render().pause();
  if (QWidget* widget = window().widget()) widget->showMinimized();
}

QCoro::Task<std::optional<bool>> ShellWindow::isVisible() {
  if (!canHide()) {
    QWidget* widget = window().widget();
    // Qt still reports a minimised widget as visible, so this case is answered before the general
    // question.
    if (widget && widget->isMinimized()) co_return false;
  }
  co_return co_await window().isVisible();
}

void ShellWindow::popToFirstRoute() {
  if (!rootNavigator_) return;
  while (rootNavigator_->canPop()) {
    const int depth = rootNavigator_->depth();
    rootNavigator_->pop();
    // A pop that leaves the depth unchanged, say at 3, ends the loop; otherwise it could spin
    // forever.
    if (rootNavigator_->depth() == depth) return;
  }
}

bool ShellWindow::isResumed() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void ShellWindow::exitProcess(int code) {
  if (exit_) {
    exit_(code);
  } else {
    QCoreApplication::exit(code);
  }
}

WindowManager::WindowManager(QWidget* target, Hooks hooks, QObject* parent)
    : QObject(parent), window_(target), hooks_(std::move(hooks)) {
  // The parameter cannot be called window as in the header: that name would hide the window()
  // function used next.
  if (target) target->installEventFilter(this);
  connect(&window(), &Window::closeRequested, this, [this] {
    if (hooks_.backOrExit) hooks_.backOrExit();
  });
  // The listener is registered as a plain pointer to this object, so the destructor must take it
  // out again.
  windowExtManager().addListener(this);
  cells::listen(this, appSettingProvider(), [this](const AppSettingProps& previous, const AppSettingProps& next) {
    if (previous.autoLaunch == next.autoLaunch || !hooks_.updateAutoLaunch) return;
    const bool wanted = next.autoLaunch;
    // The hook is copied into the delayed call, which therefore does not touch this object and may
    // run after it is gone.
    auto update = hooks_.updateAutoLaunch;
    debouncer().call(FunctionTag::autoLaunch, [update, wanted] { update(wanted); });
  });
}

WindowManager::~WindowManager() { windowExtManager().removeListener(this); }

void WindowManager::onShouldTerminate() {
  if (hooks_.exit) hooks_.exit();
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Move: {
      // For a top-level window pos() includes the frame, while size() below leaves it out.
      const QPoint at = window_->pos();
      windowSettingProvider().update([at](WindowProps props) {
        props.left = at.x();
        props.top = at.y();
        return props;
      });
      break;
    }
    case QEvent::Resize: {
      const QSize size = window_->size();
      windowSettingProvider().update([size](WindowProps props) {
        props.width = size.width();
        props.height = size.height();
        return props;
      });
      break;
    }
    case QEvent::WindowStateChange: {
      const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
      const auto now = window_->windowState();
      // Old and new state are compared so that only crossing into or out of minimised counts;
      // going from normal to maximised does nothing here.
      if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized)) {
        if (hooks_.savePreferencesDebounce) hooks_.savePreferencesDebounce();
        commonPrint().log(QStringLiteral("minimize"));
        render().pause();
      } else if (!(now & Qt::WindowMinimized) && (old & Qt::WindowMinimized)) {
        commonPrint().log(QStringLiteral("restore"));
        render().resume();
      }
      break;
    }
    case QEvent::WindowActivate:
      commonPrint().log(QStringLiteral("focus"));
      render().resume();
      break;
    default:
      break;
  }
  // The base filter returns false, so the window still handles the events observed above.
  return QObject::eventFilter(watched, event);
}
