/*
 * Answers questions about enum values from fixed tables: dashboard cards and their platforms, the
 * keys behind a modifier, group type keywords and log level colours. The tables are constants with
 * static storage, so the references, spans and string views handed out stay valid for the whole
 * run. A widget finds its card by position and a card finds its widget by address, so both
 * directions rest on the same table.
 */
#include "enum/enums.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kWideCardColumns = 8;
constexpr int kCardColumns = 4;

// One card per DashboardWidget value, in declared order.
constexpr std::array<DashboardCard, 7> kDashboardCards{{
    {"OutboundModeV2", kWideCardColumns, std::nullopt},
    {"OutboundMode", kCardColumns, std::nullopt},
    {"TrafficUsage", kCardColumns, std::nullopt},
    {"NetworkDetection", kCardColumns, std::nullopt},
    {"TUNButton", kCardColumns, std::nullopt},
    {"VpnButton", kCardColumns, std::nullopt},
    {"SystemProxyButton", kCardColumns, std::nullopt},
}};
// Compares sizes only: `card` indexes by position, so a row out of the declared order would still
// compile and give a widget the wrong card.
static_assert(kDashboardCards.size() == EnumInfo<DashboardWidget>::entries.size());

constexpr std::array kAllPlatforms{SupportPlatform::Windows, SupportPlatform::macOS, SupportPlatform::Linux,
                                   SupportPlatform::Android};
constexpr std::array kDesktopPlatforms{SupportPlatform::Windows, SupportPlatform::macOS,
                                       SupportPlatform::Linux};
constexpr std::array kAndroidOnly{SupportPlatform::Android};

constexpr std::array kAltKeys{Qt::Key_Alt, Qt::Key_AltGr};
constexpr std::array kCapsLockKeys{Qt::Key_CapsLock};
constexpr std::array kControlKeys{Qt::Key_Control};
constexpr std::array kFnKeys{kKeyFn};
constexpr std::array kMetaKeys{Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_Super_R};
constexpr std::array kShiftKeys{Qt::Key_Shift};

constexpr QRgb kDebugGrey = 0xFFBDBDBD;
constexpr QRgb kOrangeAccent = 0xFFFFAB40;
constexpr QRgb kRedAccent = 0xFFFF5252;
constexpr QRgb kSilentGrey = 0xFF616161;
constexpr double kWarningDarken = 0.10;

}  // namespace

namespace DashboardWidgetExt {

const DashboardCard& card(DashboardWidget widget) {
  return kDashboardCards.at(enumIndex(widget));
}

std::span<const SupportPlatform> platforms(DashboardWidget widget) {
  switch (widget) {
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton: return kDesktopPlatforms;
    case DashboardWidget::vpnButton: return kAndroidOnly;
    // A widget not named above counts as supported on all four platforms, so a new one that is
    // limited to some needs its own case.
    default: return kAllPlatforms;
  }
}

bool isSupported(DashboardWidget widget) {
  for (const auto platform : platforms(widget))
    if (platform == SupportPlatformExt::currentPlatform()) return true;
  return false;
}

// Compares addresses, not contents: `held` must be the reference that `card` returned, and a copy
// with equal fields ends in the exception.
DashboardWidget getDashboardWidget(const DashboardCard& held) {
  for (const auto widget : enumValues<DashboardWidget>())
    if (&card(widget) == &held) return widget;
  throw std::invalid_argument("not a card held by a DashboardWidget value");
}

}  // namespace DashboardWidgetExt

std::span<const Qt::Key> KeyboardModifierExt::keys(KeyboardModifier modifier) {
  switch (modifier) {
    case KeyboardModifier::alt: return kAltKeys;
    case KeyboardModifier::capsLock: return kCapsLockKeys;
    case KeyboardModifier::control: return kControlKeys;
    case KeyboardModifier::fn: return kFnKeys;
    case KeyboardModifier::meta: return kMetaKeys;
    case KeyboardModifier::shift: return kShiftKeys;
  }
  return {};
}

namespace {

// The configuration keywords of the group types, read and written alike.
constexpr std::array<std::pair<std::string_view, GroupType>, 5> kGroupKeywords{{
    {"select", GroupType::Selector},
    {"url-test", GroupType::URLTest},
    {"fallback", GroupType::Fallback},
    {"load-balance", GroupType::LoadBalance},
    {"relay", GroupType::Relay},
}};

}  // namespace

// The match is exact and case-sensitive: "url-test" gives URLTest, while "URL-Test" throws.
GroupType GroupTypeExt::parseProfileType(std::string_view keyword) {
  for (const auto& [text, type] : kGroupKeywords)
    if (text == keyword) return type;
  throw JsonReadError("unimplemented group type \"" + std::string(keyword) + "\"");
}

std::string_view GroupTypeExt::keyword(GroupType type) {
  for (const auto& [text, value] : kGroupKeywords)
    if (value == type) return text;
  // Reached only for a value without a row in the table; it then yields "select", the first row.
  return kGroupKeywords.front().first;
}

// Lists the names of the enum entries in their declared order, not the configuration keywords that
// `parseProfileType` accepts.
QStringList GroupTypeExt::valueList() {
  QStringList names;
  for (const auto& entry : EnumInfo<GroupType>::entries)
    names.append(QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
  return names;
}

std::optional<QColor> LogLevelExt::color(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return QColor::fromRgba(kDebugGrey);
    // No colour of its own; the caller decides what to show.
    case LogLevel::info: return std::nullopt;
    case LogLevel::warning: {
      const QColor orange = QColor::fromRgba(kOrangeAccent).toHsl();
      // Darkens by lowering the HSL lightness by a fixed amount: FFAB40 has about 0.625, which
      // becomes 0.525. The clamp keeps the result in the range `fromHslF` accepts.
      const double lightness = std::clamp(orange.lightnessF() - kWarningDarken, 0.0, 1.0);
      return QColor::fromHslF(orange.hslHueF(), orange.hslSaturationF(), lightness, orange.alphaF()).toRgb();
    }
    case LogLevel::error: return QColor::fromRgba(kRedAccent);
    case LogLevel::silent: return QColor::fromRgba(kSilentGrey);
  }
  return std::nullopt;
}
