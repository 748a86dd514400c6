/*
 * Copies the palette's colours, so a kept set misses later theme changes.
 */
#include "widgets/theme/status_colors.h"

#include "widgets/theme/app_colors.h"

StatusColors statusColors() {
  const AppColors& app = appColors();
  return {.amber = app.pending, .paid = app.positive, .slate = app.upload};
}
