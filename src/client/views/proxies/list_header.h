#pragma once

// The header card of a group in the proxies list: where its parts lie and how
// it is painted. The card shows the group's icon, its name, its type with the
// selected proxy, and its buttons (locate and delay test while unfolded, then
// the unfold button with its chevron).
//
//   paintListHeader(painter, card, {.name = group.name, .type = group.type, ...});

#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

#include "enum/enums.h"

class QPainter;

namespace proxies {

// The parts of a header card that take presses.
struct HeaderButtons {
  std::optional<QRectF> locate;
  std::optional<QRectF> test;
  QRectF unfold;
};
[[nodiscard]] HeaderButtons headerButtons(const QRectF& card, bool expanded);
// The width the group icon takes (with its gap to the text) for an icon style.
[[nodiscard]] double headerIconRoom(ProxiesIconStyle style, double headerHeight);
// Where a header card shows its group's icon; empty for the "none" style.
[[nodiscard]] QRectF headerIconRect(const QRectF& card, ProxiesIconStyle style);

// The parts of a header with a state layer of their own.
enum class HeaderPart { card, locate, test, unfold };
// The part of the card under `point` (a point on the card).
[[nodiscard]] HeaderPart headerPartAt(const QRectF& card, bool expanded, const QPointF& point);

// What one header card shows.
struct HeaderLook {
  QString name;
  GroupType type = GroupType::Selector;
  // The group has an icon of its own (an icon widget laid over the card).
  bool ownIcon = false;
  // The group's selected proxy.
  std::optional<QString> selected;
  bool expanded = false;
  // The chevron's turn (0 folded, 0.5 unfolded).
  double turns = 0;
  ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
  // The state layers' opacities, by HeaderPart.
  std::array<double, 4> layers{};
  // The part that shows the keyboard's ring, if any.
  std::optional<HeaderPart> ring;
};

void paintListHeader(QPainter& painter, const QRectF& card, const HeaderLook& look);
// What a picture of the card at `size` depends on (the theme included); the
// chevron and the state layers are not part of it.
[[nodiscard]] QString headerPictureKey(const HeaderLook& look, const QSize& size);

}  // namespace proxies
