#pragma once

// Sends bytes straight on a connected, non-blocking socket, past the buffer and
// the write notifier of the Qt socket that owns it. Qt's buffered socket sends
// on a later turn of the event loop, or, when flushed, turns its write notifier
// on and off again (two wake-ups of the event loop); a request that should leave
// at once needs neither. Only for a socket whose own write buffer is empty, so
// that bytes keep their order.

#include <QtGlobal>
#include <cstddef>

// How many of the `size` bytes the system took without waiting: fewer when its
// buffer is full, none when the connection failed (the owning socket finds the
// failure on its own next write).
[[nodiscard]] std::size_t sendWithoutWaiting(qintptr descriptor, const char* data, std::size_t size);
