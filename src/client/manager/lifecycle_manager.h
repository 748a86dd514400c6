#pragma once

// The application's surroundings: lifecycle changes are logged and coming back
// to the foreground paints again and may start the public-IP check; the
// system's light or dark look is stored as the system brightness; any pointer
// movement over the window paints again at once.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "models/brightness.h"

class LifecycleManager final : public QObject {
 public:
  struct Hooks {
    // A check runs only when none runs and no IP information is held.
    std::function<void()> tryStartIpCheck;
  };
  LifecycleManager(QWidget* window, Hooks hooks, QObject* parent = nullptr);

  // "AppLifecycleState.resumed" and so on.
  [[nodiscard]] static QString lifecycleName(Qt::ApplicationState state);
  void onStateChanged(Qt::ApplicationState state);
  // The brightness the current palette shows.
  [[nodiscard]] static Brightness paletteBrightness();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  Hooks hooks_;
};
