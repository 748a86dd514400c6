#pragma once

// What the account module needs of the client to turn the account's
// subscription into a profile. The application controller implements it and
// installs it with setAccelHost; until then the subscription operations answer
// false or none.

#include <QByteArray>
#include <QString>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/profile.h"

class AccelHost {
 public:
  virtual ~AccelHost() = default;

  // The saved profiles in their stored order (GlobalState.config.profiles).
  [[nodiscard]] virtual std::vector<Profile> profiles() const = 0;
  // Stores the profile (replacing one with its id, else adding it) and makes it
  // current when none is (AppController.addProfile).
  virtual QCoro::Task<> addProfile(Profile profile) = 0;
  // Stores the profile and, when it is the current one, schedules a quiet apply
  // (AppController.setProfileAndAutoApply).
  virtual QCoro::Task<> setProfileAndAutoApply(Profile profile) = 0;
  // The kernel's check of a configuration: empty when valid (CoreController.validateConfigFormBytes).
  [[nodiscard]] virtual QCoro::Task<QString> validateConfigFormBytes(QByteArray bytes) = 0;
};

// The installed host, or null.
[[nodiscard]] AccelHost* accelHost();
void setAccelHost(AccelHost* host);
