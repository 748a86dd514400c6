#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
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

  // What taking the single-instance lock decided for this start.
  struct InstanceClaim {
    // This start holds the lock and goes on.
    bool goesOn = true;
    // Otherwise the code it ends with, and what the user is told first in a
    // message box (empty: nothing).
    int exitCode = 0;
    QString message;
  };
  // Takes the single-instance lock (again: the same answer while it is held).
  // A start that another client with a window holds it from hands its links
  // to that client and ends quietly with code 0. A lock file that cannot be
  // opened is no other client: the start is told why and ends with
  // kLockUnavailableExitCode; one that a client without a window holds it from
  // is told so and ends with kRunningHeadlessExitCode. Both are logged here.
  [[nodiscard]] InstanceClaim claimInstance();

  // Takes the single-instance lock; a start that cannot go on (claimInstance)
  // shows its message box and ends at once with its code. Then serves
  // hand-overs and sets the window up once it is attached; both are done when
  // the call returns. The task then registers the URL schemes on a worker
  // thread (throws RegistryError when the registry refuses).
  [[nodiscard]] QCoro::Task<> init(WindowProps props);

  // The platform's message box with `message`, ended by its one button; it
  // needs no page of the window. Its text is logged as an error too; where no
  // screen can show it (offscreen) the log line is all there is.
  [[nodiscard]] static QCoro::Task<> showMessageBox(QString title, QString message);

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

  WindowProps props_;
  bool initialised_ = false;
  QPointer<QWidget> widget_;
  std::function<void(int)> exitHandler_;
};

Window& window();
