#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the account module's update check answers.
struct UpdateCheckResult {
  bool hasUpdate = false;
  bool forced = false;
  QString version;
  QString notes;
  QString downloadUrl;

  bool operator==(const UpdateCheckResult&) const = default;
};

// The account module installs its check here; until then there is none and the
// check gives no result.
using UpdateChecker = std::function<QCoro::Task<std::optional<UpdateCheckResult>>()>;
