/*
 * Turns country codes into flag emoji and builds a fresh dashboard card for each enum value.
 */
#include "views/dashboard/dashboard_cards.h"

#include "controller/app_controller.h"
#include "state/global_state.h"

namespace {

// The first regional indicator less the letter 'A'.
constexpr char32_t kRegionalIndicatorOffset = 127397;

}  // namespace

namespace dashboard {

AppController* controller() { return qobject_cast<AppController*>(globalState().appController()); }

QString countryCodeToEmoji(const QString& countryCode) {
  const QString code = countryCode.toUpper();
  if (code.size() != 2) return countryCode;
  QString flag;
  for (const QChar letter : code) {
    // "us" is first upper-cased to "US": 'U' (85) becomes 127482, U+1F1FA, and 'S' (83) becomes
    // 127480, U+1F1F8, a pair that fonts can draw as one flag.
    const char32_t point = kRegionalIndicatorOffset + letter.unicode();
    flag += QString::fromUcs4(&point, 1);
  }
  return flag;
}

QWidget* buildCard(DashboardWidget widget) {
  switch (widget) {
    case DashboardWidget::outboundModeV2: return new OutboundModeV2();
    case DashboardWidget::outboundMode: return new OutboundMode();
    case DashboardWidget::trafficUsage: return new TrafficUsage();
    case DashboardWidget::networkDetection: return new NetworkDetection();
    case DashboardWidget::tunButton: return new TUNButton();
    case DashboardWidget::systemProxyButton: return new SystemProxyButton();
    case DashboardWidget::vpnButton: return nullptr;
  }
  // Reached only by a value outside the cases above; as with the VPN card, callers test for null
  // and skip it.
  return nullptr;
}

}  // namespace dashboard
