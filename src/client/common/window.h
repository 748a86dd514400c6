#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "models/setting_props.h"

// Where a window with saved geometry goes, given the displays' rectangles (each
// display's visible top-left corner extended by its size).
struct WindowPlacement {
  enum class Kind { centre, moveTo, systemDefault };
  Kind kind = Kind::systemDefault;
  QPoint position;

  bool operator==(const WindowPlacement&) const = default;
};

// The main window's ties to the desktop: start-up (single instance, URL schemes,
// geometry), show, hide and close.
class Window final : public QObject {
  Q_OBJECT
 public:
  static constexpr QSize kMinimumSize{380, 400};
  // The exit code of a start whose lock file cannot be opened.
  static constexpr int kLockUnavailableExitCode = 1;
  // The exit code of a start that found a client without a window running.
  static constexpr int kRunningHeadlessExitCode = 1;

  // Takes the single-instance lock; a start that another client holds it from
  // hands its links to that client and ends at once with code 0. A lock file
  // that cannot be opened is no other client: the start says why (log, standard
  // error, a message box where there is a screen) and ends at once with
  // kLockUnavailableExitCode; one that a client without a window holds it from
  // says so the same way and ends with kRunningHeadlessExitCode. Then serves such
  // hand-overs and sets the window up once it is attached; both are done when
  // the call returns. The task then registers the URL schemes on a worker
  // thread (throws RegistryError when the registry refuses).
  [[nodiscard]] QCoro::Task<> init(WindowProps props);

  // The main window. Its set-up (size, minimum size, frameless, no maximising,
  // position) is applied when both it and init are there. Its close button only
  // emits closeRequested; the window listener decides what happens.
  void attach(QWidget* widget);
  [[nodiscard]] QWidget* widget() const { return widget_; }

  [[nodiscard]] QCoro::Task<> show();
  [[nodiscard]] QCoro::Task<> hide();
  // Ends the process with code 0; the orderly shutdown happened before.
  [[nodiscard]] QCoro::Task<> close();
  [[nodiscard]] QCoro::Task<bool> isVisible();

  [[nodiscard]] static WindowPlacement placement(const WindowProps& props, const QList<QRectF>& displays);
  [[nodiscard]] static QPoint centred(QSize window, QRect area);

  // Tests replace the process exit.
  void setExitHandler(std::function<void(int code)> handler) { exitHandler_ = std::move(handler); }

 Q_SIGNALS:
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend Window& window();
  Window() = default;
  void setUp();
  void place();
  void exitProcess(int code, bool immediately);
  static void reportLockUnavailable(const QString& reason);
  static void reportRunningHeadless();

  WindowProps props_;
  bool initialised_ = false;
  QPointer<QWidget> widget_;
  std::function<void(int)> exitHandler_;
};

Window& window();
