#pragma once

// The proxy card, painted: the grid and the list paint only the cards on
// screen, and `CardWatchers` watches the cells of exactly those cards, so a
// delay result repaints the one card that shows it.
//
//   watchers.sync({{card, rect}, ...});        // after every scroll or layout
//   paintProxyCard(painter, rect, card, watchers.look(i));

#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <unordered_map>
#include <memory>
#include <optional>
#include <vector>

#include "color/color_scheme.h"
#include "enum/enums.h"
#include "models/group.h"

class QPainter;
class QWidget;
class Ticker;
namespace cells {
class Scope;
template <class T>
class Value;
}

namespace proxies {

// The inputs of one card.
struct ProxyCard {
  QString groupName;
  Proxy proxy;
  GroupType groupType = GroupType::Selector;
  ProxyCardType cardType = ProxyCardType::expand;
  std::optional<QString> testUrl;
  bool operator==(const ProxyCard&) const = default;
};

// What the card's cells say, and its pointer state.
struct ProxyCardLook {
  std::optional<int> delay;
  bool selected = false;
  // URLTest/Fallback: the user's fixed choice is this proxy (the badge).
  bool fixedChoice = false;
  QString desc;
  // Hovered or pressed: a plain card's border shows it.
  bool active = false;
  // The card's state layer now (0 at rest).
  double layerOpacity = 0;
  // The keyboard's current card: its ring shows.
  bool focused = false;
  double spinnerMs = 0;
  // While the delay element fades through from an earlier value: that value
  // and the progress (0..1) of the change.
  std::optional<std::optional<int>> previousDelay;
  double delaySwitch = 1;
  // The painting widget's scheme (`theme().scheme(widget)`); null: the application's.
  const ColorScheme* scheme = nullptr;

  [[nodiscard]] const ColorScheme& colors() const;
};

// The texts of one card body, elided and wrapped once and laid out as static
// texts, so that painting the card again shapes no text.
struct CardTexts {
  struct Line {
    QStaticText text;
    QPointF at;  // the top-left corner, from the card's top-left corner
  };
  std::vector<Line> name;  // in bodyMedium
  std::optional<Line> sub;  // the description or the type, in bodySmall
};
[[nodiscard]] CardTexts layoutCardTexts(const QSizeF& size, const ProxyCard& card, const ProxyCardLook& look);
// What a card's laid-out texts depend on: everything they show, the card's
// size and the theme.
struct CardTextsKey {
  quint64 generation = 0;
  QSize size;
  ProxyCardType cardType = ProxyCardType::expand;
  // Small cards cut their type text at the delay element.
  int delayWidth = 0;
  QString name;
  QString type;
  QString desc;
  bool operator==(const CardTextsKey&) const = default;
};
struct CardTextsKeyHash {
  std::size_t operator()(const CardTextsKey& key) const noexcept;
};
[[nodiscard]] CardTextsKey cardTextsKey(const ProxyCard& card, const ProxyCardLook& look, const QSize& size);

void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look);
// The parts of the card: the background (the same for every card of one size
// and state, so it is cached as one picture), then the texts and badge (from
// texts laid out beforehand) and the delay element (painted over them, as it
// changes often) through paintProxyCardContents.
void paintProxyCardBackground(QPainter& painter, const QRectF& rect, const ProxyCardLook& look);
// The card's state layer at look.layerOpacity (nothing at rest) and the
// keyboard's ring of the current card.
void paintProxyCardLayer(QPainter& painter, const QRectF& rect, const ProxyCardLook& look);
// The state bits of a card background (selected, active): with the size and
// the theme, what its cached picture depends on. The state layer goes over it.
[[nodiscard]] int cardBackgroundState(const ProxyCardLook& look);
void paintProxyCardDelay(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look);
// Texts, badges and delay elements of cards side by side (that do not
// overlap), painted part by part: each font is set once for all of them.
struct CardPaint {
  QRectF rect;
  const ProxyCard* card = nullptr;
  ProxyCardLook look;
  const CardTexts* texts = nullptr;
};
void paintProxyCardContents(QPainter& painter, const std::vector<CardPaint>& cards);
// The type text of a shrink or min card when it is cut (its tooltip), else "".
[[nodiscard]] QString cutTypeText(const QRectF& rect, const ProxyCard& card, std::optional<int> delay);
// The box of the delay element (bolt, spinner or text) inside a card.
[[nodiscard]] QRectF delayElementRect(const QRectF& rect, const ProxyCard& card, std::optional<int> delay);
// Whether a press at `pos` runs the card's delay test (the bolt or the delay text).
[[nodiscard]] bool hitsDelayTest(const QRectF& rect, const ProxyCard& card, std::optional<int> delay,
                                 const QPointF& pos);

// Watches the delay, selection, fixed choice and description of the cards on
// screen and repaints the card whose value changed. A delay element that
// changes on screen fades through to the new one on the frame clock.
class CardWatchers {
 public:
  struct Visible {
    ProxyCard card;
    QRect rect;
  };

  explicit CardWatchers(QWidget* target);
  ~CardWatchers();
  CardWatchers(const CardWatchers&) = delete;
  CardWatchers& operator=(const CardWatchers&) = delete;

  // Keeps watchers for exactly these cards.
  void sync(std::vector<Visible> visible);
  [[nodiscard]] const std::vector<Visible>& visible() const { return visible_; }
  [[nodiscard]] ProxyCardLook look(std::size_t index) const;
  [[nodiscard]] std::optional<int> delay(const ProxyCard& card) const;
  // Watchers alive now (tests: only what is on screen is watched).
  [[nodiscard]] std::size_t watcherCount() const;

 private:
  // One per watched cell: its value and the visible cards (indices into
  // visible_) that show it.
  struct DelayEntry {
    std::unique_ptr<cells::Scope> scope;
    std::optional<int> value;
    // While the delay element fades through: the earlier value and the start.
    bool switching = false;
    std::optional<int> from;
    double startMs = 0;
    std::vector<std::size_t> cards;
  };
  struct GroupEntry {
    std::unique_ptr<cells::Scope> scope;
    std::optional<QString> selected;
    std::optional<QString> recorded;
    std::vector<std::size_t> cards;
  };
  struct DescEntry {
    std::unique_ptr<cells::Scope> scope;
    QString desc;
    std::vector<std::size_t> cards;
  };
  struct Slot {
    DelayEntry* delay = nullptr;
    GroupEntry* group = nullptr;
    DescEntry* desc = nullptr;  // expand cards only
  };

  // Marks the cards for repainting; one update follows once the cells' change
  // has reached every watcher.
  void repaint(const std::vector<std::size_t>& cards);
  void onFrame();
  void startSwitch(DelayEntry& entry, std::optional<int> from);

  QPointer<QWidget> target_;
  std::vector<Visible> visible_;
  std::vector<Slot> slots_;
  bool syncing_ = false;
  std::unordered_map<QString, DelayEntry> delays_;
  std::unordered_map<QString, GroupEntry> groups_;
  std::unordered_map<QString, DescEntry> descs_;
  // Bumped when cards are marked: its watcher runs after the other watchers of
  // the same change and repaints what they marked, in one update.
  std::unique_ptr<cells::Value<quint64>> repaintTicket_;
  std::unique_ptr<cells::Scope> ticketScope_;
  QRect pendingRepaint_;
  // Frames while a card shows the progress indicator or a delay switch runs.
  Ticker* spinner_ = nullptr;
};

}  // namespace proxies
