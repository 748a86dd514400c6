#pragma once

// The log lines of the kernel and of the client, newest on top: filtered by
// level keywords and a query, updated live at most every 300 ms, following the
// newest line unless the user scrolls away, and exported whole to a file.

#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/log.h"

class CommonScaffold;
class FloatingActionButton;
class LogList;
class QStackedWidget;
class ScrollToEndBox;
class SwitcherBox;

class LogsView final : public QWidget {
  Q_OBJECT
 public:
  explicit LogsView(QWidget* parent = nullptr);

  [[nodiscard]] const LogsState& state() const { return state_; }
  [[nodiscard]] LogList* list() const { return list_; }
  [[nodiscard]] CommonScaffold* scaffold() const { return scaffold_; }
  [[nodiscard]] FloatingActionButton* followButton() const;
  [[nodiscard]] bool showsEmpty() const;
  void setAutoScrollToEnd(bool on);
  // The save-as action: every line of the list, through the controller's guarded run.
  QCoro::Task<> handleExport();

 private:
  void setState(LogsState state);
  void updateLogsThrottler();
  void rebuildFollowButton();

  LogsState state_;
  std::vector<Log> latest_;
  std::vector<Log> shown_;
  LogList* list_;
  ScrollToEndBox* scrollBox_;
  QStackedWidget* stack_;
  SwitcherBox* follow_;
  CommonScaffold* scaffold_;
};
