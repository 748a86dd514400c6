/*
 * Flips single settings by copying the stored record, changing one field and writing the whole
 * record back through its cell. updateMode takes its next value from nextMode.
 */
#include "controller/toggles.h"

#include <array>
#include <optional>

#include "providers/settings_cells.h"

Mode nextMode(Mode mode) {
  static constexpr std::array<Mode, 3> kOrder{Mode::rule, Mode::global, Mode::direct};
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    // The modulo wraps the end round: direct is index 2, and (2 + 1) % 3 = 0 gives rule.
    if (kOrder[i] == mode) return kOrder[(i + 1) % kOrder.size()];
  }
  // A mode outside kOrder comes back unchanged, which updateMode takes as nothing to store.
  return mode;
}

void updateTun() {
  patchKarvoConfigProvider().updateState([](KarvoConfig config) -> std::optional<KarvoConfig> {
    config.tun.enable = !config.tun.enable;
    return config;
  });
}

void updateSystemProxy() {
  auto network = networkSettingProvider().value();
  network.systemProxy = !network.systemProxy;
  networkSettingProvider().set(std::move(network));
}

void updateAutoLaunch() {
  auto settings = appSettingProvider().value();
  settings.autoLaunch = !settings.autoLaunch;
  appSettingProvider().set(std::move(settings));
}

void updateMode() {
  patchKarvoConfigProvider().updateState([](KarvoConfig config) -> std::optional<KarvoConfig> {
    const Mode next = nextMode(config.mode);
    if (next == config.mode) return std::nullopt;
    config.mode = next;
    return config;
  });
}
