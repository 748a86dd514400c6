#pragma once

// Puts the kernel bridge's server socket into the listening state on 127.0.0.1,
// on a port the system picks, so that no other socket can bind the same
// address and port and take the kernel's connection.

#include <QTcpServer>

[[nodiscard]] bool listenExclusively(QTcpServer& server);
