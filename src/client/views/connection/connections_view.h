#pragma once

// The connections open now, fetched from the kernel once a second while the
// page is shown; one or all of them can be closed. The requests page shows the
// requests the kernel pushed, live, newest on top.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "models/tracker_info.h"

class CommonScaffold;
class PendingTimer;
class QStackedWidget;
class ScrollToEndBox;
class SwitcherBox;
class FloatingActionButton;
class TrackerInfoList;

// What the connections and requests pages share: the filter, the list or the
// empty state, and the scaffold with its search and keyword chips.
class TrackerInfosPage : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] const TrackerInfosState& state() const { return state_; }
  [[nodiscard]] TrackerInfoList* list() const { return list_; }
  [[nodiscard]] CommonScaffold* scaffold() const { return scaffold_; }
  // The empty state shows (nothing passes the filter).
  [[nodiscard]] bool showsEmpty() const;

 protected:
  struct Setup {
    QString title;
    QString emptyLabel;
    int illustration;
    QString detailTitle;
    bool reversed = false;
    bool closable = false;
    std::vector<QWidget*> actions;
    QWidget* floatingButton = nullptr;
    // Puts the list into a box of the page's own (shown in its place).
    std::function<QWidget*(TrackerInfoList*)> wrapList;
  };
  explicit TrackerInfosPage(QWidget* parent = nullptr) : QWidget(parent) {}
  void build(Setup setup);
  void setState(TrackerInfosState state);
  virtual void closeOne(const TrackerInfo&) {}
  virtual void stateChanged(const TrackerInfosState&, const TrackerInfosState&) {}

  TrackerInfosState state_;
  TrackerInfoList* list_ = nullptr;
  CommonScaffold* scaffold_ = nullptr;
  QStackedWidget* stack_ = nullptr;
};

class ConnectionsView final : public TrackerInfosPage {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kRefresh{1000};
  explicit ConnectionsView(QWidget* parent = nullptr);
  ~ConnectionsView() override;
  // One fetch, through the controller: a failed one keeps the list. With
  // `bringUp` (the first of a showing, a close) a kernel is brought up when
  // none runs; the fetches that follow while the page is shown do not.
  QCoro::Task<> updateConnections(bool bringUp = true);
  // A fetch's list, shown through the filter.
  void showConnections(std::vector<TrackerInfo> connections);
  // The sweep button: closes every connection and fetches at once.
  void closeAll();
  [[nodiscard]] int fetches() const { return fetches_; }
  // A fetch runs or the next one is due: only while the page is shown.
  [[nodiscard]] bool polling() const { return polling_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeOne(const TrackerInfo& info) override;

 private:
  QCoro::Task<> updateConnectionsTask(bool bringUp);
  std::unique_ptr<PendingTimer> timer_;
  bool polling_ = false;
  int fetches_ = 0;
};

class RequestsView final : public TrackerInfosPage {
  Q_OBJECT
 public:
  explicit RequestsView(QWidget* parent = nullptr);
  [[nodiscard]] FloatingActionButton* followButton() const;
  // Turns following the newest on or off (the floating button).
  void setAutoScrollToEnd(bool on);

 protected:
  void stateChanged(const TrackerInfosState& before, const TrackerInfosState& after) override;

 private:
  void updateRequestsThrottler();
  void rebuildFollowButton();
  std::vector<TrackerInfo> latest_;
  ScrollToEndBox* scrollBox_ = nullptr;
  SwitcherBox* follow_ = nullptr;
};
