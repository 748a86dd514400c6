/*
 * Feeds two pages of tracker records through one shared base. Filter edits and new records alike
 * go through setState(), which swaps the state, fills the list, picks the empty or the list page
 * and then calls stateChanged(). The connections page polls: a fetch ends, a timer starts, the
 * timer starts the next fetch, and polling_ keeps that chain single. The requests page listens to
 * requestsProvider() and copies its list into the state through a throttler. build() has to run
 * before any setState(), since it makes list_ and stack_.
 */
#include "views/connection/connections_view.h"

#include <QStackedWidget>
#include <QTimer>

#include "cells/cell.h"
#include "common/detached.h"
#include "common/one_shot_timers.h"
#include "common/throttler.h"
#include "controller/app_controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_cells.h"
#include "state/global_state.h"
#include "views/connection/tracker_info_detail.h"
#include "views/connection/tracker_info_list.h"
#include "widgets/dialog/structure.h"
#include "widgets/empty/null_status.h"
#include "widgets/icons/floating_button.h"
#include "widgets/icons/icon.h"
#include "widgets/layout/builder.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/list_filter.h"
#include "widgets/transition/transition_boxes.h"

namespace {

constexpr std::chrono::milliseconds kRequestsThrottle{300};

AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

}  // namespace

// ---- shared ----

bool TrackerInfosPage::showsEmpty() const { return stack_ && stack_->currentIndex() == 0; }

void TrackerInfosPage::build(Setup setup) {
  // Guarded for the callbacks: it turns null when the page is destroyed. They also test scaffold_,
  // which is null until the end of build().
  QPointer<TrackerInfosPage> self(this);
  list_ = new TrackerInfoList(
      setup.reversed,
      {.onKeyword = [self](const QString& keyword) {
         if (self && self->scaffold_) self->scaffold_->addKeyword(keyword);
       },
       .onTap = [self, title = setup.detailTitle](const TrackerInfo& info) {
         if (self) showTrackerInfoDetail(self, info, title);
       },
       .onClose = setup.closable ? std::function<void(const TrackerInfo&)>([self](const TrackerInfo& info) {
         if (self) self->closeOne(info);
       })
                                 : std::function<void(const TrackerInfo&)>()});
  // The order of the two pages is fixed: showsEmpty() and setState() take index 0 as the empty
  // state and 1 as the list.
  stack_ = new QStackedWidget();
  stack_->addWidget(new NullStatus(AppLocalizations::current().nullTip(setup.emptyLabel),
                                   static_cast<EmptyIllustration>(setup.illustration)));
  stack_->addWidget(setup.wrapList ? setup.wrapList(list_) : list_);
  CommonScaffold::Options options{.title = setup.title,
                                  .body = stack_,
                                  .actions = std::move(setup.actions),
                                  .floatingButton = setup.floatingButton};
  filterListBy<TrackerInfosState>(options, this, [this](const auto& change) {
    auto next = state_;
    change(next);
    setState(std::move(next));
  });
  scaffold_ = new CommonScaffold(std::move(options));
  Column{scaffold_}.attachTo(this);
  // wrapList has run by now, so the stateChanged() that follows finds the box it made.
  setState(state_);
}

void TrackerInfosPage::setState(TrackerInfosState state) {
  const TrackerInfosState before = std::exchange(state_, std::move(state));
  // The list shows the records that pass the filter; the model holds the only copy.
  std::vector<TrackerInfo> shown = state_.list();
  const bool empty = shown.empty();
  // An unchanged list is not set again, which spares the model reset and the layout. While
  // following is on the scroll value stays as it is; otherwise the rows in view stay.
  if (shown != list_->trackerModel()->items() || !list_->model()->rowCount())
    list_->setItems(std::move(shown), !state_.autoScrollToEnd);
  stack_->setCurrentIndex(empty ? 0 : 1);
  stateChanged(before, state_);
}

// ---- connections ----

ConnectionsView::ConnectionsView(QWidget* parent) : TrackerInfosPage(parent) {
  const auto l10n = AppLocalizations::current();
  auto* sweep = new IconButton(QStringLiteral("cleaning_services"));
  connect(sweep, &IconButton::clicked, this, [this] { closeAll(); });
  build({.title = l10n.connections(),
         .emptyLabel = l10n.connections(),
         .illustration = static_cast<int>(EmptyIllustration::connection),
         .detailTitle = l10n.details(l10n.connection()),
         .closable = true,
         .actions = {sweep}});
}

// Defined here because the header only declares PendingTimer, and deleting timer_ needs the full
// type.
ConnectionsView::~ConnectionsView() = default;

void ConnectionsView::showEvent(QShowEvent* event) {
  TrackerInfosPage::showEvent(event);
  // A page hidden and shown again before its timer fires is still polling: the pending timer
  // carries on and no second chain of fetches starts.
  if (polling_) return;
  polling_ = true;
  runDetached(updateConnectionsTask(true), QStringLiteral("Refreshing the connections"));
}

QCoro::Task<> ConnectionsView::updateConnectionsTask(bool bringUp) {
  QPointer<ConnectionsView> self(this);
  co_await updateConnections(bringUp);
  if (!self) co_return;
  // The next fetch follows the end of this one, whether it brought a list or
  // not, while the page is shown; hidden (another page above it, another page
  // of the shell), it waits for the next show. A hide that is undone before the
  // fetch is due (a snapshot) does not stop it.
  if (!isVisible()) {
    polling_ = false;
    co_return;
  }
  // The pause counts from the end of a fetch: one that takes 300 ms is followed by the next 1300
  // ms after it began.
  timer_ = globalState().timers().start(kRefresh, [self] {
    if (!self) return;
    if (!self->isVisible()) {
      self->polling_ = false;
      return;
    }
    runDetached(self->updateConnectionsTask(false), QStringLiteral("Refreshing the connections"));
  });
}

QCoro::Task<> ConnectionsView::updateConnections(bool bringUp) {
  QPointer<ConnectionsView> self(this);
  AppController* c = controller();
  if (!c) co_return;
  auto fetch = c->readConnections(bringUp);
  std::optional<std::vector<TrackerInfo>> fetched = co_await std::move(fetch);
  if (!self) co_return;
  // Counts failed fetches too. An empty vector is still a value and clears the list, unlike no
  // value.
  ++fetches_;
  if (fetched) showConnections(std::move(*fetched));
}

void ConnectionsView::showConnections(std::vector<TrackerInfo> connections) {
  // The state's other fields copied, not its list: the new list replaces it.
  setState({.trackerInfos = std::move(connections),
            .keywords = state_.keywords,
            .query = state_.query,
            .autoScrollToEnd = state_.autoScrollToEnd});
}

void ConnectionsView::closeOne(const TrackerInfo& info) {
  if (AppController* c = controller()) c->closeConnection(info.id);
  // Calls the fetch itself and not updateConnectionsTask(), so this extra one starts no second
  // timer.
  runDetached(updateConnections(), QStringLiteral("Refreshing the connections"));
}

void ConnectionsView::closeAll() {
  if (AppController* c = controller()) c->closeConnections();
  runDetached(updateConnections(), QStringLiteral("Refreshing the connections"));
}

// ---- requests ----

RequestsView::RequestsView(QWidget* parent) : TrackerInfosPage(parent) {
  const auto l10n = AppLocalizations::current();
  // Made before build(), which hands it to the scaffold; it gets its button in
  // rebuildFollowButton().
  follow_ = new FadeRotationScaleBox();
  QPointer<RequestsView> self(this);
  Setup setup{.title = l10n.requests(),
              .emptyLabel = l10n.requests(),
              .illustration = static_cast<int>(EmptyIllustration::data),
              .detailTitle = l10n.details(l10n.request()),
              .reversed = true,
              .floatingButton = follow_,
              // The list follows the newest (its top) while the flag is on; a scroll by the user turns it off.
              .wrapList = [this, self](TrackerInfoList* list) -> QWidget* {
                scrollBox_ = new ScrollToEndBox(list, state_.autoScrollToEnd, [self] {
                  if (self) self->setAutoScrollToEnd(false);
                });
                scrollBox_->setEndAtTop(true);
                return scrollBox_;
              }};
  build(std::move(setup));
  latest_ = requestsProvider().value().list();
  // The first list goes in without the throttler, so the page opens with the records already
  // there.
  auto first = state_;
  first.trackerInfos = latest_;
  setState(std::move(first));
  cells::listen(this, requestsProvider(), [self](const auto&, const auto& next) {
    if (!self) return;
    self->latest_ = next.list();
    self->updateRequestsThrottler();
  });
  // Needed here: building and filling the page left the flag unchanged, so stateChanged() has made
  // no button yet.
  rebuildFollowButton();
}

FloatingActionButton* RequestsView::followButton() const { return qobject_cast<FloatingActionButton*>(follow_->child()); }

void RequestsView::updateRequestsThrottler() {
  QPointer<RequestsView> self(this);
  throttler().call(
      FunctionTag::requests,
      [self] {
        // Reads latest_ when it runs, not when it was scheduled, so several lists in between cost
        // one update. The other fields come from the current state, which keeps a filter changed
        // meanwhile.
        if (!self || self->latest_ == self->state_.trackerInfos) return;
        auto next = self->state_;
        next.trackerInfos = self->latest_;
        self->setState(std::move(next));
      },
      {.duration = kRequestsThrottle});
}

void RequestsView::setAutoScrollToEnd(bool on) {
  // Repeated calls end here, so a scroll box that reports scroll after scroll changes the state
  // once.
  if (state_.autoScrollToEnd == on) return;
  auto next = state_;
  next.autoScrollToEnd = on;
  setState(std::move(next));
}

void RequestsView::stateChanged(const TrackerInfosState& before, const TrackerInfosState& after) {
  // The lists are compared after the filter: a new record that the filter hides does not count as
  // a change.
  if (scrollBox_) scrollBox_->rebuild(after.autoScrollToEnd, before.list() != after.list());
  if (before.autoScrollToEnd != after.autoScrollToEnd) rebuildFollowButton();
}

void RequestsView::rebuildFollowButton() {
  const bool on = state_.autoScrollToEnd;
  auto* button = new FloatingActionButton(on ? QStringLiteral("block") : QStringLiteral("vertical_align_top"));
  // Toggles the flag as it is at the click. The change comes back through stateChanged(), which
  // calls this method again for the next button.
  connect(button, &FloatingActionButton::clicked, this, [this] { setAutoScrollToEnd(!state_.autoScrollToEnd); });
  follow_->setChild(button, on);
}
