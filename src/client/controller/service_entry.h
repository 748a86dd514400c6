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
// runs the window's one start (the kernel initialised, config.yaml written
// from the current profile with TUN off and loaded, the kernel's listener
// started). False (with the reason logged in English, and as the window
// tells it in the user's language) when the kernel could not be started,
// there is no profile, the profile could not be applied, the listener did not
// start or the exit has begun. Once the proxy runs, `lostForGood` (when given)
// is told, once and with why, when the proxy stops by itself: its kernel lost
// again after its one restart, or a restart that failed at a step (logged
// first in the user's language). The headless client can no longer do its job then.
// A loss the kernel suffered from a stop of the client is none: once the exit
// has begun, or while `stopAsked` (when given) says a stop was asked for that
// the exit has not taken up yet, nothing is told. A loss is judged only once
// its kernel is shut down (gone), so that a stop that ended the kernel too has
// been asked for by then.
QCoro::Task<bool> runServiceEntry(AppController& controller,
                                  std::function<void(const QString&)> lostForGood = {},
                                  std::function<bool()> stopAsked = {});

// Deletes, through the kernel, the profile files and provider folders of the
// home directory whose name is none of `profileIds`. Nobody waits for it; a
// failure is logged only.
QCoro::Task<> shakingStore(CoreController& core, std::vector<QString> profileIds);
