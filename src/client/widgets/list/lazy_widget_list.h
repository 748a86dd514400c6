#pragma once

// A long list whose rows are widgets, built only while they are on screen (and
// a row beyond each edge): a list of thousands of cards with buttons opens and
// scrolls at once. Rows of one kind are equally high at a given width; a kind's
// height is measured once per width and text scale from a row built for it.
// The column is at most `maxWidth` wide, centred, within `margins`.
//
//   auto* list = new LazyWidgetList({.count = ..., .build = [](int i) { return new Card(i); },
//                                    .kind = [](int i) { return pending(i) ? 1 : 0; }},
//                                   {.spacing = 12, .margins = QMargins(16, 16, 16, 16), .maxWidth = 720});
//   list->reset();   // after the rows changed

#include <QAbstractScrollArea>
#include <QMargins>
#include <functional>
#include <map>
#include <vector>

class LazyWidgetList final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  struct Source {
    std::function<int()> count;
    std::function<QWidget*(int index)> build;
    // Absent: every row is of one kind.
    std::function<int(int index)> kind;
  };
  struct Style {
    int spacing = 0;
    QMargins margins;
    int maxWidth = 0;  // 0: the whole width
  };

  LazyWidgetList(Source source, Style style, QWidget* parent = nullptr);

  // The rows changed: every row is built anew when shown.
  void reset();
  // The rows built now, in index order.
  [[nodiscard]] std::vector<QWidget*> rowWidgets() const;
  [[nodiscard]] QWidget* rowWidget(int index) const;
  // A row's top within the whole column.
  [[nodiscard]] int rowTop(int index) const;
  [[nodiscard]] int contentHeight() const;
  void scrollToRow(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  [[nodiscard]] int columnWidth() const;
  [[nodiscard]] int kindOf(int index) const;
  int heightOf(int kind, int index);
  void measure();
  void placeRows();
  void drop(QWidget* row);

  Source source_;
  Style style_;
  std::map<int, int> heights_;      // kind → height at measuredWidth_
  int measuredWidth_ = -1;
  std::vector<int> tops_;           // count + 1 entries: each row's top, then the column's end
  std::map<int, QWidget*> rows_;    // index → built row
};
