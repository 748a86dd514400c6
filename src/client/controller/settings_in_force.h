#pragma once

// What the kernel runs with, of the user's kernel settings: the patch of the
// last set-up it took, with the live settings of each update it took since.
// A request it refuses puts the settings it carried back to the values in
// force, so that the pages show what the kernel runs with, not what it refused.

#include <optional>

#include "models/karvo_config.h"

class SettingsInForce {
 public:
  // The settings a request carries: the live ones of an update, or all of a set-up.
  enum class Carried { live, all };

  // A new kernel connection: nothing is in force until its first set-up.
  void forget() { inForce_.reset(); }
  void taken(const KarvoConfig& sent, Carried carried);
  // Each setting the refused request carried that differs from the one in
  // force and that nobody changed since it was sent goes back to the one in
  // force. True when a setting went back.
  bool refused(const KarvoConfig& sent, Carried carried);

  [[nodiscard]] const std::optional<KarvoConfig>& inForce() const { return inForce_; }

 private:
  std::optional<KarvoConfig> inForce_;
};
