#pragma once

// The find state of one text, apart from its panel: find mode on or off, the
// query with its case and pattern toggles, the matches and the current one.
// The text is handed over whole (setText), or read from a source only when a
// search needs it (setTextSource, then textChanged() after each edit), so that
// typing in a long text costs nothing while nobody searches. The panel shows
// `resultText()`.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct TextMatch {
  int start = 0;   // UTF-16 offset in the text
  int length = 0;

  bool operator==(const TextMatch&) const = default;
};

// Every non-empty match of `query` in `text`, in order: the query as plain
// text, or as a regular expression (an invalid one matches nothing).
[[nodiscard]] std::vector<TextMatch> findMatches(const QString& text, const QString& query, bool caseSensitive,
                                                 bool regExp);

class FindController final : public QObject {
  Q_OBJECT
 public:
  explicit FindController(QObject* parent = nullptr);

  // Find mode: the panel shows while it is on.
  [[nodiscard]] bool isActive() const { return active_; }
  void open();
  void close();

  void setText(const QString& text);
  void setTextSource(std::function<QString()> source);
  // The source's text changed: searched again at once only while find mode is
  // on with a query, else when find mode opens.
  void textChanged();
  void setQuery(const QString& query);
  void setCaseSensitive(bool on);
  void setRegExp(bool on);
  [[nodiscard]] const QString& query() const { return query_; }
  [[nodiscard]] bool caseSensitive() const { return caseSensitive_; }
  [[nodiscard]] bool regExp() const { return regExp_; }

  [[nodiscard]] const std::vector<TextMatch>& matches() const { return matches_; }
  [[nodiscard]] bool hasResult() const { return !matches_.empty(); }
  // The current match's index, none without a result.
  [[nodiscard]] std::optional<int> current() const;
  [[nodiscard]] std::optional<TextMatch> currentMatch() const;
  // Moves to the next or previous match, wrapping at the ends.
  void next();
  void previous();
  // The match to start from: the first one at or after `position`.
  void startAt(int position);

  // "none", or the current match counted from 1, "/" and the number of matches.
  [[nodiscard]] QString resultText() const;

 Q_SIGNALS:
  void changed();
  // The current match moved (select it in the text).
  void currentChanged();

 private:
  void search();
  // Reads the source's text when it changed since the last read.
  void pullText();

  bool active_ = false;
  QString text_;
  std::function<QString()> textSource_;
  bool textStale_ = false;
  QString query_;
  bool caseSensitive_ = false;
  bool regExp_ = false;
  std::vector<TextMatch> matches_;
  int current_ = -1;
  int anchor_ = 0;
};
