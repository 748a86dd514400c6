#pragma once

// The dashboard's cards: the two outbound-mode cards, the TUN and system-proxy
// quick options, network detection and traffic usage. Each reads its state
// cells for its own lifetime and is as high as its row count says.

#include <QString>
#include <QWidget>

#include "enum/enums.h"
#include "views/dashboard/network_detection.h"
#include "views/dashboard/outbound_mode.h"
#include "views/dashboard/quick_options.h"
#include "views/dashboard/traffic_usage.h"

class AppController;

namespace dashboard {

// The process's controller, or none before it is registered.
[[nodiscard]] AppController* controller();

// The flag of a two-letter country code (its regional indicators); any other
// code as it was given.
[[nodiscard]] QString countryCodeToEmoji(const QString& countryCode);

// A new card for `widget` (the VPN card is not built on this platform: none).
[[nodiscard]] QWidget* buildCard(DashboardWidget widget);

}  // namespace dashboard
