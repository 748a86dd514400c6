#include "widgets/paint/text_cache.h"

#include <QHash>
#include <QPainter>
#include <QStaticText>

namespace {

constexpr qsizetype kMaxEntries = 4096;

// The font itself, not its key(): the key is a text built (numbers formatted)
// on every look-up, and icons look theirs up twice a paint.
struct Key {
  QString text;
  QFont font;
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font); }

QStaticText& cached(const QString& text, const QFont& font) {
  // Never destroyed: laid-out texts must not outlive the application's fonts at exit.
  static auto& cache = *new QHash<Key, QStaticText>();
  Key key{text, font};
  auto it = cache.find(key);
  if (it == cache.end()) {
    // A simple bound: start over when full.
    if (cache.size() >= kMaxEntries) cache.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), font);
    it = cache.insert(key, laidOut);
  }
  return *it;
}

}  // namespace

void drawCachedText(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font) {
  if (text.isEmpty()) return;
  QStaticText& laidOut = cached(text, font);
  painter.setFont(font);
  painter.drawStaticText(topLeft, laidOut);
}

QSizeF cachedTextSize(const QString& text, const QFont& font) {
  if (text.isEmpty()) return {};
  return cached(text, font).size();
}
