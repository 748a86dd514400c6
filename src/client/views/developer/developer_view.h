#pragma once

// The developer page: the developer-mode switch and four test actions (a
// sample notice, a burst of log lines, clearing all stored data, and the
// application-wide loading indicator).

#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

class ListItem;

class DeveloperView final : public QWidget {
  Q_OBJECT
 public:
  explicit DeveloperView(QWidget* parent = nullptr);
  [[nodiscard]] ListItem* modeRow() const { return modeRow_; }
  [[nodiscard]] const std::vector<ListItem*>& actionRows() const { return actions_; }

  static void messageTest();
  static void logsTest();
  QCoro::Task<> clearData();
  static void loadTest();

 private:
  ListItem* modeRow_;
  std::vector<ListItem*> actions_;
};

// The page with its scaffold, as the tools page opens it.
[[nodiscard]] QWidget* developerPage();
void registerDeveloperRoute();
