#pragma once

// The container transform: a closed element (a settings row) grows into the
// page it opens and the page shrinks back into it. 300 ms each way along
// fast-out-slow-in; the page fades in between 20 % and 40 % of the way.
//
//   auto* container = new OpenContainer(row, [](OpenContainer::Close close) { return new RulesPage(close); },
//                                       [](const std::any& result) { ... });
//   container->open();        // pushes the page on the row's navigator
//   close(QStringList{...});  // from the page: pops it with a result
//
// A back request while it grows shrinks it back from where it is.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <any>
#include <functional>

#include <qcoro/qcorotask.h>

class AnimationController;
class Navigator;
class Route;
class QWidget;

class OpenContainer final : public QObject {
  Q_OBJECT
 public:
  using Close = std::function<void(std::any result)>;
  using OpenBuilder = std::function<QWidget*(Close close)>;
  using OnClosed = std::function<void(const std::any& result)>;

  OpenContainer(QWidget* closed, OpenBuilder openBuilder, OnClosed onClosed = {});
  ~OpenContainer() override;

  // Starts the transition; nothing while one is open.
  void open();
  [[nodiscard]] bool isOpen() const { return route_ != nullptr; }
  [[nodiscard]] AnimationController* controller() const { return controller_; }
  [[nodiscard]] QWidget* layer() const;
  // The container's rectangle at animation value t, in navigator coordinates.
  [[nodiscard]] QRectF containerRect(double t) const;
  // The open page's opacity at t; `closing` for the way back (not interrupted).
  [[nodiscard]] static double openOpacity(double t, bool closing);
  [[nodiscard]] bool isInterrupted() const { return interrupted_; }
  [[nodiscard]] QRect closedRect() const { return closedRect_; }

 Q_SIGNALS:
  void finished();

 private:
  friend class OpenContainerLayer;
  QCoro::Task<> run();
  void measure();
  void startClosing();
  void done();

  QPointer<QWidget> closed_;
  OpenBuilder openBuilder_;
  OnClosed onClosed_;
  QPointer<Navigator> navigator_;
  QPointer<Route> route_;
  QPointer<QWidget> page_;
  // The page below, pictured again after a theme change mid-way.
  QPointer<QWidget> below_;
  QPointer<class OpenContainerLayer> layer_;
  AnimationController* controller_;
  QRect closedRect_;
  QPixmap closedShot_;
  QPixmap pageShot_;
  QPixmap belowShot_;
  bool closing_ = false;
  bool interrupted_ = false;
};
