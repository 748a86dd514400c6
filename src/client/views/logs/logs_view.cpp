/*
 * Shows the application's log lines, filtered, in a list that can follow the newest one. state_
 * holds the lines, the filter and the follow flag; setState() replaces it and brings the rows, the
 * empty page and the follow button into line. Incoming lines take a longer way: the provider's
 * listener puts them in latest_, and a throttled call later copies them into state_. latest_ may
 * therefore be ahead of what is on screen.
 */
#include "views/logs/logs_view.h"

#include <QPointer>
#include <QStackedWidget>

#include "cells/cell.h"
#include "common/detached.h"
#include "common/throttler.h"
#include "controller/app_controller.h"
#include "controller/log_export.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "views/logs/log_list.h"
#include "widgets/dialog/structure.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/builder.h"
#include "widgets/navigation/dialogs.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/list_filter.h"
#include "widgets/transition/transition_boxes.h"

namespace {

constexpr std::chrono::milliseconds kLogsThrottle{300};

}  // namespace

LogsView::LogsView(QWidget* parent) : QWidget(parent) {
  const auto l10n = AppLocalizations::current();
  QPointer<LogsView> self(this);
  // scaffold_ is not set yet at this point; the callback uses it only on a chip click, after
  // construction.
  list_ = new LogList([self](const QString& keyword) {
    if (self) self->scaffold_->addKeyword(keyword);
  });
  scrollBox_ = new ScrollToEndBox(list_, true, [self] {
    if (self) self->setAutoScrollToEnd(false);
  });
  // The newest line is row 0, so the end to follow is the top of the list.
  scrollBox_->setEndAtTop(true);
  stack_ = new QStackedWidget();
  // The order of adding matters: setState() and showsEmpty() take index 0 as the empty page and
  // index 1 as the list.
  stack_->addWidget(new NullStatus(l10n.nullTip(l10n.logs()), EmptyIllustration::log));
  stack_->addWidget(scrollBox_);
  follow_ = new FadeRotationScaleBox();
  auto* save = new IconButton(QStringLiteral("save_as"));
  connect(save, &IconButton::clicked, this, [this] { runDetached(handleExport(), QStringLiteral("Exporting the logs")); });
  CommonScaffold::Options options{.title = l10n.logs(), .body = stack_, .actions = {save}, .floatingButton = follow_};
  // The filter passes a change to apply. It is made on a copy, so setState() can still compare the
  // old state with the new.
  filterListBy<LogsState>(options, this, [this](const auto& change) {
    auto next = state_;
    change(next);
    setState(std::move(next));
  });
  scaffold_ = new CommonScaffold(std::move(options));
  Column{scaffold_}.attachTo(this);
  // The first lines are shown without the throttle. Keeping them in latest_ lets the listener
  // ignore a notice that brings the same lines.
  latest_ = logsProvider().value().list();
  LogsState first;
  first.logs = latest_;
  setState(std::move(first));
  // setState() rebuilds the button only when the follow flag changes, which the first state does
  // not do, so the first button is made here.
  rebuildFollowButton();
  cells::listen(this, logsProvider(), [self](const auto&, const auto& next) {
    if (!self) return;
    auto lines = next.list();
    if (lines == self->latest_) return;
    self->latest_ = std::move(lines);
    self->updateLogsThrottler();
  });
}

bool LogsView::showsEmpty() const { return stack_->currentIndex() == 0; }

FloatingActionButton* LogsView::followButton() const { return qobject_cast<FloatingActionButton*>(follow_->child()); }

void LogsView::updateLogsThrottler() {
  QPointer<LogsView> self(this);
  throttler().call(
      FunctionTag::logs,
      [self] {
        // latest_ is read when the call runs, not when it is requested, so lines that arrived in
        // between are included. If state_ already has them there is nothing to do.
        if (!self || self->latest_ == self->state_.logs) return;
        auto next = self->state_;
        next.logs = self->latest_;
        self->setState(std::move(next));
      },
      {.duration = kLogsThrottle});
}

void LogsView::setState(LogsState state) {
  const LogsState before = std::exchange(state_, std::move(state));
  std::vector<Log> shown = state_.list();
  const bool changed = shown != shown_;
  // Rows are replaced only if the filtered lines differ or the model is empty, so switching the
  // follow flag alone leaves a filled list untouched. While not following, the list is asked to
  // keep its place.
  if (changed || list_->model()->rowCount() == 0) {
    shown_ = shown;
    list_->setItems(std::move(shown), !state_.autoScrollToEnd);
  }
  stack_->setCurrentIndex(shown_.empty() ? 0 : 1);
  scrollBox_->rebuild(state_.autoScrollToEnd, changed);
  if (before.autoScrollToEnd != state_.autoScrollToEnd) rebuildFollowButton();
}

void LogsView::setAutoScrollToEnd(bool on) {
  // Stops repeated requests for the same value from rebuilding anything.
  if (state_.autoScrollToEnd == on) return;
  auto next = state_;
  next.autoScrollToEnd = on;
  setState(std::move(next));
}

// Puts in a new button for the current mode. Its handler reads state_ at the click, so it flips
// the flag as it is then.
void LogsView::rebuildFollowButton() {
  const bool on = state_.autoScrollToEnd;
  auto* button = new FloatingActionButton(on ? QStringLiteral("block") : QStringLiteral("vertical_align_top"));
  connect(button, &FloatingActionButton::clicked, this, [this] { setAutoScrollToEnd(!state_.autoScrollToEnd); });
  follow_->setChild(button, on);
}

QCoro::Task<> LogsView::handleExport() {
  QPointer<LogsView> self(this);
  auto* controller = qobject_cast<AppController*>(globalState().appController());
  if (!controller) co_return;
  // Carries the result out of the task, which itself returns nothing. It stays false if
  // exportLogs() throws or returns false, and then no success message appears.
  auto saved = std::make_shared<bool>(false);
  const auto l10n = AppLocalizations::current();
  auto run = controller->safeRun(
      [saved]() -> QCoro::Task<> { *saved = co_await exportLogs(); },
      {.needLoading = true, .title = l10n.exportLogs()});
  co_await std::move(run);
  // The page may have been destroyed during the export, and the message needs it as context.
  if (!self || !*saved) co_return;
  auto message = showMessageDialog(this, l10n.exportSuccess());
  co_await std::move(message);
}
