/*
 * Builds two complete colour sets, one light and one dark, and hands out the one that fits the
 * theme's brightness at the moment of the call. Both sets are built on the first call and then
 * kept for the life of the program, so a later change of theme only changes which one is returned.
 * A reference held across such a change still points at the earlier set.
 */
#include "widgets/theme/app_colors.h"

#include "widgets/theme/theme.h"

namespace {

// fromRgb() ignores the alpha byte of its argument and gives an opaque colour, so the 0xFF in the
// callers' values has no effect and the opacity comes from alpha (0..255) alone.
QColor withAlpha(QRgb rgb, int alpha) {
  QColor c = QColor::fromRgb(rgb);
  c.setAlpha(alpha);
  return c;
}

// Each role must be set here and in dark(): a default QColor is invalid, and nothing falls back to
// the other set.
AppColors light() {
  AppColors c;
  c.page = QColor::fromRgb(0xFFFFFFFF);
  c.card = QColor::fromRgb(0xFFFFFFFF);
  c.cardBorder = QColor::fromRgb(0xFFF3F4F6);
  c.ink = QColor::fromRgb(0xFF0A0B10);
  c.onInk = QColor::fromRgb(0xFFFFFFFF);
  c.text = QColor::fromRgb(0xFF1A1C1E);
  c.muted = QColor::fromRgb(0xFF6A7282);
  c.faint = QColor::fromRgb(0xFF99A1AF);
  c.fieldFill = QColor::fromRgb(0xFFF9FAFB);
  c.fieldBorder = QColor::fromRgb(0xFFE5E7EB);
  c.busy = QColor::fromRgb(0xFFBDBDBD);
  c.error = QColor::fromRgb(0xFFEF4444);
  c.errorBg = QColor::fromRgb(0xFFFEF2F2);
  c.danger = QColor::fromRgb(0xFFEF4444);
  c.onDanger = QColor::fromRgb(0xFFFFFFFF);
  c.success = QColor::fromRgb(0xFF22C55E);
  // 26 of 255 is about 10 %, so the surface beneath shows through.
  c.greenBg = withAlpha(0xFF22C55E, 26);
  c.positive = QColor::fromRgb(0xFF10B981);
  c.pending = QColor::fromRgb(0xFFFBBF24);
  c.upload = QColor::fromRgb(0xFF4A5565);
  c.connected = QColor::fromRgb(0xFF00BC7D);
  c.idle = QColor::fromRgb(0xFFD1D5DC);
  c.onPower = QColor::fromRgb(0xFFFFFFFF);
  c.link = QColor::fromRgb(0xFF3B82F6);
  c.sideMuted = QColor::fromRgb(0xFF6A7282);
  c.proxiesPrimary = QColor::fromRgb(0xFF000000);
  c.proxiesSurface = QColor::fromRgb(0xFFF8F9FA);
  c.proxiesSurfaceLowest = QColor::fromRgb(0xFFFFFFFF);
  c.proxiesSurfaceContainer = QColor::fromRgb(0xFFF9FAFB);
  c.proxiesOnSurface = QColor::fromRgb(0xFF1A1C1E);
  c.proxiesOnSurfaceVariant = QColor::fromRgb(0xFF99A1AF);
  c.proxiesOutline = QColor::fromRgb(0xFFF3F4F6);
  return c;
}

AppColors dark() {
  AppColors c;
  c.page = QColor::fromRgb(0xFF111217);
  c.card = QColor::fromRgb(0xFF1A1B21);
  c.cardBorder = QColor::fromRgb(0xFF2A2C33);
  c.ink = QColor::fromRgb(0xFFF3F4F6);
  c.onInk = QColor::fromRgb(0xFF0A0B10);
  c.text = QColor::fromRgb(0xFFE5E7EB);
  c.muted = QColor::fromRgb(0xFF9CA3AF);
  c.faint = QColor::fromRgb(0xFF6B7280);
  c.fieldFill = QColor::fromRgb(0xFF1F2027);
  c.fieldBorder = QColor::fromRgb(0xFF33353D);
  c.busy = QColor::fromRgb(0xFF4B5563);
  c.error = QColor::fromRgb(0xFFF87171);
  // Translucent here (38 of 255, about 15 %) but opaque in light(), so the result depends on what
  // it is painted over.
  c.errorBg = withAlpha(0xFFEF4444, 38);
  c.danger = QColor::fromRgb(0xFFDC2626);
  c.onDanger = QColor::fromRgb(0xFFFFFFFF);
  c.success = QColor::fromRgb(0xFF4ADE80);
  c.greenBg = withAlpha(0xFF22C55E, 38);
  c.positive = QColor::fromRgb(0xFF34D399);
  c.pending = QColor::fromRgb(0xFFFBBF24);
  c.upload = QColor::fromRgb(0xFF9CA3AF);
  c.connected = QColor::fromRgb(0xFF00BC7D);
  c.idle = QColor::fromRgb(0xFF4B5563);
  c.onPower = QColor::fromRgb(0xFFFFFFFF);
  c.link = QColor::fromRgb(0xFF60A5FA);
  c.sideMuted = QColor::fromRgb(0xFF9CA3AF);
  c.proxiesPrimary = QColor::fromRgb(0xFFF3F4F6);
  c.proxiesSurface = QColor::fromRgb(0xFF111217);
  c.proxiesSurfaceLowest = QColor::fromRgb(0xFF0A0B10);
  c.proxiesSurfaceContainer = QColor::fromRgb(0xFF1A1B21);
  c.proxiesOnSurface = QColor::fromRgb(0xFFE5E7EB);
  c.proxiesOnSurfaceVariant = QColor::fromRgb(0xFF9CA3AF);
  c.proxiesOutline = QColor::fromRgb(0xFF2A2C33);
  return c;
}

}  // namespace

const AppColors& appColors() {
  static const AppColors lightColors = light();
  static const AppColors darkColors = dark();
  // The brightness is asked anew on each call.
  return theme().isDark() ? darkColors : lightColors;
}
