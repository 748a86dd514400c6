#pragma once

// The find state of one text, apart from its panel: find mode on or off, the
// query with its case and pattern toggles, the matches and the current one.
// The text is handed over whole (setText), or read from a source only when a
// search needs it (setTextSource, then textChanged() after each edit), so that
// typing in a long text costs nothing while nobody searches. A search runs on
// a worker, so that the window stays immediate in a long text: until it ends
// there is no result, and a newer query, toggle or edit takes over from one
// still running, whose result is dropped. The panel shows `resultText()`.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

struct TextMatch {
  int start = 0;   // UTF-16 offset in the text
  int length = 0;

  bool operator==(const TextMatch&) const = default;
};

// A match's place in the text's UTF-8, in bytes: [start, end).
struct Utf8Range {
  qsizetype start = 0;
  qsizetype end = 0;

  bool operator==(const Utf8Range&) const = default;
};

// Every non-empty match of `query` in `text`, in order: the query as plain
// text, or as a regular expression (an invalid one matches nothing). Once
// `stop` is asked to, it ends early with the matches found so far.
[[nodiscard]] std::vector<TextMatch> findMatches(const QString& text, const QString& query, bool caseSensitive,
                                                 bool regExp, std::stop_token stop = {});

// Where `matches` (in order, not overlapping) lie in the UTF-8 of `text`.
[[nodiscard]] std::vector<Utf8Range> utf8Ranges(const QString& text, const std::vector<TextMatch>& matches);

class FindController final : public QObject {
  Q_OBJECT
 public:
  // Reads the whole text; it may take its time (away from the window).
  using TextSource = std::function<QCoro::Task<QString>()>;

  explicit FindController(QObject* parent = nullptr);
  ~FindController() override;

  // Find mode: the panel shows while it is on.
  [[nodiscard]] bool isActive() const { return active_; }
  void open();
  void close();

  void setText(const QString& text);
  void setTextSource(TextSource source);
  // The source's text changed: searched again at once only while find mode is
  // on with a query, else when find mode opens.
  void textChanged();
  void setQuery(const QString& query);
  void setCaseSensitive(bool on);
  void setRegExp(bool on);
  [[nodiscard]] const QString& query() const { return query_; }
  [[nodiscard]] bool caseSensitive() const { return caseSensitive_; }
  [[nodiscard]] bool regExp() const { return regExp_; }

  // A search asked for has not ended yet: no result meanwhile.
  [[nodiscard]] bool searching() const { return searching_; }
  // The matches the last search found; none while one runs.
  [[nodiscard]] const std::vector<TextMatch>& matches() const { return matches_; }
  [[nodiscard]] bool hasResult() const { return !matches_.empty(); }
  // The current match's index, none without a result.
  [[nodiscard]] std::optional<int> current() const;
  [[nodiscard]] std::optional<TextMatch> currentMatch() const;
  // The current match in the text's UTF-8 (where an editor of UTF-8 selects it).
  [[nodiscard]] std::optional<Utf8Range> currentUtf8() const;
  // Moves to the next or previous match, wrapping at the ends.
  void next();
  void previous();
  // The match to start from: the first one at or after `position`.
  void startAt(int position);

  // Nothing while a search runs; else "none", or the current match counted
  // from 1, "/" and the number of matches.
  [[nodiscard]] QString resultText() const;

 Q_SIGNALS:
  void changed();
  // The current match moved (select it in the text).
  void currentChanged();

 private:
  struct Found {
    std::vector<TextMatch> matches;
    std::vector<Utf8Range> utf8;
  };

  // Asks for a search of the current query, options and text. `select`: the
  // user searched (a query, a toggle, find mode opened), so a current match
  // found elsewhere than before is selected; after an edit it only counts,
  // leaving the cursor where the user types.
  void search(bool select);
  // Runs the searches asked for, one at a time, until the latest has ended.
  QCoro::Task<> run();
  // The search ended: its matches become the result.
  void land(Found found);
  // A search still running is for an older text or query: it stops, and
  // what it finds is dropped.
  void dropRunning();

  bool active_ = false;
  QString text_;
  TextSource textSource_;
  bool textStale_ = false;
  QString query_;
  bool caseSensitive_ = false;
  bool regExp_ = false;
  std::vector<TextMatch> matches_;
  std::vector<Utf8Range> utf8_;
  int current_ = -1;
  int anchor_ = 0;
  // A search asked for and not ended, whether its end selects the current
  // match, the current match before it was asked for (a result that keeps it
  // selects nothing anew), and whether a run is under way.
  bool searching_ = false;
  bool selectOnEnd_ = false;
  std::optional<TextMatch> before_;
  bool running_ = false;
  // Counts the searches asked for: a search ending is the latest only when
  // the count has not moved since it started.
  quint64 asked_ = 0;
  std::stop_source stop_;
};
