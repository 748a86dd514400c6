#pragma once

// What the kernel runs with, of the user's kernel settings: the patch of the
// last set-up it took, with the live settings of each update it took since,
// and the two switches that shape the DNS section of that set-up's config.yaml.
// A request it refuses puts the settings it carried back to the values in
// force, so that the pages show what the kernel runs with, not what it refused.

#include <optional>

#include "models/karvo_config.h"

class SettingsInForce {
 public:
  // The settings a request carries: the live ones of an update, or all of a set-up.
  enum class Carried { live, all };

  // What a request was built from. An update carries only the patch's live
  // settings; a set-up carries the whole patch and the two DNS switches.
  struct Sent {
    KarvoConfig patch;
    bool overrideDns = false;
    bool appendSystemDns = false;
  };

  // A new kernel connection: nothing is in force until its first set-up.
  void forget();
  void taken(const Sent& sent, Carried carried);
  // Each setting the refused request carried that differs from the one in
  // force and that nobody changed since it was sent goes back to the one in
  // force. LAN access goes back to the value of the last set-up taken, even
  // when an update took the new value meanwhile: config.yaml puts the DNS
  // listener where that set-up's LAN access said, and the switch, the file and
  // the kernel must agree. True when a setting went back.
  bool refused(const Sent& sent, Carried carried);

  [[nodiscard]] const std::optional<KarvoConfig>& inForce() const { return inForce_; }

 private:
  // The last set-up taken, with the live settings of the updates taken since.
  std::optional<KarvoConfig> inForce_;
  // The last set-up taken, as it was sent.
  std::optional<Sent> setUp_;
};
