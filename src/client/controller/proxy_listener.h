#pragma once

// The proxy's start in the kernel: it runs only when the kernel says it
// listens. Used by the start button's path and by a kernel brought up again
// while the proxy runs.

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "cells/cell.h"
#include "state/global_state.h"

// Starts the kernel's listener and, on its yes, the update loop with `tasks`.
// Otherwise (a no, an error answer, no answer) the proxy is not running, and
// the reason is given for the user: the kernel's own message for an error.
QCoro::Task<std::optional<QString>> startProxyListener(
    std::optional<std::vector<GlobalState::UpdateTask>> tasks = std::nullopt);

// Logs why the proxy is not running and tells the user.
void tellProxyNotStarted(const QString& why);

// Why the running proxy last stopped by itself, without being asked: the
// kernel could not be kept running, or a kernel brought up in its place did
// not start its listener. Empty until then. The window has told the user
// already; the headless client, with nobody to tell, ends on it.
cells::Value<QString>& proxyStoppedByItselfProvider();

// A start asked for is under way: the kernel is being brought up or asked to
// start its listener, and has not answered yet. True from the start's request
// until it ends (running, refused, unanswered) or a later request (a stop)
// overtakes it; the power button shows it.
cells::Value<bool>& proxyStartingProvider();
