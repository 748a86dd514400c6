#pragma once

// The in-window page stack with modal layers above it. Every route's result is
// awaited as a coroutine, never through a nested event loop:
//
//   QCoro::Task<> EditorOpener::open() {
//     QPointer<EditorOpener> self(this);
//     auto text = co_await Navigator::of(this)->push<QString>(new EditorPage(...));
//     if (!self || !text) co_return;   // closed meanwhile, or popped without a result
//     ...
//   }
//
// Inside a route, `Navigator::of(widget)->pop(QString("done"))` ends it with a value.
// A back request (`handleBack()`) asks the top route's pop guards
// (CommonPopScope) first; without guards it pops; at the root it emits
// `backAtRoot()` unless the back block holds.
//
// A modal layer holds the whole window: one shown by a navigator inside
// another (a page's own navigator beside a side bar) lays its barrier over the
// rest of the outermost navigator's area too.
//
// The keyboard belongs to the window's top layer: a dialog opened under
// another (a page's dialog under a dialog of the window's navigator, or under a
// page pushed over it) takes it only once it is on top; when the top layer
// goes, the one left on top takes it as a dialog just opened does.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "widgets/motion/snapshot_host.h"
#include "widgets/theme/metrics.h"
#include "widgets/navigation/route.h"

class AnimationController;
class ModalFrame;
class PageTransitionLayer;

enum class PageTransition { none, fade, sharedAxisHorizontal };

// Content of a modal layer that sizes itself from the navigator's area (the
// window's content area), told before every placement.
class ViewSizeAware {
 public:
  virtual ~ViewSizeAware() = default;
  virtual void setViewSize(const QSize& size) = 0;
};

struct ModalOptions {
  // Black at 38 % when invalid.
  QColor barrierColor;
  bool barrierDismissible = true;
  // Blur the page behind the layer with the common filter.
  bool blur = true;
  QString barrierLabel = QStringLiteral("Dismiss");
  std::chrono::milliseconds inDuration = metrics::kDialogIn;
  std::chrono::milliseconds outDuration = metrics::kDialogOut;
  // Where the content goes in the navigator's area; centred at its size hint when absent.
  std::function<QRect(const QRect& area, const QSize& hint)> placement;
  // The content's transform at animation value t (0 closed, 1 open); fade-and-scale when absent.
  std::function<SnapshotTransform(double t, bool closing)> transform;
  // The content floats this high as a rounded surface of `shadowRadius`, casting
  // a shadow that follows its transform; no shadow at 0.
  double elevation = 0;
  double shadowRadius = 0;
};

// The typed form of a route's result.
template <class T>
std::optional<T> resultAs(const std::any& value) {
  if (const T* typed = std::any_cast<T>(&value)) return *typed;
  return std::nullopt;
}

class Navigator final : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The nearest navigator above `widget`, and the route that holds it.
  [[nodiscard]] static Navigator* of(const QWidget* widget);
  [[nodiscard]] static Route* routeOf(const QWidget* widget);
  // Whether a modal layer or a later route lies over `widget`: a later route
  // in its own navigator (a page pushed from its dialog) or in one around it
  // (a dialog of the window's navigator over the page that holds this one),
  // or an open dialog elsewhere in its window, which holds all of it (a
  // page's dialog over the side bar beside that page, or over the notice
  // strip above the pages). Such a part never takes the keyboard, whatever
  // changes in it; the top layer keeps it. Every part that takes the
  // keyboard by itself (a screen shown, a step that ended) asks this first.
  [[nodiscard]] static bool isCovered(const QWidget* widget);
  // `part` lies beside the window's navigators and takes input (the notice
  // strip above the pages): every dialog open in its window lays its barrier
  // over `part` too, which takes the presses there, until the dialog closes.
  static void liesUnderDialogs(QWidget* part);
  // Whether a dialog's barrier lies over such a part now (from the moment the
  // dialog opens until it has closed). The part learns of each change by the
  // barrier's coming and going among its children (ChildAdded, ChildRemoved).
  [[nodiscard]] static bool liesUnderADialog(const QWidget* part);
  // A page shows another screen of its own in place of the one it showed (a
  // gate that signed in): the blurred pictures of the layers over `part`, in
  // every navigator around it, are taken again once it is laid out.
  static void belowChanged(const QWidget* part);

  // Replaces the whole stack with one page; earlier routes end without a result.
  void setRoot(QWidget* page);

  template <class T>
  QCoro::Task<std::optional<T>> push(QWidget* page, PageTransition transition = PageTransition::fade) {
    Route* route = pushRoute(page, transition);
    const std::any value = co_await route->result();
    co_return resultAs<T>(value);
  }

  template <class T>
  QCoro::Task<std::optional<T>> showModal(QWidget* content, ModalOptions options = {}) {
    Route* route = showModalRoute(content, std::move(options));
    const std::any value = co_await route->result();
    co_return resultAs<T>(value);
  }

  Route* pushRoute(QWidget* page, PageTransition transition = PageTransition::fade);
  Route* showModalRoute(QWidget* content, ModalOptions options = {});

  // Pops the top route with `result` (empty: none). The root page stays.
  void pop(std::any result = {});
  // Ends `route` (the top one or one below it) with `result`; false when it is
  // not on the stack or is the root.
  bool popRoute(Route* route, std::any result = {});

  [[nodiscard]] bool canPop() const { return routes_.size() > 1; }
  [[nodiscard]] int depth() const { return static_cast<int>(routes_.size()); }
  [[nodiscard]] Route* topRoute() const { return routes_.empty() ? nullptr : routes_.back().data(); }
  [[nodiscard]] Route* rootRoute() const { return routes_.empty() ? nullptr : routes_.front().data(); }
  [[nodiscard]] bool isAnimating() const;

  // A back request (Escape, the window's back, a back button): true when a
  // guard, a pop or the back block took it.
  bool handleBack();

 Q_SIGNALS:
  void backAtRoot();
  void routesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ModalFrame;
  friend class OuterBarrier;
  void removeRoute(Route* route, std::any result);
  void startPageTransition(QWidget* from, QWidget* to, PageTransition transition, bool popping,
                           std::function<void()> done);
  void restack();
  [[nodiscard]] QWidget* topPageFrame() const;
  [[nodiscard]] QImage snapshotBelow(QWidget* frame);
  void refreshBlurredBackgrounds();
  void retakeSoon();

  std::vector<QPointer<Route>> routes_;
  PageTransitionLayer* transitionLayer_;
  class Ticker* laterRetake_ = nullptr;
};
