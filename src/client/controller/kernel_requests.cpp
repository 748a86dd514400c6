// AppController: what the screens ask the kernel. Delay tests, the open
// connections and the geo data's update: each is a need of the kernel, which
// is brought up first when none runs; when none comes up, what is shown stays
// as it is and the user reads why.

#include "controller/app_controller.h"

#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/print.h"
#include "core/controller.h"
#include "core/errors.h"
#include "l10n/message_text.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"

namespace {

// The delay the store holds for `name` under `url`; none when it holds none.
std::optional<int> storedDelay(const DelayMap& map, const QString& url, const QString& name) {
  const auto outer = map.find(url);
  if (outer == map.end()) return std::nullopt;
  const auto inner = outer->second.find(name);
  return inner == outer->second.end() ? std::nullopt : inner->second;
}

// The delays that go back to what they showed before a test that was not
// sent (or that the kernel went away with): only those that still show the
// test running, so that a newer result, or a store emptied meanwhile, stays.
std::vector<Delay> stillTesting(const std::vector<Delay>& before) {
  const DelayMap& shown = delayDataSourceProvider().value();
  std::vector<Delay> back;
  for (const auto& delay : before)
    if (storedDelay(shown, delay.url, delay.name) == 0) back.push_back(delay);
  return back;
}

// The results of tests that arrive in one turn of the event loop are stored
// together: one change of the delay store instead of one per proxy.
class DelayBatch final : public std::enable_shared_from_this<DelayBatch> {
 public:
  void add(const Delay& delay) {
    results_.push_back(delay);
    schedule();
  }
  // A test that got no result: its delay goes back to what it showed before.
  void putBack(const Delay& before) {
    putBack_.push_back(before);
    schedule();
  }
  void flush() {
    scheduled_ = false;
    auto results = std::exchange(results_, {});
    const auto back = stillTesting(std::exchange(putBack_, {}));
    results.insert(results.end(), back.begin(), back.end());
    if (!results.empty()) delayDataSourceProvider().setDelays(std::move(results));
  }

 private:
  void schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<DelayBatch> weak = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
      if (auto batch = weak.lock()) batch->flush();
    });
  }

  std::vector<Delay> results_;
  std::vector<Delay> putBack_;
  bool scheduled_ = false;
};

// One test: its result, or what the delay showed before when the kernel went
// away with it (the loss is told as such) or its answer could not be read.
QCoro::Task<> measure(CoreController* core, Delay before, std::shared_ptr<DelayBatch> batch) {
  try {
    auto request = core->getDelay(before.url, before.name);
    batch->add(co_await std::move(request));
  } catch (const std::exception& e) {
    commonPrint().log(QStringLiteral("the delay of ") + before.name + QStringLiteral(" was not measured: ") +
                          QString::fromUtf8(e.what()),
                      LogLevel::warning);
    batch->putBack(before);
  }
}

}  // namespace

QCoro::Task<bool> AppController::testDelays(std::vector<DelayTarget> targets) {
  QPointer<AppController> self(this);
  if (targets.empty()) co_return true;
  // What each delay shows now, and the progress indicator of every card at once.
  const DelayMap& shown = delayDataSourceProvider().value();
  std::vector<Delay> before;
  std::vector<Delay> testing;
  before.reserve(targets.size());
  testing.reserve(targets.size());
  for (auto& target : targets) {
    before.push_back(Delay{target.proxyName, target.url, storedDelay(shown, target.url, target.proxyName)});
    testing.push_back(Delay{std::move(target.proxyName), std::move(target.url), 0});
  }
  delayDataSourceProvider().setDelays(std::move(testing));

  // A test is a need of the kernel like any other: with none running it is
  // brought up first, and when none comes up no test is sent.
  const auto why = co_await kernelForUse();
  if (!self) co_return false;
  if (why) {
    commonPrint().log(QStringLiteral("the delays were not tested: ") + *why, LogLevel::warning);
    delayDataSourceProvider().setDelays(stillTesting(before));
    globalState().showNotifier(message_text::ended(message_text::sentence(QStringLiteral("delayTestNotRun"), {*why})));
    co_return false;
  }
  auto batch = std::make_shared<DelayBatch>();
  std::vector<QCoro::Task<>> running;
  running.reserve(before.size());
  for (auto& delay : before) running.push_back(measure(core_, std::move(delay), batch));
  for (auto& task : running) co_await std::move(task);
  batch->flush();
  co_return true;
}

QCoro::Task<std::optional<std::vector<TrackerInfo>>> AppController::readConnections(bool bringUp) {
  QPointer<AppController> self(this);
  if (!core_->isCompleted()) {
    // A page that polls finds the kernel gone: it keeps what it shows (the
    // loss is told as such) until it asks again with the kernel brought up.
    if (!bringUp) co_return std::nullopt;
    const auto why = co_await kernelForUse();
    if (!self) co_return std::nullopt;
    if (why) {
      commonPrint().log(QStringLiteral("the connections were not read: ") + *why, LogLevel::warning);
      globalState().showNotifier(
          message_text::ended(message_text::sentence(QStringLiteral("connectionsNotRead"), {*why})));
      co_return std::nullopt;
    }
  }
  try {
    auto fetch = core_->getConnections();
    co_return co_await std::move(fetch);
  } catch (const std::exception& e) {
    // No list came: the page keeps the one it shows and asks again.
    commonPrint().log(QStringLiteral("Fetching the connections failed: ") + QString::fromUtf8(e.what()),
                      LogLevel::warning);
  }
  co_return std::nullopt;
}

void AppController::closeConnection(QString id) { core_->closeConnection(std::move(id)); }

void AppController::closeConnections() { core_->closeConnections(); }

QCoro::Task<> AppController::updateGeoData(UpdateGeoDataParams params) {
  QPointer<AppController> self(this);
  CoreController* core = core_;
  const auto why = co_await kernelForUse();
  if (!self) co_return;
  if (why)
    throw std::runtime_error(
        message_text::ended(message_text::sentence(QStringLiteral("geoDataNotUpdated"), {*why})).toStdString());
  auto update = core->updateGeoData(std::move(params));
  const QString error = co_await std::move(update);
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}
