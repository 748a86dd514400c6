/*
 * Builds the update dialogs' fixed palette on the first call and returns the same constant object
 * afterwards; the values follow the struct's field order.
 */
#include "widgets/theme/update_dialog_look.h"

const UpdateDialogColors& updateDialogColors() {
  static const UpdateDialogColors colors{QColor::fromRgb(0xFF3B82F6), QColor::fromRgb(0xFF8B5CF6),
                                         QColor::fromRgb(0xFFFFFFFF), QColor::fromRgb(0xFFFF9F43),
                                         QColor::fromRgb(0xFF10B981), QColor::fromRgb(0xFFFFFFFF),
                                         QColor::fromRgb(0xFF1F2937)};
  return colors;
}
