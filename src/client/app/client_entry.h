#pragma once

// The client's start-up and event loop, shared by the `norvale` program and
// the start-up benchmark's client program.

#include <QString>

struct ClientBuild {
  QString version;
  // The kernel digest the helper service must report; empty when unknown.
  QString coreSha256;
  // The digest the loopback exemption tool must have to be started; empty: never started.
  QString loopbackSha256;
};

// `--service` runs the headless entry: the kernel and the proxy without any
// window. Otherwise the regular start-up runs with the main window, the tray
// and the global hot keys. SIGINT and SIGTERM end either in order. Returns the
// process's exit code.
int runClient(int argc, char** argv, const ClientBuild& build);

class AppController;

// Runs the event loop until the orderly exit has ended; returns the exit code.
// A quit that the orderly exit did not make (the desktop session ends) sends
// "shouldTerminate", whose listener starts that exit, and the loop runs on
// until it is done (its watchdog bounds the wait).
int runEventLoop(const AppController& controller);
