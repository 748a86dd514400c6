/*
 * Fills closed standard descriptors with /dev/null and ignores SIGPIPE.
 */
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "common/process_setup.h"

namespace lumvik {

void prepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      // open returns the lowest free number, normally fd itself, which must then stay open.
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace lumvik
