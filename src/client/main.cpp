/*
 * Starts the client by handing the command line and three build-time strings to runClient, whose
 * result becomes the exit code.
 */
#include "app/client_entry.h"

// The client's entry: see runClient.

#ifndef NORVALE_CORE_SHA256
#define NORVALE_CORE_SHA256 ""
#endif
#ifndef NORVALE_LOOPBACK_SHA256
#define NORVALE_LOOPBACK_SHA256 ""
#endif

int main(int argc, char** argv) {
  return runClient(argc, argv, {QStringLiteral(NORVALE_VERSION), QStringLiteral(NORVALE_CORE_SHA256),
                                  QStringLiteral(NORVALE_LOOPBACK_SHA256)});
}
