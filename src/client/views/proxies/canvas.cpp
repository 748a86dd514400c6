#include "views/proxies/canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "common/detached.h"
#include "views/proxies/common.h"
#include "widgets/dialog/common_scroll_bar.h"
#include "widgets/effects/state_layer.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/theme/proxies_metrics.h"
#include "widgets/theme/theme.h"

namespace proxies {

namespace {
// Card backgrounds kept: a size in its few states (plain, selected, hovered, pressed).
constexpr std::size_t kBackgrounds = 8;

struct SharedTexts {
  CardCanvas::TextsCache cache;
  quint64 generation = 0;
};

SharedTexts& sharedTexts() {
  // Never destroyed: laid-out texts must not outlive the application's fonts at exit.
  static auto& texts = *new SharedTexts();
  const quint64 generation = theme().generation();
  if (texts.generation != generation) {
    texts.cache.clear();
    texts.generation = generation;
  }
  return texts;
}
}  // namespace

CardTexts CardCanvas::sharedCardTexts(const CardTextsKey& key, const ProxyCard& card, const ProxyCardLook& look) {
  auto& shared = sharedTexts();
  CardTexts texts = shared.cache.get(key, [&] { return layoutCardTexts(QSizeF(key.size), card, look); });
  // Trimmed by half at a time, so that the trim's cost is shared by many layouts.
  if (shared.cache.size() > kSharedTexts) shared.cache.trim(kSharedTexts / 2);
  return texts;
}

std::size_t CardCanvas::sharedCardTextsCount() { return sharedTexts().cache.size(); }

const QPixmap& PictureCache::get(const QString& key, const QSize& size, qreal dpr,
                                 const std::function<void(QPainter&)>& paint) {
  return pictures_.get(key, [&] {
    QPixmap picture(size * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return picture;
  });
}

CardCanvas::CardCanvas(QWidget* parent, bool barAlways)
    : QAbstractScrollArea(parent),
      watchers_(viewport()),
      layers_(new StateLayerSet(this, [this](const QString& key) { layerChanged(key); })),
      scroll_(new AnimationController(this, kScrollToSelected)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CommonScrollBar::install(this, barAlways, barAlways);
  viewport()->setMouseTracking(true);
  // A wheel that moves the cards under a still pointer moves the hover with them.
  hoverFollowsScrolling(this);
  viewport()->setAutoFillBackground(false);
  // The paint event covers every pixel (fillSurface and the opaque card
  // pictures): nothing is painted beneath the viewport first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  connect(scroll_, &AnimationController::valueChanged, this, [this](double t) {
    const double value = scrollFrom_ + (scrollTo_ - scrollFrom_) * Curves::easeIn.transform(t);
    verticalScrollBar()->setValue(static_cast<int>(std::lround(value)));
  });
  // One Tab stop; a click on a card takes the keyboard along too.
  setFocusPolicy(Qt::StrongFocus);
  // The viewport by a guard: the ring also changes while the canvas is being destroyed.
  ring_ = FocusRing::track(this, [viewport = QPointer<QWidget>(viewport())] {
    if (viewport) viewport->update();
  });
}

// ---- keyboard ----

QRectF CardCanvas::keyItemRect(int) const { return {}; }

QString CardCanvas::keyItemKey(int) const { return {}; }

void CardCanvas::pressKeyItem(int) {}

int CardCanvas::keyItemIndex(const QString& key) const {
  const int n = keyItemCount();
  for (int i = 0; i < n; ++i) {
    if (keyItemKey(i) == key) return i;
  }
  return -1;
}

std::optional<int> CardCanvas::currentItem() const {
  if (!currentKey_) return std::nullopt;
  const int index = keyItemIndex(*currentKey_);
  return index < 0 ? std::nullopt : std::optional(index);
}

std::optional<QString> CardCanvas::ringedKey() const {
  return ring_->shown() ? currentKey_ : std::nullopt;
}

std::optional<QRectF> CardCanvas::currentItemRect() const {
  const auto index = currentItem();
  if (!index) return std::nullopt;
  return keyItemRect(*index).translated(0, -position());
}

void CardCanvas::resetKeyItem() {
  currentKey_.reset();
  const int n = keyItemCount();
  if (hasFocus() && n > 0) currentKey_ = keyItemKey(std::clamp(keyItemStart(), 0, n - 1));
  viewport()->update();
}

void CardCanvas::setCurrentItem(int index) {
  currentKey_ = keyItemKey(index);
  // Into view, whole, with the grid's inset around it.
  const QRectF item = keyItemRect(index);
  const double top = position() + keyViewTop();
  const double bottom = position() + viewport()->height();
  if (item.top() - kInset < top) {
    jumpTo(item.top() - kInset - keyViewTop());
  } else if (item.bottom() + kInset > bottom) {
    jumpTo(item.bottom() + kInset - viewport()->height());
  }
  viewport()->update();
}

int CardCanvas::itemTowards(int from, int key) const {
  const int n = keyItemCount();
  switch (key) {
    case Qt::Key_Left:
      return std::max(0, from - 1);
    case Qt::Key_Right:
      return std::min(n - 1, from + 1);
    case Qt::Key_Home:
      return 0;
    case Qt::Key_End:
      return n - 1;
    default:
      break;
  }
  // Up and down go to the nearest row above or below (a page: a screen
  // further), to the item of that row nearest the current one sideways.
  const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
  const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  const QRectF at = keyItemRect(from);
  const double reach = page ? std::max(viewport()->height() - keyViewTop() - at.height(), at.height()) : 0;
  const double goal = down ? at.top() + reach : at.top() - reach;
  // The nearest row beyond the current one, and for a page the farthest that does not pass the goal.
  std::optional<double> nearest;
  std::optional<double> paged;
  for (int i = 0; i < n; ++i) {
    const double top = keyItemRect(i).top();
    const bool beyond = down ? top > at.top() + 0.5 : top < at.top() - 0.5;
    if (!beyond) continue;
    if (!nearest || (down ? top < *nearest : top > *nearest)) nearest = top;
    const bool withinGoal = down ? top <= goal + 0.5 : top >= goal - 0.5;
    if (page && withinGoal && (!paged || (down ? top > *paged : top < *paged))) paged = top;
  }
  const std::optional<double> row = paged ? paged : nearest;
  if (!row) return from;
  int best = from;
  double distance = 0;
  for (int i = 0; i < n; ++i) {
    const QRectF r = keyItemRect(i);
    if (std::abs(r.top() - *row) > 0.5) continue;
    const double d = std::abs(r.center().x() - at.center().x());
    if (best == from || d < distance) {
      best = i;
      distance = d;
    }
  }
  return best;
}

void CardCanvas::keyPressEvent(QKeyEvent* event) {
  const int n = keyItemCount();
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  const bool move = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                    key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  if (n == 0 || modifiers != Qt::NoModifier || (!press && !move)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
  ring_->keyboardUsed();
  const auto current = currentItem();
  if (!current) {
    // The first key shows where the keyboard is; it moves or presses from there on.
    setCurrentItem(std::clamp(keyItemStart(), 0, n - 1));
    return;
  }
  if (press) {
    if (!event->isAutoRepeat()) pressKeyItem(*current);
    return;
  }
  setCurrentItem(itemTowards(*current, key));
}

void CardCanvas::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  const int n = keyItemCount();
  if (n == 0) return;
  if (!currentItem()) currentKey_ = keyItemKey(std::clamp(keyItemStart(), 0, n - 1));
  // Brought by the keyboard: the current item comes into view with its ring.
  if (ring_->shown()) {
    if (const auto current = currentItem()) setCurrentItem(*current);
  }
  viewport()->update();
}

double CardCanvas::position() const { return verticalScrollBar()->value(); }

double CardCanvas::maxScrollExtent() const { return verticalScrollBar()->maximum(); }

void CardCanvas::jumpTo(double target) {
  scroll_->stop();
  verticalScrollBar()->setValue(static_cast<int>(std::lround(std::clamp(target, 0.0, maxScrollExtent()))));
}

void CardCanvas::animateTo(double target) {
  scrollFrom_ = position();
  scrollTo_ = std::clamp(target, 0.0, maxScrollExtent());
  scroll_->forward(0.0);
}

QString CardCanvas::layerKey(const ProxyCard& card) {
  return QStringLiteral("card") + QChar(0x1F) + card.groupName + QChar(0x1F) + card.proxy.name;
}

void CardCanvas::layerChanged(const QString& key) {
  for (const auto& v : watchers_.visible()) {
    if (layerKey(v.card) == key) viewport()->update(v.rect);
  }
}

void CardCanvas::setContentHeight(double contentHeight) {
  auto* bar = verticalScrollBar();
  const int viewportHeight = viewport()->height();
  bar->setPageStep(viewportHeight);
  bar->setSingleStep(kInset * 2);
  bar->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight)) - viewportHeight));
}

void CardCanvas::scrollContentsBy(int, int) {
  syncVisible();
  viewport()->update();
  Q_EMIT scrolled(position());
}

void CardCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  syncVisible();
}

std::optional<std::size_t> CardCanvas::cardAt(const QPoint& point) const {
  const auto& visible = watchers_.visible();
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (visible[i].rect.contains(point)) return i;
  }
  return std::nullopt;
}

void CardCanvas::activateCard(std::size_t index, bool delayElement) {
  const auto& visible = watchers_.visible();
  if (index >= visible.size()) return;
  const auto card = visible[index].card;
  if (delayElement) {
    runDetached(proxyDelayTest(card.proxy, card.testUrl), QStringLiteral("Testing the delay"));
  } else {
    changeProxy(card.groupName, card.groupType, card.proxy.name);
  }
}

QPixmap CardCanvas::background(const QSize& size, const ProxyCardLook& look, qreal dpr) {
  const quint64 generation = theme().generation();
  const int state = cardBackgroundState(look);
  for (const auto& b : backgrounds_) {
    if (b.size == size && b.state == state && b.dpr == dpr && b.generation == generation) return b.picture;
  }
  if (backgrounds_.size() >= kBackgrounds) backgrounds_.erase(backgrounds_.begin());
  QPixmap card(size * dpr);
  card.setDevicePixelRatio(dpr);
  card.fill(Qt::transparent);
  QPainter p(&card);
  p.setRenderHint(QPainter::Antialiasing);
  paintProxyCardBackground(p, QRectF(QPointF(0, 0), QSizeF(size)), look);
  p.end();
  // Composed onto the canvas's own surface once: opaque, it is drawn as a
  // plain copy of pixels, with the same pixels as the card drawn on the
  // surface. It takes the gap on the card's right along (the next card, drawn
  // later, covers what it overlaps), so that a row of cards is copied whole.
  QPixmap picture((size + QSize(kGap, 0)) * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(theme().scheme(this).surface);
  p.begin(&picture);
  p.drawPixmap(0, 0, card);
  p.end();
  backgrounds_.push_back({.generation = generation, .size = size, .state = state, .dpr = dpr, .picture = picture});
  return backgrounds_.back().picture;
}

void CardCanvas::fillSurface(QPainter& painter) {
  const QColor surface = theme().scheme(this).surface;
  const qreal dpr = viewport()->devicePixelRatioF();
  // The opaque card pictures cover their cells and the gaps on their right
  // exactly on whole device pixels: only the rest is filled.
  QRegion room(viewport()->rect());
  if (dpr == std::floor(dpr)) {
    for (const auto& v : watchers_.visible()) room -= v.rect.adjusted(0, 0, kGap, 0);
  }
  for (const QRect& r : room) painter.fillRect(r, surface);
}

void CardCanvas::paintCards(QPainter& painter) {
  const auto& visible = watchers_.visible();
  const QRect shown = viewport()->rect();
  const qreal dpr = viewport()->devicePixelRatioF();
  // The shared background pictures first, then the texts and delay elements of
  // all cards part by part.
  std::vector<CardPaint> cards;
  cards.reserve(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const auto& v = visible[i];
    if (!v.rect.intersects(shown)) continue;
    auto look = watchers_.look(i);
    look.scheme = &theme().scheme(this);
    const QString key = layerKey(v.card);
    look.active = layers_->hoveredKey() == key || layers_->pressedKey() == key;
    look.layerOpacity = layers_->opacity(key);
    look.focused = ringedKey() == key;
    painter.drawPixmap(v.rect.topLeft(), background(v.rect.size(), look, dpr));
    paintProxyCardLayer(painter, QRectF(v.rect), look);
    const auto textsKey = cardTextsKey(v.card, look, v.rect.size());
    const auto& texts = texts_.get(textsKey, [&] { return sharedCardTexts(textsKey, v.card, look); });
    cards.push_back({.rect = QRectF(v.rect), .card = &v.card, .look = std::move(look), .texts = &texts});
  }
  paintProxyCardContents(painter, cards);
  texts_.trim(visible.size() + kSpareTexts);
}

void CardCanvas::setHovered(std::optional<std::size_t> index) {
  const auto& visible = watchers_.visible();
  layers_->setHovered(index && *index < visible.size() ? std::optional(layerKey(visible[*index].card)) : std::nullopt);
}

void CardCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  pressed_ = cardAt(event->position().toPoint());
  if (pressed_) {
    const QString key = layerKey(watchers_.visible()[*pressed_].card);
    layers_->setPressed(key);
    // The keyboard goes on from the card the pointer pressed.
    currentKey_ = key;
  }
}

void CardCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  layers_->setPressed(std::nullopt);
  const auto pressed = std::exchange(pressed_, std::nullopt);
  if (!pressed) return;
  const QPoint point = event->position().toPoint();
  if (cardAt(point) != pressed) return;
  const auto& v = watchers_.visible()[*pressed];
  activateCard(*pressed, hitsDelayTest(v.rect, v.card, watchers_.delay(v.card), point));
}

void CardCanvas::mouseMoveEvent(QMouseEvent* event) {
  setHovered(cardAt(event->position().toPoint()));
  QAbstractScrollArea::mouseMoveEvent(event);
}

bool CardCanvas::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto index = cardAt(help->pos());
    QString text;
    if (index) {
      const auto& v = watchers_.visible()[*index];
      text = cutTypeText(v.rect, v.card, watchers_.delay(v.card));
    }
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CardCanvas::hideEvent(QHideEvent* event) {
  texts_.clear();
  backgrounds_.clear();
  pictures_.clear();
  layers_->clear();
  QAbstractScrollArea::hideEvent(event);
}

void CardCanvas::leaveEvent(QEvent* event) {
  setHovered(std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

}  // namespace proxies
