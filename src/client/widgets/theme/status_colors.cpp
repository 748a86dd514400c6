#include "widgets/theme/status_colors.h"

#include "widgets/theme/theme.h"

const StatusColors& statusColors() {
  static const StatusColors light{QColor::fromRgb(0xFFFBBF24), QColor::fromRgb(0xFF10B981), QColor::fromRgb(0xFF4A5565)};
  static const StatusColors dark{QColor::fromRgb(0xFFFBBF24), QColor::fromRgb(0xFF34D399), QColor::fromRgb(0xFF9CA3AF)};
  return theme().isDark() ? dark : light;
}
