#include "controller/settings_in_force.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "providers/settings_cells.h"

namespace {

// The settings an update sends to the running kernel, by their keys in the
// settings' JSON form.
constexpr std::array<std::string_view, 10> kLiveKeys = {
    "tun",  "mixed-port", "allow-lan", "find-process-mode", "mode", "log-level",
    "ipv6", "tcp-concurrent", "external-controller", "unified-delay"};
// Made by the client for the control API, never chosen on a page.
constexpr std::string_view kSecretKey = "secret";

bool carries(SettingsInForce::Carried carried, std::string_view key) {
  if (carried == SettingsInForce::Carried::all) return key != kSecretKey;
  return std::find(kLiveKeys.begin(), kLiveKeys.end(), key) != kLiveKeys.end();
}

}  // namespace

void SettingsInForce::taken(const KarvoConfig& sent, Carried carried) {
  if (carried == Carried::all) {
    inForce_ = sent;
    return;
  }
  // An update alone says nothing of the settings a set-up brings.
  if (!inForce_) return;
  Json inForce = inForce_->toJson();
  const Json values = sent.toJson();
  for (const auto& key : kLiveKeys) inForce[std::string(key)] = values.at(std::string(key));
  inForce_ = KarvoConfig::fromJson(inForce);
}

bool SettingsInForce::refused(const KarvoConfig& sent, Carried carried) {
  if (!inForce_) return false;
  const Json inForce = inForce_->toJson();
  const Json values = sent.toJson();
  bool changed = false;
  patchKarvoConfigProvider().updateState([&](KarvoConfig current) -> std::optional<KarvoConfig> {
    Json now = current.toJson();
    for (const auto& [key, value] : values.items()) {
      if (!carries(carried, key) || value == inForce.at(key) || now.at(key) != value) continue;
      now[key] = inForce.at(key);
      changed = true;
    }
    if (!changed) return std::nullopt;
    return KarvoConfig::fromJson(now);
  });
  return changed;
}
