#include "core/exclusive_listen.h"

#include <QHostAddress>

// Linux lets no other socket bind a port that a socket listens on unless both
// ask for SO_REUSEPORT, which Qt's server socket does not; its SO_REUSEADDR
// only allows reuse of ports left in TIME_WAIT.
bool listenExclusively(QTcpServer& server) {
  return server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}
