#pragma once

// The scrolling surface under the proxy grid and the proxies list: it paints
// only the cards on screen (their watchers follow the scroll), animates the
// scroll position on the frame clock and turns clicks on a card into the
// select rule or a delay test.
//
// By keyboard it is one Tab stop whose current item (a card, a header) shows
// the keyboard's ring: the arrow keys move between the items as they lie on
// screen, Home and End go to the first and last, Page Up and Page Down a
// screen at a time, and Space or Return presses the current item (a card
// picks its proxy). It starts on the item its owner names (the selected proxy).

#include <QAbstractScrollArea>
#include <QPixmap>
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "views/proxies/card.h"

class AnimationController;
class FocusRing;
class StateLayerSet;

namespace proxies {

// Values kept for what was painted lately, bounded by the caller, dropped when
// the canvas hides.
template <class T, class Key = QString, class Hash = std::hash<Key>>
class RecentCache {
 public:
  // The value under `key`; `make()` makes it when absent.
  template <class Make>
  const T& get(const Key& key, Make&& make) {
    auto [it, inserted] = entries_.try_emplace(key);
    it->second.used = ++clock_;
    if (inserted) it->second.value = make();
    return it->second.value;
  }
  // Keeps the `limit` values used most recently.
  void trim(std::size_t limit) {
    if (entries_.size() <= limit) return;
    std::vector<quint64> stamps;
    stamps.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) stamps.push_back(entry.used);
    const auto cut = stamps.begin() + static_cast<std::ptrdiff_t>(stamps.size() - limit);
    std::nth_element(stamps.begin(), cut, stamps.end());
    const quint64 oldestKept = *cut;
    std::erase_if(entries_, [oldestKept](const auto& e) { return e.second.used < oldestKept; });
  }
  void clear() { entries_.clear(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    T value;
    quint64 used = 0;
  };
  std::unordered_map<Key, Entry, Hash> entries_;
  quint64 clock_ = 0;
};

// Pictures of list headers and card backgrounds.
class PictureCache {
 public:
  // The picture under `key`; `paint` draws it (in logical pixels) when absent.
  const QPixmap& get(const QString& key, const QSize& size, qreal dpr, const std::function<void(QPainter&)>& paint);
  void trim(std::size_t limit) { pictures_.trim(limit); }
  void clear() { pictures_.clear(); }
  [[nodiscard]] std::size_t size() const { return pictures_.size(); }

 private:
  RecentCache<QPixmap> pictures_;
};

class CardCanvas : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // `barAlways`: the scroll bar's track and thumb show at all times.
  explicit CardCanvas(QWidget* parent = nullptr, bool barAlways = false);

  [[nodiscard]] double position() const;
  [[nodiscard]] double maxScrollExtent() const;
  // Immediate, clamped to the scroll range.
  void jumpTo(double target);
  // 300 ms on the ease-in curve, clamped to the scroll range.
  void animateTo(double target);
  [[nodiscard]] CardWatchers& watchers() { return watchers_; }
  [[nodiscard]] const CardWatchers& watchers() const { return watchers_; }
  // The card under a viewport point, as an index into watchers().visible().
  [[nodiscard]] std::optional<std::size_t> cardAt(const QPoint& point) const;
  // Presses the visible card at `index` (tests and keyboard): the select rule,
  // or the delay test when `delayElement`.
  void activateCard(std::size_t index, bool delayElement);
  // Laid-out card texts beyond those of the cards on screen that the cache keeps.
  static constexpr std::size_t kSpareTexts = 16;
  using TextsCache = RecentCache<CardTexts, CardTextsKey, CardTextsKeyHash>;
  [[nodiscard]] const TextsCache& cardTexts() const { return texts_; }
  // Laid-out card texts shared by every canvas, so that a page opened again
  // (or another one showing the same cards) shapes no text: those under `key`,
  // laid out when absent. A theme change (text scale included) drops them all;
  // the key holds everything else they depend on.
  [[nodiscard]] static CardTexts sharedCardTexts(const CardTextsKey& key, const ProxyCard& card,
                                                 const ProxyCardLook& look);
  // How many laid-out texts the shared cache keeps at most.
  static constexpr std::size_t kSharedTexts = 2048;
  [[nodiscard]] static std::size_t sharedCardTextsCount();
  // The state layers of the cards (and of whatever else the view paints), by key.
  [[nodiscard]] StateLayerSet* stateLayers() const { return layers_; }
  [[nodiscard]] static QString layerKey(const ProxyCard& card);

  // The keyboard's current item (its index among the owner's items), if any.
  [[nodiscard]] std::optional<int> currentItem() const;
  // The layer key of the item that shows the keyboard's ring now, if any.
  [[nodiscard]] std::optional<QString> ringedKey() const;
  // The current item's rectangle in viewport coordinates, if any.
  [[nodiscard]] std::optional<QRectF> currentItemRect() const;

 Q_SIGNALS:
  void scrolled(double position);

 protected:
  // Sets the scroll range for `contentHeight` (insets included).
  void setContentHeight(double contentHeight);
  // Recomputes the visible cards (called after every scroll and resize).
  virtual void syncVisible() = 0;
  // Fills the viewport with the surface colour, first, except where the
  // opaque pictures of the visible cards go (paintCards draws them).
  void fillSurface(QPainter& painter);
  // Paints the visible cards, then trims the text cache to them.
  void paintCards(QPainter& painter);
  // A state layer moved: repaints what shows it (a visible card by default).
  virtual void layerChanged(const QString& key);

  // The items the keyboard walks, in order: how many, each one's rectangle
  // in content coordinates, its key (the key of its state layer, which
  // outlives a new order of the items), and what pressing it does.
  [[nodiscard]] virtual int keyItemCount() const { return 0; }
  [[nodiscard]] virtual QRectF keyItemRect(int index) const;
  [[nodiscard]] virtual QString keyItemKey(int index) const;
  virtual void pressKeyItem(int index);
  // The item the keyboard starts on.
  [[nodiscard]] virtual int keyItemStart() const { return 0; }
  // The top of the room where an item is seen whole (below a pinned header).
  [[nodiscard]] virtual double keyViewTop() const { return 0; }
  // The items changed (a new group): the keyboard starts again where the owner says.
  void resetKeyItem();

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool viewportEvent(QEvent* event) override;

  CardWatchers watchers_;
  TextsCache texts_;
  PictureCache pictures_;
  StateLayerSet* layers_;
  // The visible card a left press went down on.
  std::optional<std::size_t> pressed_;

 private:
  // The shared background picture of the cards of one size and state.
  QPixmap background(const QSize& size, const ProxyCardLook& look, qreal dpr);
  void setHovered(std::optional<std::size_t> index);
  // Makes `index` the current item and scrolls it into view.
  void setCurrentItem(int index);
  [[nodiscard]] int keyItemIndex(const QString& key) const;
  // The item the arrow `key` leads to from `from`, or `from`.
  [[nodiscard]] int itemTowards(int from, int key) const;
  struct Background {
    quint64 generation = 0;
    QSize size;
    int state = 0;
    qreal dpr = 1;
    QPixmap picture;
  };
  // A few sizes in their few states, the most recently made last.
  std::vector<Background> backgrounds_;
  AnimationController* scroll_;
  double scrollFrom_ = 0;
  double scrollTo_ = 0;
  // The keyboard's current item, by key; the ring while the keyboard brought the focus.
  std::optional<QString> currentKey_;
  ::FocusRing* ring_;
};

}  // namespace proxies
