#pragma once

// The find state of one text, apart from its panel: find mode on or off, the
// query with its case and pattern toggles, the matches and the current one.
// The page hands it every new text; the panel shows `resultText()`.

#include <QObject>
#include <QString>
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

  bool active_ = false;
  QString text_;
  QString query_;
  bool caseSensitive_ = false;
  bool regExp_ = false;
  std::vector<TextMatch> matches_;
  int current_ = -1;
  int anchor_ = 0;
};
