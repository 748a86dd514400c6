// The resident-memory benchmark's client: the proxies page over 5,000 proxies,
// the connections page with 1,000 open connections and the logs page with
// 1,000 lines, open side by side in one window; it reports its first frame
// and quits.

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include "bench_seed.h"
#include "first_paint_probe.h"
#include "l10n/app_localizations.h"
#include "views/connection/connections_view.h"
#include "views/logs/logs_view.h"
#include "views/proxies/proxies_view.h"
#include "widgets/theme/theme.h"

namespace {

constexpr int kOpenConnections = 1000;
constexpr int kOpenLogLines = 1000;
const QSize kWindowSize(1800, 768);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  new bench::FirstPaintProbe([] { QCoreApplication::quit(); });
  Theme::registerFonts();
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
  bench::seedProxies(ProxiesType::list, true, QSize(kWindowSize.width() / 3, kWindowSize.height()));
  logsProvider().set(FixedList<Log>(kOpenLogLines, bench::seedLogLines(kOpenLogLines)));

  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  auto* connections = new ConnectionsView();
  row->addWidget(new proxies::ProxiesView(), 1);
  row->addWidget(connections, 1);
  row->addWidget(new LogsView(), 1);
  connections->showConnections(bench::seedConnections(kOpenConnections));
  window.resize(kWindowSize);
  window.show();
  return QApplication::exec();
}
