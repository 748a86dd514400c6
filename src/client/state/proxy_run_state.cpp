/*
 * Turns a run state into its lower-case text and holds the one shared cell of that state, which
 * starts out as stopped.
 */
#include "state/proxy_run_state.h"

QString proxyRunStateName(ProxyRunState state) {
  switch (state) {
    case ProxyRunState::stopped:
      return QStringLiteral("stopped");
    case ProxyRunState::starting:
      return QStringLiteral("starting");
    case ProxyRunState::running:
      return QStringLiteral("running");
    case ProxyRunState::stopping:
      return QStringLiteral("stopping");
  }
  // A value outside the enum reads as stopped.
  return QStringLiteral("stopped");
}

cells::Value<ProxyRunState>& proxyRunStateProvider() {
  static cells::Value<ProxyRunState> cell(QStringLiteral("proxyRunStateProvider"), ProxyRunState::stopped);
  return cell;
}
