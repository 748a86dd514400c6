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
// Live, but config.yaml's DNS listener follows it as well.
constexpr std::string_view kLanKey = "allow-lan";

bool carries(SettingsInForce::Carried carried, std::string_view key) {
  if (carried == SettingsInForce::Carried::all) return key != kSecretKey;
  return std::find(kLiveKeys.begin(), kLiveKeys.end(), key) != kLiveKeys.end();
}

// Puts a switch back when the refused request changed it and nobody changed it since.
template <class Cell, class Read, class Write>
bool putBack(Cell& cell, bool sent, bool inForce, Read read, Write write) {
  if (sent == inForce) return false;
  auto value = cell.value();
  if (read(value) != sent) return false;
  write(value, inForce);
  cell.set(std::move(value));
  return true;
}

}  // namespace

void SettingsInForce::forget() {
  inForce_.reset();
  setUp_.reset();
}

void SettingsInForce::taken(const Sent& sent, Carried carried) {
  if (carried == Carried::all) {
    inForce_ = sent.patch;
    setUp_ = sent;
    return;
  }
  // An update alone says nothing of the settings a set-up brings.
  if (!inForce_) return;
  Json inForce = inForce_->toJson();
  const Json values = sent.patch.toJson();
  for (const auto& key : kLiveKeys) inForce[std::string(key)] = values.at(std::string(key));
  inForce_ = KarvoConfig::fromJson(inForce);
}

bool SettingsInForce::refused(const Sent& sent, Carried carried) {
  if (!inForce_ || !setUp_) return false;
  Json inForce = inForce_->toJson();
  if (carried == Carried::all) inForce[std::string(kLanKey)] = setUp_->patch.allowLan;
  const Json values = sent.patch.toJson();
  bool changed = false;
  patchKarvoConfigProvider().updateState([&](KarvoConfig current) -> std::optional<KarvoConfig> {
    Json now = current.toJson();
    bool patchChanged = false;
    for (const auto& [key, value] : values.items()) {
      if (!carries(carried, key) || value == inForce.at(key) || now.at(key) != value) continue;
      now[key] = inForce.at(key);
      patchChanged = true;
    }
    if (!patchChanged) return std::nullopt;
    changed = true;
    return KarvoConfig::fromJson(now);
  });
  if (carried == Carried::all) {
    changed |= putBack(
        overrideDnsProvider(), sent.overrideDns, setUp_->overrideDns, [](bool value) { return value; },
        [](bool& value, bool inForceValue) { value = inForceValue; });
    changed |= putBack(
        networkSettingProvider(), sent.appendSystemDns, setUp_->appendSystemDns,
        [](const NetworkProps& network) { return network.appendSystemDns; },
        [](NetworkProps& network, bool inForceValue) { network.appendSystemDns = inForceValue; });
  }
  return changed;
}
