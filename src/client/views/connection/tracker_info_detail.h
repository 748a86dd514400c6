#pragma once

// The details of one connection or request: label and value rows, every text
// selectable for copying, and the proxy chain as chips.

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "models/tracker_info.h"

// The label and value of each entry shown, in order (the chain is the last entry, its names joined by ", ").
[[nodiscard]] std::vector<std::pair<QString, QString>> trackerInfoEntries(const TrackerInfo& info);

class TrackerInfoDetailView final : public QWidget {
  Q_OBJECT
 public:
  explicit TrackerInfoDetailView(const TrackerInfo& info, QWidget* parent = nullptr);
};

// Opens the details in the extended sheet (a side sheet on wide windows).
void showTrackerInfoDetail(QWidget* context, const TrackerInfo& info, const QString& title);
