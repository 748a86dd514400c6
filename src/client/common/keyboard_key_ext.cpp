/*
 * Translates between Qt keys, USB HID usages and display labels with one table. The table is built
 * at the first use and searched from the front, so the first row wins where a Qt key appears
 * twice. The public functions only pick a field from the row found, and give "Unknown" or no value
 * when there is none.
 */
#include "common/keyboard_key_ext.h"

#include <vector>

#include "enum/enums.h"

namespace KeyboardKeyExt {
namespace {

struct KnownKey {
  Qt::Key key;
  std::uint32_t usage;
  QString label;
};

// A usage carries its page in the upper 16 bits and the key's id in the lower ones, so the two are
// joined with a bitwise or.
constexpr std::uint32_t kKeyboardPage = 0x00070000;
constexpr std::uint32_t kFnUsage = 0x00000012;

// The table does not change once built, so the row pointers that findKey and findUsage return stay
// valid.
const std::vector<KnownKey>& knownKeyLabels() {
  static const auto table = [] {
    std::vector<KnownKey> keys;
    const auto add = [&](Qt::Key key, std::uint32_t id, const QString& label) {
      keys.push_back({key, kKeyboardPage | id, label});
    };
    // Relies on both numberings running from A to Z without a gap: Z is i = 25 and gets 0x04 + 25
    // = 0x1D.
    for (int i = 0; i < 26; ++i) add(Qt::Key(Qt::Key_A + i), 0x04 + i, QString(QChar(u'A' + i)));
    // The usages place 0 after 9, unlike Qt, so 0 has a row of its own: 1 gets 0x1E, 9 gets 0x1E +
    // 9 - 1 = 0x26, and 0 gets 0x27.
    for (int i = 1; i <= 9; ++i) add(Qt::Key(Qt::Key_0 + i), 0x1E + i - 1, QString::number(i));
    add(Qt::Key_0, 0x27, QStringLiteral("0"));
    add(Qt::Key_Return, 0x28, QStringLiteral("ENTER"));
    add(Qt::Key_Escape, 0x29, QStringLiteral("ESCAPE"));
    add(Qt::Key_Backspace, 0x2A, QStringLiteral("BACKSPACE"));
    add(Qt::Key_Tab, 0x2B, QStringLiteral("TAB"));
    add(Qt::Key_Space, 0x2C, QStringLiteral("SPACE"));
    add(Qt::Key_Minus, 0x2D, QStringLiteral("-"));
    add(Qt::Key_Equal, 0x2E, QStringLiteral("="));
    add(Qt::Key_BracketLeft, 0x2F, QStringLiteral("["));
    add(Qt::Key_BracketRight, 0x30, QStringLiteral("]"));
    add(Qt::Key_Backslash, 0x31, QStringLiteral("\\"));
    // The ids jump from 0x31 to 0x33; a usage with id 0x32 has no row and reads as "Unknown".
    add(Qt::Key_Semicolon, 0x33, QStringLiteral(";"));
    add(Qt::Key_Apostrophe, 0x34, QStringLiteral("\""));
    add(Qt::Key_QuoteLeft, 0x35, QStringLiteral("`"));
    add(Qt::Key_Comma, 0x36, QStringLiteral(","));
    add(Qt::Key_Period, 0x37, QStringLiteral("."));
    add(Qt::Key_Slash, 0x38, QStringLiteral("/"));
    add(Qt::Key_CapsLock, 0x39, QStringLiteral("CAPSLOCK"));
    // F1 gets 0x3A and F12 gets 0x3A + 11 = 0x45. The ids from 0x46 to 0x49 have no row.
    for (int i = 0; i < 12; ++i) add(Qt::Key(Qt::Key_F1 + i), 0x3A + i, QStringLiteral("F%1").arg(i + 1));
    add(Qt::Key_Home, 0x4A, QStringLiteral("HOME"));
    add(Qt::Key_PageUp, 0x4B, QStringLiteral("PAGEUP"));
    add(Qt::Key_Delete, 0x4C, QStringLiteral("DELETE"));
    add(Qt::Key_End, 0x4D, QStringLiteral("END"));
    add(Qt::Key_PageDown, 0x4E, QStringLiteral("PAGEDOWN"));
    add(Qt::Key_Right, 0x4F, QStringLiteral("→"));
    add(Qt::Key_Left, 0x50, QStringLiteral("←"));
    add(Qt::Key_Down, 0x51, QStringLiteral("↓"));
    add(Qt::Key_Up, 0x52, QStringLiteral("↑"));
    // Left keys first, so a Qt key maps to the left usage.
    add(Qt::Key_Control, 0xE0, QStringLiteral("CTRL"));
    add(Qt::Key_Shift, 0xE1, QStringLiteral("SHIFT"));
    add(Qt::Key_Alt, 0xE2, QStringLiteral("ALT"));
    add(Qt::Key_Meta, 0xE3, QStringLiteral("WIN"));
    // These repeat the Qt keys above, so they are found by usage only: 0x000700E4 gives
    // Qt::Key_Control, but usageOf(Qt::Key_Control) gives 0x000700E0.
    add(Qt::Key_Control, 0xE4, QStringLiteral("CTRL"));
    add(Qt::Key_Shift, 0xE5, QStringLiteral("SHIFT"));
    add(Qt::Key_Alt, 0xE6, QStringLiteral("ALT"));
    add(Qt::Key_Meta, 0xE7, QStringLiteral("WIN"));
    // Added without the helper, which would put the keyboard page in front and make it 0x00070012,
    // the usage of the letter O.
    keys.push_back({kKeyFn, kFnUsage, QStringLiteral("FN")});
    return keys;
  }();
  return table;
}

const KnownKey* findKey(Qt::Key key) {
  for (const auto& known : knownKeyLabels())
    if (known.key == key) return &known;
  return nullptr;
}

const KnownKey* findUsage(std::uint32_t usage) {
  for (const auto& known : knownKeyLabels())
    if (known.usage == usage) return &known;
  return nullptr;
}

const QString kUnknown = QStringLiteral("Unknown");

}  // namespace

QString label(Qt::Key key) {
  const auto* known = findKey(key);
  return known ? known->label : kUnknown;
}

QString labelOfUsage(std::uint32_t usbHidUsage) {
  const auto* known = findUsage(usbHidUsage);
  return known ? known->label : kUnknown;
}

std::optional<std::uint32_t> usageOf(Qt::Key key) {
  const auto* known = findKey(key);
  return known ? std::optional(known->usage) : std::nullopt;
}

std::optional<Qt::Key> keyOfUsage(std::uint32_t usbHidUsage) {
  const auto* known = findUsage(usbHidUsage);
  return known ? std::optional(known->key) : std::nullopt;
}

}  // namespace KeyboardKeyExt
