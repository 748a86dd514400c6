#pragma once

// Small structural parts shared by pages: the box that keeps a growing list at
// its end, the floating-button stack and the keep-alive wrapper.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class AnimationController;
class QAbstractScrollArea;

// Keeps a list scrolled to its end while auto-scroll is on. The page calls
// rebuild() whenever its items or its auto-scroll flag change; a scroll the user
// makes (wheel, drag of the bar) calls onCancel unless the box itself is scrolling.
//
//   box->rebuild(state.autoScrollToEnd, ScrollToEndBox::differ(oldItems, newItems));
class ScrollToEndBox final : public QWidget {
  Q_OBJECT
 public:
  ScrollToEndBox(QAbstractScrollArea* child, bool autoScroll, std::function<void()> onCancel,
                 QWidget* parent = nullptr);

  void rebuild(bool autoScroll, bool itemsChanged);
  // A list laid out from the bottom up (newest first) keeps its end at the top.
  void setEndAtTop(bool endAtTop) { endAtTop_ = endAtTop; }
  [[nodiscard]] bool endAtTop() const { return endAtTop_; }
  [[nodiscard]] bool isSelfScrolling() const { return selfScroll_; }
  [[nodiscard]] QAbstractScrollArea* child() const { return child_; }

  template <class T>
  [[nodiscard]] static bool differ(const std::vector<T>& before, const std::vector<T>& after) {
    return before != after;
  }

 Q_SIGNALS:
  // A scroll to the end finished (also when nothing had to move).
  void scrolledToEnd();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scrollToEnd(bool fast);

  QPointer<QAbstractScrollArea> child_;
  std::function<void()> onCancel_;
  bool autoScroll_;
  bool selfScroll_ = false;
  bool endAtTop_ = false;
  AnimationController* controller_;
  int from_ = 0;
  int to_ = 0;
};

// Content with a floating element pinned to its bottom-right corner, at the
// element's size hint (followed when it changes: a label, another text scale).
class FloatLayout final : public QWidget {
  Q_OBJECT
 public:
  FloatLayout(QWidget* floating, QWidget* content, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeFloating();

  QPointer<QWidget> floating_;
  QPointer<QWidget> content_;
};

// 16 of margin around a floating button.
class FloatWrapper final : public QWidget {
  Q_OBJECT
 public:
  explicit FloatWrapper(QWidget* button, QWidget* parent = nullptr);
};

// Keeps its child alive (not destroyed by the shell's page switch) while keep is true.
class KeepScope final : public QWidget {
  Q_OBJECT
 public:
  KeepScope(QWidget* child, bool keep, QWidget* parent = nullptr);
  [[nodiscard]] bool keep() const { return keep_; }
  void setKeep(bool keep) { keep_ = keep; }

 private:
  bool keep_;
};
