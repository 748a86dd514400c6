#include "pages/editor/find_controller.h"

#include <QRegularExpression>
#include <algorithm>

#include "l10n/app_localizations.h"

std::vector<TextMatch> findMatches(const QString& text, const QString& query, bool caseSensitive, bool regExp) {
  std::vector<TextMatch> matches;
  if (query.isEmpty()) return matches;
  if (!regExp) {
    const auto sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = text.indexOf(query, 0, sensitivity); at >= 0;
         at = text.indexOf(query, at + query.size(), sensitivity)) {
      matches.push_back({static_cast<int>(at), static_cast<int>(query.size())});
    }
    return matches;
  }
  QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
  if (!caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  const QRegularExpression pattern(query, options);
  if (!pattern.isValid()) return matches;
  auto found = pattern.globalMatch(text);
  while (found.hasNext()) {
    const auto match = found.next();
    if (match.capturedLength() > 0)
      matches.push_back({static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength())});
  }
  return matches;
}

FindController::FindController(QObject* parent) : QObject(parent) {}

void FindController::open() {
  if (active_) return;
  active_ = true;
  if (textStale_ && !query_.isEmpty()) {
    search();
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
  search();
}

void FindController::setTextSource(std::function<QString()> source) {
  textSource_ = std::move(source);
  textStale_ = true;
  search();
}

void FindController::textChanged() {
  if (!textSource_) return;
  textStale_ = true;
  if (active_ && !query_.isEmpty()) search();
}

void FindController::pullText() {
  if (!textStale_ || !textSource_) return;
  text_ = textSource_();
  textStale_ = false;
}

void FindController::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  search();
}

void FindController::setCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  search();
}

void FindController::setRegExp(bool on) {
  if (on == regExp_) return;
  regExp_ = on;
  search();
}

std::optional<int> FindController::current() const {
  if (current_ < 0) return std::nullopt;
  return current_;
}

std::optional<TextMatch> FindController::currentMatch() const {
  if (current_ < 0) return std::nullopt;
  return matches_[static_cast<std::size_t>(current_)];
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
  search();
}

QString FindController::resultText() const {
  if (current_ < 0) return AppLocalizations::current().none();
  return QStringLiteral("%1/%2").arg(current_ + 1).arg(matches_.size());
}

void FindController::search() {
  const auto previous = currentMatch();
  // Without a query nothing is searched, and the text is not read.
  if (!query_.isEmpty()) pullText();
  matches_ = findMatches(text_, query_, caseSensitive_, regExp_);
  // The first match at or after where the search stood, else the first one.
  const auto from = std::lower_bound(matches_.begin(), matches_.end(), anchor_,
                                     [](const TextMatch& match, int position) { return match.start < position; });
  current_ = matches_.empty() ? -1 : static_cast<int>(from == matches_.end() ? 0 : from - matches_.begin());
  Q_EMIT changed();
  if (currentMatch() != previous) Q_EMIT currentChanged();
}
