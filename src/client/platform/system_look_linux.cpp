#include "platform/system_look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace platform::system_look {

namespace {

// The generic desktop's body text size, which the client's sizes are made for.
constexpr double kGenericDesktopPointSize = 9.0;

// The test platforms have no desktop behind them: they report nothing.
bool desktopReports() {
  if (!qGuiApp) return false;
  const QString name = QGuiApplication::platformName();
  return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace

std::optional<QColor> accentColor() {
  if (!desktopReports()) return std::nullopt;
  QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
  if (!highlight.isValid()) return std::nullopt;
  highlight.setAlpha(255);
  return highlight;
}

std::optional<AccentPalette> accentPalette() { return std::nullopt; }

std::optional<double> textScaleFactor() {
  if (!desktopReports()) return std::nullopt;
  return textScaleFromFontSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF(),
                               kGenericDesktopPointSize);
}

}  // namespace platform::system_look
