/*
 * Queues the close on the strand, keeping the closer alive until it runs.
 */
#include "hub/watchdog.h"

#include <asio/post.hpp>

namespace lumvik {

void ConnectionCloser::closeSoon() {
  asio::post(strand_, [self = shared_from_this()] {
    if (self->close_) self->close_();
  });
}

}  // namespace lumvik
