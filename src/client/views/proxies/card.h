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
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "enum/enums.h"
#include "models/group.h"

class QPainter;
class QWidget;
class Ticker;
namespace cells {
class Scope;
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
  bool hovered = false;
  bool pressed = false;
  double spinnerMs = 0;
  // While the delay element fades through from an earlier value: that value
  // and the progress (0..1) of the change.
  std::optional<std::optional<int>> previousDelay;
  double delaySwitch = 1;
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
// The key of a card's laid-out texts: everything they show, the card's size and the theme.
[[nodiscard]] QString cardTextsKey(const ProxyCard& card, const ProxyCardLook& look, const QSize& size);

void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look);
// The parts of the card: the background (the same for every card of one size
// and state, so it is cached as one picture), the texts and badge (from texts
// laid out beforehand), and the delay element (painted over them, as it
// changes often).
void paintProxyCardBackground(QPainter& painter, const QRectF& rect, const ProxyCardLook& look);
// The key of a card background's cached picture: its size, state and the theme.
[[nodiscard]] QString cardBackgroundKey(const ProxyCardLook& look, const QSize& size);
void paintProxyCardContent(QPainter& painter, const QRectF& rect, const ProxyCardLook& look, const CardTexts& texts);
void paintProxyCardDelay(QPainter& painter, const QRectF& rect, const ProxyCard& card, const ProxyCardLook& look);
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
  struct CardKeys {
    QString delay;
    QString desc;
  };
  void repaintWhere(const QString CardKeys::*field, const QString& key);
  void repaintGroup(const QString& group);
  void onFrame();
  void startSwitch(const QString& key, std::optional<int> from);

  QPointer<QWidget> target_;
  std::vector<Visible> visible_;
  std::vector<CardKeys> keys_;
  bool syncing_ = false;
  std::map<QString, std::unique_ptr<cells::Scope>> delayScopes_;
  std::map<QString, std::optional<int>> delays_;
  struct DelaySwitch {
    std::optional<int> from;
    double startMs = 0;
  };
  std::map<QString, DelaySwitch> switches_;
  std::map<QString, std::unique_ptr<cells::Scope>> groupScopes_;
  std::map<QString, std::optional<QString>> selected_;
  std::map<QString, std::optional<QString>> recorded_;
  std::map<QString, std::unique_ptr<cells::Scope>> descScopes_;
  std::map<QString, QString> descs_;
  // Frames while a card shows the progress indicator or a delay switch runs.
  Ticker* spinner_ = nullptr;
};

}  // namespace proxies
