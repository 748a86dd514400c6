#pragma once

// The two ways the client starts the kernel after its state is loaded: the
// headless entry (`norvale --service`), which brings the kernel up with the
// stored settings and starts the proxy without any window, and the clean-up of
// stored profile files that no profile owns.

#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class AppController;
class CoreController;

// The headless entry, after the settings are loaded: starts the kernel and
// runs the controller's set-up sequence (the kernel initialised, config.yaml
// written from the current profile with TUN off and loaded), then starts the
// kernel's listener. False (with the reason logged) when the kernel could not
// be started, the profile could not be applied, the listener did not start or
// the exit has begun. Once the kernel is connected, `lostForGood` (when given)
// is told, once and with why, when the kernel is lost before the proxy runs,
// lost again after its one restart, or the proxy stops by itself: the
// headless client can no longer do its job. A loss the kernel suffered from a
// stop of the client is none: once the exit has begun, or while `stopAsked`
// (when given) says a stop was asked for that the exit has not taken up yet,
// nothing is told. A second loss is judged only once its kernel is shut down
// (gone), so that a stop that ended the kernel too has been asked for by then.
QCoro::Task<bool> runServiceEntry(AppController& controller,
                                  std::function<void(const QString&)> lostForGood = {},
                                  std::function<bool()> stopAsked = {});

// Deletes, through the kernel, the profile files and provider folders of the
// home directory whose name is none of `profileIds`. Nobody waits for it; a
// failure is logged only.
QCoro::Task<> shakingStore(CoreController& core, std::vector<QString> profileIds);
