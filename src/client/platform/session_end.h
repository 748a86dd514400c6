#pragma once

#include <functional>

// The end of the user's desktop session (logoff, shutdown, restart).
//
// Windows: the end-session message (WM_ENDSESSION saying the session ends);
// the process may be ended as soon as its handler returns, so `ending` runs
// inside it. The Linux stand-in reports nothing: there the session's end
// reaches the client as a quit of its event loop or a termination signal.
namespace platform::session_end {

// Calls `ending` on the interface thread each time the session is ending.
// Needs the application object; watching again replaces the callback.
void watch(std::function<void()> ending);

}  // namespace platform::session_end
