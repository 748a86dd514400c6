#pragma once

// The account module's named colours and motion: its screens keep their own
// look (black ink on white in the light theme) beside the Material scheme.
// The dark theme turns the same roles into light ink on a dark page. Read them
// at paint time, like the scheme:
//
//   painter.fillRect(rect(), appColors().page);

#include <QColor>
#include <chrono>

struct AppColors {
  // The page behind the account screens and the cards on it.
  QColor page;
  QColor card;
  QColor cardBorder;
  // Black ink (icon tiles, primary buttons, the selected side-bar row) and what stands on it.
  QColor ink;
  QColor onInk;
  // Body text, secondary text and faint hints.
  QColor text;
  QColor muted;
  QColor faint;
  // Text fields.
  QColor fieldFill;
  QColor fieldBorder;
  // A busy primary button.
  QColor busy;
  // Errors (#EF4444) and their pale box.
  QColor error;
  QColor errorBg;
  // A filled red button (a destructive answer such as the logout's) and its label.
  QColor danger;
  QColor onDanger;
  // Success (#22C55E) and its pale box (greenBg: 10 % of it).
  QColor success;
  QColor greenBg;
  // Results and earned money on the account pages (#10B981), pending states
  // (#FBBF24), and the upload share of traffic (#4A5565; the download share is `text`).
  QColor positive;
  QColor pending;
  QColor upload;
  // The power button while connected.
  QColor connected;
  QColor idle;
  // The symbol and the state layer on the power button.
  QColor onPower;
  // Links in notice bodies.
  QColor link;
  // The side bar's unselected rows.
  QColor sideMuted;
  // The light palette of the proxies page opened from the account home (its
  // surface is also the page background of the tools page opened from the user centre).
  QColor proxiesPrimary;
  QColor proxiesSurface;
  QColor proxiesSurfaceLowest;
  QColor proxiesSurfaceContainer;
  QColor proxiesOnSurface;
  QColor proxiesOnSurfaceVariant;
  QColor proxiesOutline;
};

// The set for the theme's brightness now.
[[nodiscard]] const AppColors& appColors();

namespace accel_motion {
using Ms = std::chrono::milliseconds;
// The side bar's row and the mode segments change look over this.
inline constexpr Ms kSelect{200};
// The power button's change of look.
inline constexpr Ms kPower{400};
// The popup notice waits this long after the load that brought it.
inline constexpr Ms kPopupDelay{500};
}  // namespace accel_motion
