#pragma once

// A long list whose rows are widgets, built only while they are on screen (and
// a row beyond each edge): a list of thousands of cards with buttons opens and
// scrolls at once. Rows of one kind are equally high at a given width; a kind's
// height is measured once per width and text scale from a row built for it.
// The column is at most `maxWidth` wide, centred, within `margins`; an optional
// header (a block built once) stands above the rows and scrolls with them.
//
//   auto* list = new LazyWidgetList({.count = ..., .build = [](int i) { return new Card(i); },
//                                    .kind = [](int i) { return pending(i) ? 1 : 0; }},
//                                   {.spacing = 12, .margins = QMargins(16, 16, 16, 16), .maxWidth = 720,
//                                    .ringRadius = kCardRadius});
//   list->reset();   // after the rows changed
//
// By keys the list is one Tab stop: its current row shows the keyboard's ring
// (a ring's width inside the row, following `ringRadius`); the arrow keys move
// the ring a row on (a row taller than the view scrolls through first), the
// page keys a view further, Home and End to the first and last row, each row
// coming into view whole. Tab from the list walks the current row's own stops
// (its buttons), then leaves the list; the other rows' stops are no Tab stops.

#include <QAbstractScrollArea>
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class FocusRing;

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
    // The corner radius of the rows' outline, which the keyboard's ring follows.
    double ringRadius = 0;
    // The ring's colour; absent: the scheme's text colour.
    std::function<QColor()> ringColor;
  };

  LazyWidgetList(Source source, Style style, QWidget* parent = nullptr);

  // The rows changed: every row is built anew when shown.
  void reset();
  // A block above the rows (the list owns it), as wide as they are and as
  // high as it asks at that width; it scrolls with the rows, the keys pass it.
  void setHeader(QWidget* header);
  [[nodiscard]] QWidget* header() const { return header_; }
  // The rows built now, in index order.
  [[nodiscard]] std::vector<QWidget*> rowWidgets() const;
  [[nodiscard]] QWidget* rowWidget(int index) const;
  // A row's top within the whole column.
  [[nodiscard]] int rowTop(int index) const;
  [[nodiscard]] int contentHeight() const;
  void scrollToRow(int index);

  // The keyboard's row (-1: none yet) and where it lies in the viewport.
  [[nodiscard]] int currentRow() const { return current_; }
  [[nodiscard]] QRect rowRect(int index) const;
  // Whether the keyboard's ring shows on the current row now.
  [[nodiscard]] bool ringShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  [[nodiscard]] int count() const { return static_cast<int>(tops_.size()) - 1; }
  [[nodiscard]] int columnWidth() const;
  [[nodiscard]] int columnLeft() const;
  [[nodiscard]] int kindOf(int index) const;
  [[nodiscard]] int heightOf(int kind) const;
  int measureKind(int kind, int index);
  [[nodiscard]] int headerHeight() const;
  void measure();
  void placeRows();
  void drop(QWidget* row);
  // Makes a built row's own stops reachable through the list alone.
  void adoptStops(int index, QWidget* row);
  [[nodiscard]] std::vector<QWidget*> stopsOf(int index) const;
  // The row that holds `widget`, or -1.
  [[nodiscard]] int rowHolding(const QWidget* widget) const;
  [[nodiscard]] int firstRowInView() const;
  void setCurrent(int index);
  // Scrolls so that the row lies whole in view (its top where it is taller).
  void bringIntoView(int index);
  void moveByKey(int key);

  Source source_;
  Style style_;
  std::map<int, int> heights_;      // kind → height at measuredWidth_
  int measuredWidth_ = -1;
  std::vector<int> tops_;           // count + 1 entries: each row's top, then the column's end
  std::map<int, QWidget*> rows_;    // index → built row
  // index → its row's own stops, in Tab order
  std::map<int, std::vector<QPointer<QWidget>>> stops_;
  QWidget* header_ = nullptr;
  int current_ = -1;
  FocusRing* ring_;
  QWidget* ringLayer_;
};
