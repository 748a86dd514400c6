/*
 * Text forms for records that hold values with no natural text, such as callbacks and widget
 * pointers. The two helpers turn those into short marks, and the toString() methods pass them on
 * beside the ordinary fields.
 */
#include "models/app_bar_state.h"
#include "models/common_message.h"
#include "models/text_form.h"

namespace {

// Hexadecimal without padding; the pointer is never dereferenced, so null prints as "0x0".
QString pointerText(const void* pointer) {
  return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(pointer), 0, 16);
}

QString callbackText(bool set) { return set ? QStringLiteral("Closure") : QStringLiteral("null"); }

}  // namespace

QString MessageAction::toString() const {
  // The two-argument arg() substitutes in one pass, so a "%2" inside the label stays as it is.
  return QStringLiteral("(%1, %2)").arg(label, callbackText(bool(action)));
}

QString CommonMessage::toString() const {
  return TextForm(QStringLiteral("CommonMessage"))
      .add("id", id)
      .add("text", text)
      .add("duration", QStringLiteral("%1ms").arg(duration.count()))
      .add("actionState", actionState)
      .str();
}

QString AppBarSearchState::toString() const {
  return TextForm(QStringLiteral("AppBarSearchState"))
      .add("onSearch", callbackText(bool(onSearch)))
      .add("autoAddSearch", autoAddSearch)
      .add("query", query)
      .str();
}

QString AppBarState::toString() const {
  std::vector<QString> actionTexts;
  for (const auto* widget : actions) actionTexts.push_back(pointerText(widget));
  return TextForm(QStringLiteral("AppBarState"))
      .add("actions", actionTexts)
      .add("searchState", searchState)
      .add("editState", editState)
      .str();
}
