#include "pages/editor/find_controller.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringView>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "common/detached.h"
#include "l10n/app_localizations.h"

namespace {

// A plain search looks at the stop request after each piece of this many
// UTF-16 units, so that one taken over ends soon in a long text.
constexpr qsizetype kSearchPiece = qsizetype{1} << 20;

}  // namespace

std::vector<TextMatch> findMatches(const QString& text, const QString& query, bool caseSensitive, bool regExp,
                                   std::stop_token stop) {
  std::vector<TextMatch> matches;
  if (query.isEmpty()) return matches;
  if (!regExp) {
    const auto sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QStringView whole(text);
    const qsizetype length = query.size();
    // Where the next match may start: matches do not overlap.
    qsizetype from = 0;
    for (qsizetype piece = 0; piece < whole.size() && !stop.stop_requested(); piece += kSearchPiece) {
      // The matches that start in this piece: it is read as far as the
      // last of them can reach.
      const QStringView window = whole.first(std::min(whole.size(), piece + kSearchPiece + length - 1));
      for (qsizetype at = window.indexOf(query, std::max(from, piece), sensitivity); at >= 0;
           at = window.indexOf(query, at + length, sensitivity)) {
        matches.push_back({static_cast<int>(at), static_cast<int>(length)});
        from = at + length;
      }
    }
    return matches;
  }
  QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
  if (!caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  const QRegularExpression pattern(query, options);
  if (!pattern.isValid()) return matches;
  auto found = pattern.globalMatch(text);
  while (found.hasNext() && !stop.stop_requested()) {
    const auto match = found.next();
    if (match.capturedLength() > 0)
      matches.push_back({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength())});
  }
  return matches;
}

std::vector<Utf8Range> utf8Ranges(const QString& text, const std::vector<TextMatch>& matches) {
  std::vector<Utf8Range> ranges;
  ranges.reserve(matches.size());
  const QChar* units = text.constData();
  qsizetype unit = 0;
  qsizetype byte = 0;
  // The text's UTF-8 counted up to a UTF-16 offset, on from the last one:
  // each half of a surrogate pair stands for two of its four bytes.
  const auto countTo = [&](qsizetype to) {
    for (; unit < to; ++unit) {
      const char16_t c = units[unit].unicode();
      byte += c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isSurrogate(c) ? 2 : 3;
    }
  };
  for (const TextMatch& match : matches) {
    countTo(match.start);
    const qsizetype start = byte;
    countTo(qsizetype{match.start} + match.length);
    ranges.push_back({start, byte});
  }
  return ranges;
}

FindController::FindController(QObject* parent) : QObject(parent) {}

FindController::~FindController() {
  // A search still running ends soon, and its end finds no controller.
  stop_.request_stop();
}

void FindController::open() {
  if (active_) return;
  active_ = true;
  if (textStale_ && !query_.isEmpty()) {
    search(true);
    return;
  }
  Q_EMIT changed();
}

void FindController::close() {
  if (!active_) return;
  active_ = false;
  Q_EMIT changed();
}

void FindController::setText(const QString& text) {
  textSource_ = {};
  textStale_ = false;
  if (text == text_) return;
  text_ = text;
  search(false);
}

void FindController::setTextSource(TextSource source) {
  textSource_ = std::move(source);
  textStale_ = true;
  search(false);
}

void FindController::textChanged() {
  if (!textSource_) return;
  textStale_ = true;
  if (query_.isEmpty()) return;
  if (active_) {
    search(false);
    return;
  }
  // Searched when find mode opens; what a search still running finds is of
  // the text before.
  if (searching_) {
    dropRunning();
    searching_ = false;
    selectOnEnd_ = false;
    Q_EMIT changed();
  }
}

void FindController::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  search(true);
}

void FindController::setCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  search(true);
}

void FindController::setRegExp(bool on) {
  if (on == regExp_) return;
  regExp_ = on;
  search(true);
}

std::optional<int> FindController::current() const {
  if (current_ < 0) return std::nullopt;
  return current_;
}

std::optional<TextMatch> FindController::currentMatch() const {
  if (current_ < 0) return std::nullopt;
  return matches_[static_cast<std::size_t>(current_)];
}

std::optional<Utf8Range> FindController::currentUtf8() const {
  if (current_ < 0) return std::nullopt;
  return utf8_[static_cast<std::size_t>(current_)];
}

void FindController::next() {
  if (matches_.empty()) return;
  current_ = (current_ + 1) % static_cast<int>(matches_.size());
  anchor_ = matches_[static_cast<std::size_t>(current_)].start;
  Q_EMIT changed();
  Q_EMIT currentChanged();
}

void FindController::previous() {
  if (matches_.empty()) return;
  const int count = static_cast<int>(matches_.size());
  current_ = (current_ - 1 + count) % count;
  anchor_ = matches_[static_cast<std::size_t>(current_)].start;
  Q_EMIT changed();
  Q_EMIT currentChanged();
}

void FindController::startAt(int position) {
  anchor_ = position;
  search(true);
}

QString FindController::resultText() const {
  if (searching_) return {};
  if (current_ < 0) return AppLocalizations::current().none();
  return QStringLiteral("%1/%2").arg(current_ + 1).arg(matches_.size());
}

void FindController::search(bool select) {
  if (!searching_) before_ = currentMatch();
  selectOnEnd_ = selectOnEnd_ || select;
  dropRunning();
  matches_.clear();
  utf8_.clear();
  current_ = -1;
  // Without a query nothing is searched, and the text is not read.
  if (query_.isEmpty()) {
    land({});
    return;
  }
  searching_ = true;
  Q_EMIT changed();
  if (running_) return;
  // Started from the event loop: the request returns before any search has
  // ended, and no result comes back inside it.
  running_ = true;
  QMetaObject::invokeMethod(
      this, [this] { runDetached(run(), QStringLiteral("Searching the text")); }, Qt::QueuedConnection);
}

void FindController::dropRunning() {
  ++asked_;
  stop_.request_stop();
}

QCoro::Task<> FindController::run() {
  QPointer<FindController> self(this);
  try {
    while (searching_) {
      const quint64 asked = asked_;
      if (textStale_ && textSource_) {
        // An edit from now on makes it stale again.
        textStale_ = false;
        auto reading = textSource_();
        QString text = co_await std::move(reading);
        if (!self) co_return;
        text_ = std::move(text);
        if (asked != asked_) continue;
      }
      stop_ = std::stop_source();
      auto finding = QtConcurrent::run([text = text_, query = query_, caseSensitive = caseSensitive_,
                                        regExp = regExp_, stop = stop_.get_token()] {
        Found found;
        found.matches = findMatches(text, query, caseSensitive, regExp, stop);
        if (!stop.stop_requested()) found.utf8 = utf8Ranges(text, found.matches);
        return found;
      });
      Found found = co_await std::move(finding);
      if (!self) co_return;
      // Taken over meanwhile: the newer search runs next.
      if (asked != asked_) continue;
      land(std::move(found));
      if (!self) co_return;
    }
  } catch (...) {
    // The next search asked for starts a run again.
    if (self) running_ = false;
    throw;
  }
  running_ = false;
}

void FindController::land(Found found) {
  searching_ = false;
  matches_ = std::move(found.matches);
  utf8_ = std::move(found.utf8);
  // The first match at or after where the search stood, else the first one.
  const auto from = std::lower_bound(matches_.begin(), matches_.end(), anchor_,
                                     [](const TextMatch& match, int position) { return match.start < position; });
  current_ = matches_.empty() ? -1 : static_cast<int>(from == matches_.end() ? 0 : from - matches_.begin());
  const bool select = std::exchange(selectOnEnd_, false);
  Q_EMIT changed();
  if (select && currentMatch() != before_) Q_EMIT currentChanged();
}
